#ifndef ZUNO_SIGNAL_CLEANUP_H
#define ZUNO_SIGNAL_CLEANUP_H

#include "ZUNOBaseExport.h"
#include "ZUNOFilePath.h"

// Leaves no temporary files behind when the process is interrupted.
// Every ZUNOTemporaryFile and every unfinished ZUNOOutputFile is known to a
// process-wide registry while it exists, and so is every folder a program
// asks to have watched.
class ZUNOBASE_API ZUNOSignalCleanup {
 public:
  // For programs (not plug-ins): on SIGINT, SIGTERM and SIGHUP (console
  // Ctrl-C/close on Windows) removes every registered file, then lets the
  // signal end the process as it would have (the exit status still tells
  // the signal). Call once, early, from the main thread. False when the
  // handlers could not be installed.
  static bool Install();
  // Removes every registered file now, then every watched folder that is
  // empty. Async-signal-safe: a program with its own handlers may call it
  // from them.
  static void RemoveRegisteredFiles();
  // A folder the program made, removed with the files above when it is empty
  // by then (one holding anything stays). A slot for ForgetFolder, or -1 when
  // too many folders are watched already (then it is not removed).
  static int WatchFolder(const ZUNOFilePath& folder);
  static void ForgetFolder(int slot);
};

#endif
