#ifndef ZUNO_TRANSLATE_CONSOLE_H
#define ZUNO_TRANSLATE_CONSOLE_H

#include <string>
#include <vector>

// What the translator prints. Errors and warnings go to stderr, one line
// each, prefixed with the program's name; --quiet keeps errors only. A
// progress line is drawn on stderr only when it is a terminal, and is
// cleared before any other line is printed.
class Console {
 public:
  explicit Console(bool quiet);

  void Error(const std::string& message);
  void Warning(const std::string& message);
  // Lines for stdout (listings, summaries).
  void Output(const std::string& text);
  void Summary(const std::string& line, bool failed);
  void Progress(size_t done, size_t total, const std::string& name);
  void EndProgress();

  // Shown before the counts of every progress line ("shard 2/4").
  void SetProgressLabel(const std::string& label) { progressLabel_ = label; }

  // While a record is set, every warning and error is also kept in it
  // (warnings even under --quiet), for a batch's report.
  struct Record {
    std::vector<std::string> warnings;
    std::string error;
  };
  void SetRecord(Record* record) { record_ = record; }

  // For ZUNOTranslator::SetWarningSink: `self` is the Console.
  static void WarningSink(const char* message, void* self);

 private:
  void ClearTerminalLine();

  bool quiet_;
  bool terminal_;
  bool progressShown_ = false;
  std::string progressLabel_;
  Record* record_ = nullptr;
};

#endif
