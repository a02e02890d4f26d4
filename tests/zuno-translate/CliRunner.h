#ifndef ZUNO_TESTS_CLI_RUNNER_H
#define ZUNO_TESTS_CLI_RUNNER_H

#include <string>
#include <vector>

// What a run of zuno-translate did.
struct CliRun {
  int exitCode = -1;
  std::string out;   // stdout
  std::string err;   // stderr
};

// Runs the translator with `arguments` (each quoted for the shell) and
// `environment` ("NAME=value" entries; "NAME=" unsets NAME) in `folder`.
CliRun RunTranslator(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                     const std::string& folder);

std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

#endif
