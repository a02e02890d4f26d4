/*
 * Runs the translator through the system shell and collects its exit code and what it printed. One
 * command string enters the folder, adjusts the environment, starts the program and redirects its
 * streams. Both outputs pass through fixed file names in that folder, so two runs must not share a
 * folder at the same time.
 */
#include "CliRunner.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Within single quotes only the quote itself is special to the shell, so it closes the text, adds
// an escaped quote and opens again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

}  // namespace

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

CliRun RunTranslator(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                     const std::string& folder) {
  const std::string outPath = folder + "/.stdout";
  const std::string errPath = folder + "/.stderr";
  std::string command = "cd " + ShellQuote(folder) + " && env";
  for (const std::string& entry : environment) {
    const size_t equals = entry.find('=');
    // env takes its options before its assignments, so entries that unset a name must come first
    // in the list.
    if (equals + 1 == entry.size()) command += " -u " + ShellQuote(entry.substr(0, equals));
    else command += " " + ShellQuote(entry);
  }
  command += " " + ShellQuote(ZUNO_TRANSLATE_EXE);
  for (const std::string& argument : arguments) command += " " + ShellQuote(argument);
  command += " >" + ShellQuote(outPath) + " 2>" + ShellQuote(errPath) + " </dev/null";
  const int status = std::system(command.c_str());
  CliRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  // Left behind, these would show up when a test lists the folder.
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return run;
}
