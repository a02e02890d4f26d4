#include "Report.h"

#include <nlohmann/json.hpp>

#include "ZUNOFilePath.h"

namespace {

using Json = nlohmann::ordered_json;

const char* StatusName(InputOutcome::Status status) {
  switch (status) {
    case InputOutcome::Status::Ok:
      return "ok";
    case InputOutcome::Status::Skipped:
      return "skipped";
    case InputOutcome::Status::Failed:
      break;
  }
  return "failed";
}

// Paths and messages need not be valid UTF-8 (file names on Linux are bytes):
// such bytes become U+FFFD rather than failing the line.
std::string Dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

std::string ReportLine(const std::string& input, const std::string& output, const InputOutcome& outcome) {
  Json line;
  line["input"] = input;
  line["output"] = output;
  line["status"] = StatusName(outcome.status);
  line["error"] = outcome.error.empty() ? Json() : Json(outcome.error);
  line["warnings"] = outcome.warnings;
  line["triangles"] = outcome.triangles;
  line["bytes_in"] = outcome.bytesIn;
  line["bytes_out"] = outcome.bytesOut;
  line["seconds"] = outcome.seconds;
  return Dump(line);
}

std::string WorkerOutcomeText(const InputOutcome& outcome) {
  Json text;
  text["error"] = outcome.error;
  text["warnings"] = outcome.warnings;
  text["triangles"] = outcome.triangles;
  return Dump(text);
}

bool ReadWorkerOutcome(const std::string& text, InputOutcome& outcome) {
  const Json value = Json::parse(text, nullptr, false);
  if (!value.is_object()) return false;
  const auto error = value.find("error");
  const auto warnings = value.find("warnings");
  const auto triangles = value.find("triangles");
  if (error == value.end() || !error->is_string() || warnings == value.end() || !warnings->is_array() ||
      triangles == value.end() || !triangles->is_number_unsigned()) {
    return false;
  }
  outcome.error = error->get<std::string>();
  outcome.warnings.clear();
  for (const Json& warning : *warnings) {
    if (warning.is_string()) outcome.warnings.push_back(warning.get<std::string>());
  }
  outcome.triangles = triangles->get<uint64_t>();
  return true;
}

ReportFile::~ReportFile() {
  if (file_) std::fclose(file_);
}

bool ReportFile::Open(const std::string& path, std::string& error) {
  path_ = path;
  file_ = ZUNOFilePath(path.c_str()).OpenFile("wb");
  if (!file_) {
    error = path + ": the report cannot be written";
    return false;
  }
  return true;
}

bool ReportFile::Write(const std::string& line, std::string& error) {
  if (!file_) return false;
  const std::string text = line + "\n";
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
    error = path_ + ": writing the report failed (disk full?)";
    return false;
  }
  return true;
}

bool ReportFile::Close(std::string& error) {
  if (!file_) return true;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed) error = path_ + ": writing the report failed (disk full?)";
  return closed;
}
