#include "ZUNOSignalCleanup.h"

#include "ZUNOCleanupRegistry.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <csignal>
#  include <signal.h>
#endif

namespace {

#if defined(_WIN32)

BOOL WINAPI OnConsoleEvent(DWORD) {
  zuno_cleanup::RemoveAll();
  return FALSE;  // the default handler ends the process
}

#else

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnSignal(int signal) {
  zuno_cleanup::RemoveAll();
  // Die of the same signal, so the parent sees what happened.
  struct sigaction plain;
  sigemptyset(&plain.sa_mask);
  plain.sa_flags = 0;
  plain.sa_handler = SIG_DFL;
  sigaction(signal, &plain, nullptr);
  raise(signal);
}

#endif

}  // namespace

bool ZUNOSignalCleanup::Install() {
#if defined(_WIN32)
  return SetConsoleCtrlHandler(&OnConsoleEvent, TRUE) != 0;
#else
  bool installed = true;
  for (int signal : kSignals) {
    struct sigaction previous;
    if (sigaction(signal, nullptr, &previous) != 0) {
      installed = false;
      continue;
    }
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (previous.sa_handler == SIG_IGN) continue;
    struct sigaction handler;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = 0;
    handler.sa_handler = &OnSignal;
    installed = sigaction(signal, &handler, nullptr) == 0 && installed;
  }
  return installed;
#endif
}

void ZUNOSignalCleanup::RemoveRegisteredFiles() { zuno_cleanup::RemoveAll(); }

int ZUNOSignalCleanup::WatchFolder(const ZUNOFilePath& folder) { return zuno_cleanup::RegisterFolder(folder); }

void ZUNOSignalCleanup::ForgetFolder(int slot) { zuno_cleanup::UnregisterFolder(slot); }
