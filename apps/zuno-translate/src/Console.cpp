#include "Console.h"

#include <cstdio>

#include "Platform.h"

namespace {

// Messages may come from plug-ins and outside libraries: keep each on one
// line so that every error and warning is one line of the output.
std::string OneLine(const std::string& message) {
  std::string line = message;
  for (char& c : line) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

Console::Console(bool quiet) : quiet_(quiet), terminal_(StandardErrorIsTerminal()) {}

void Console::Error(const std::string& message) {
  if (record_) record_->error = record_->error.empty() ? OneLine(message) : record_->error + "; " + OneLine(message);
  EndProgress();
  ClearTerminalLine();
  std::fprintf(stderr, "zuno-translate: error: %s\n", OneLine(message).c_str());
  std::fflush(stderr);
}

void Console::Warning(const std::string& message) {
  if (record_) record_->warnings.push_back(OneLine(message));
  if (quiet_) return;
  EndProgress();
  ClearTerminalLine();
  std::fprintf(stderr, "zuno-translate: warning: %s\n", OneLine(message).c_str());
  std::fflush(stderr);
}

void Console::Output(const std::string& text) {
  EndProgress();
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

void Console::Summary(const std::string& line, bool failed) {
  if (quiet_ && !failed) return;
  EndProgress();
  std::fprintf(failed ? stderr : stdout, "zuno-translate: %s\n", line.c_str());
  std::fflush(failed ? stderr : stdout);
}

void Console::Progress(size_t done, size_t total, const std::string& name) {
  if (quiet_ || !terminal_) return;
  std::string shown = name;
  if (shown.size() > 50) shown = "..." + shown.substr(shown.size() - 47);
  const std::string label = progressLabel_.empty() ? std::string() : progressLabel_ + " ";
  std::fprintf(stderr, "\r\033[K[%s%zu/%zu] %s", label.c_str(), done, total, shown.c_str());
  std::fflush(stderr);
  progressShown_ = true;
}

void Console::EndProgress() {
  if (!progressShown_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  progressShown_ = false;
}

// A conversion's own progress line (ZUNOProgressLine) may stand on the
// terminal's last line: a message starts on a clean one, and the progress
// line is drawn again after it.
void Console::ClearTerminalLine() {
  if (terminal_) std::fputs("\r\033[K", stderr);
}

void Console::WarningSink(const char* message, void* self) {
  static_cast<Console*>(self)->Warning(message ? message : "");
}
