#ifndef ZUNO_TRANSLATE_REPORT_H
#define ZUNO_TRANSLATE_REPORT_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What became of one input of a batch.
struct InputOutcome {
  enum class Status { Ok, Failed, Skipped };
  Status status = Status::Failed;
  std::string error;
  std::vector<std::string> warnings;
  uint64_t triangles = 0;
  uint64_t bytesIn = 0;
  uint64_t bytesOut = 0;
  double seconds = 0;
};

// The JSON line of one input: keys input, output, status, error (null when
// none), warnings, triangles, bytes_in, bytes_out, seconds, in that order.
std::string ReportLine(const std::string& input, const std::string& output, const InputOutcome& outcome);

// What a worker process hands back to its batch: error, warnings, triangles
// as one JSON object; ReadWorkerOutcome fills those three fields of
// `outcome` and returns false when the text is not such an object.
std::string WorkerOutcomeText(const InputOutcome& outcome);
bool ReadWorkerOutcome(const std::string& text, InputOutcome& outcome);

// The --report file: one line per input, each flushed as it is written, so
// a pipeline can follow the file while the batch runs.
class ReportFile {
 public:
  ReportFile() = default;
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // Creates (or empties) the file; false with `error` naming it.
  bool Open(const std::string& path, std::string& error);
  bool IsOpen() const { return file_ != nullptr; }
  // False, with `error`, when the line could not be written (full disk).
  bool Write(const std::string& line, std::string& error);
  // Closes the file, reporting a write that failed on the way out.
  bool Close(std::string& error);

 private:
  std::string path_;
  FILE* file_ = nullptr;
};

#endif
