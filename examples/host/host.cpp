// A program that hosts the framework: it translates one file into another
// through the installed plug-ins, as zuno-translate does, without its command
// line. Build it against an installed tree (see CMakeLists.txt beside this file).
#include <cstdio>
#include <string>

#include "ZUNOTranslator.h"

namespace {

void PrintWarning(const char* message, void* /*userData*/) { std::fprintf(stderr, "zuno-host: warning: %s\n", message); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: zuno-host INPUT OUTPUT [BACKGROUND]\n"
                         "  e.g. zuno-host truck.gltf truck.pdf \"1 1 1\"\n");
    return 2;
  }
  ZUNOTranslator translator;
  translator.SetWarningSink(&PrintWarning, nullptr);
  // Options go to the plug-ins by name, as "*.Writer.*" and "*.Reader.*".
  if (argc == 4) translator.SetWriterOption("*.Writer.BackgroundColor", argv[3]);

  // The plug-ins are chosen by the files' extensions and found beside ZUNOPlexon.
  const ZUNOResult result = translator.Translate(argv[1], argv[2]);
  if (result.IsFailure()) {
    std::fprintf(stderr, "zuno-host: %s\n", translator.GetError().c_str());
    return 1;
  }
  std::printf("%s -> %s (%zu warnings)\n", argv[1], argv[2], translator.GetWarnings().size());
  return 0;
}
