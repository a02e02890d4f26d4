// zuno-translate: converts models between the formats of the installed
// plug-ins, chosen by the files' extensions.

#include <string>
#include <vector>

#include "Batch.h"
#include "CommandLine.h"
#include "Console.h"
#include "ZUNOSignalCleanup.h"
#include "ZUNOString.h"
#include "ZUNOTranslator.h"

#ifndef ZUNO_TRANSLATE_VERSION
#  define ZUNO_TRANSLATE_VERSION "0"
#endif

namespace {

constexpr int kUsageError = 2;

int ListModels(const Settings& settings, Console& console) {
  ZUNOTranslator translator;
  for (const auto& option : settings.readerOptions) translator.SetReaderOption(option.first, option.second);
  translator.SetWarningSink(&Console::WarningSink, &console);
  std::string listing;
  if (!translator.ListModels(settings.inputs[0], listing).IsSuccess()) {
    console.Error(translator.GetError());
    return 1;
  }
  console.Output(listing);
  return 0;
}

int Run(const std::vector<std::string>& arguments) {
  // An interrupted run (Ctrl-C, SIGTERM, SIGHUP) removes its temporary and
  // unfinished output files before it ends.
  ZUNOSignalCleanup::Install();
  Settings settings;
  std::string error;
  if (!ParseCommandLine(arguments, settings, error)) {
    Console(false).Error(error + " (zuno-translate --help shows the usage)");
    return kUsageError;
  }
  Console console(settings.quiet);
  switch (settings.action) {
    case Settings::Action::Help:
      console.Output(HelpText());
      return 0;
    case Settings::Action::Version:
      console.Output(std::string("zuno-translate ") + ZUNO_TRANSLATE_VERSION + "\n");
      return 0;
    case Settings::Action::List:
      return ListModels(settings, console);
    case Settings::Action::Batch:
      return RunBatch(settings, console);
    case Settings::Action::Translate:
      break;
  }
  if (!settings.workerOutcome.empty()) return RunWorker(settings, console);
  return RunOne(settings, settings.inputs[0], settings.output, console, nullptr, !settings.quiet);
}

}  // namespace

#if defined(_WIN32)
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(ZUNOString(argv[i]).ToUTF8());
  return Run(arguments);
}
#else
int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return Run(arguments);
}
#endif
