#ifndef ZUNO_TRANSLATE_COMMAND_LINE_H
#define ZUNO_TRANSLATE_COMMAND_LINE_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What the command line asks for.
struct Settings {
  enum class Action { Translate, Batch, List, Help, Version };
  Action action = Action::Translate;

  std::vector<std::string> inputs;   // Translate: inputs[0]; Batch: all
  std::string output;                // Translate only
  std::string outputFolder;          // Batch: -o FOLDER
  std::string outputExtension;       // Batch: --to EXT (without the dot)
  long jobs = 1;
  std::string manifest;              // Batch: --manifest FILE ("-" for standard input)
  uint64_t shardIndex = 1;           // Batch: --shard K/N
  uint64_t shardCount = 1;
  bool skipExisting = false;         // Batch: --skip-existing
  std::string reportPath;            // Batch: --report FILE.jsonl
  // A worker of a batch (--worker-outcome FILE, not for users): where it
  // writes what became of its input.
  std::string workerOutcome;
  // A worker whose batch writes a report (--worker-triangles, not for
  // users): it counts the model's triangles, decoding it when it must.
  bool workerCountsTriangles = false;
  bool quiet = false;

  std::vector<std::pair<std::string, std::string>> writerOptions;  // "*.Writer.*"
  std::vector<std::pair<std::string, std::string>> readerOptions;  // "*.Reader.*"

  // The option arguments as given, for the worker processes of a batch.
  std::vector<std::string> forwardedArguments;
};

// Parses the arguments after the program name. On a usage error returns
// false with a one-line reason in `error`.
bool ParseCommandLine(const std::vector<std::string>& arguments, Settings& settings, std::string& error);

// Refuses --up when one of `inputs` is a U3D or PDF file (their models are
// +Z up by definition). The command line's own inputs are checked by
// ParseCommandLine; a batch checks its manifest's entries with this.
bool CheckUpAxisInputs(const Settings& settings, const std::vector<std::string>& inputs, std::string& error);

// The text of --help.
std::string HelpText();

#endif
