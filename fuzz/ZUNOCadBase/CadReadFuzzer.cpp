// Feeds arbitrary bytes to the CAD reader as a STEP, IGES or BREP file (the
// first byte picks which), in this process, then hands the outcome through
// the bytes the reader process would send. The reader must fail with one
// line or give a scene whose indices stay inside its arrays, and the outcome
// must come back from its bytes unchanged. OCCT itself may still crash or
// loop on some inputs (the plug-in contains that in its reader process):
// run in libFuzzer's fork mode, ignoring crashes and timeouts, and look for
// the faults of our own in ZUNO_FUZZ_FINDINGS.
#include <unistd.h>

#include <csignal>
#include <utility>
#include <vector>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <OSD.hxx>

#include "CadConvertFile.h"
#include "FuzzSceneCheck.h"

namespace {

struct Format {
  const char* extension;
  CadFileKind kind;
};

const Format kFormats[] = {{"step", CadFileKind::Step}, {"igs", CadFileKind::Iges}, {"brep", CadFileKind::Brep}};

const uint8_t* g_input = nullptr;
size_t g_inputSize = 0;

// A fault of ours, as opposed to a crash inside OCCT: the input is kept in
// the folder ZUNO_FUZZ_FINDINGS names (which CI checks), then the run stops.
[[noreturn]] void Finding(const char* what) {
  if (const char* folder = std::getenv("ZUNO_FUZZ_FINDINGS")) {
    const std::string path = std::string(folder) + "/cad-" + std::to_string(::getpid()) + "-" + what;
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
      std::fwrite(g_input, 1, g_inputSize, file);
      std::fclose(file);
    }
  }
  std::fprintf(stderr, "CadReadFuzzer finding: %s\n", what);
  std::abort();
}

void CheckScene(const ZUNOScene& scene) {
  if (const char* fault = FuzzSceneFault(scene)) Finding(fault);
}

}  // namespace

// OCCT turns crashes inside it into exceptions only where no handler is set
// yet, as in the reader process; under the sanitizer one is, so the target
// sets OCCT's crash handlers itself (run with ASAN_OPTIONS=allow_user_segv_handler=1)
// and keeps libFuzzer's for every other signal (its timeouts among them).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::vector<std::pair<int, struct sigaction>> kept;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL) continue;
    struct sigaction action;
    if (sigaction(signal, nullptr, &action) == 0) kept.emplace_back(signal, action);
  }
  OSD::SetSignal(OSD_SignalMode_Set, Standard_False);
  for (const auto& entry : kept) sigaction(entry.first, &entry.second, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  g_input = data;
  g_inputSize = size;
  const Format& format = kFormats[data[0] % (sizeof(kFormats) / sizeof(kFormats[0]))];
  const std::string path = "/tmp/zuno-cad-fuzz-" + std::to_string(::getpid()) + "." + format.extension;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data + 1, 1, size - 1, file);
  std::fclose(file);

  const CadReadOutcome outcome = CadConvertFile(path, format.kind, CadSceneOptions());
  std::remove(path.c_str());
  if (!outcome.ok && (outcome.error.empty() || outcome.error.find('\n') != std::string::npos)) Finding("error-line");
  if (outcome.ok) CheckScene(outcome.scene);
  const std::string bytes = CadEncodeOutcome(outcome);
  CadReadOutcome back;
  if (!CadDecodeOutcome(bytes, back) || CadEncodeOutcome(back) != bytes) Finding("outcome-bytes-changed");
  // A cut of the bytes is refused, never trusted.
  if (CadDecodeOutcome(bytes.substr(0, bytes.size() / 2), back)) Finding("cut-outcome-accepted");
  return 0;
}
