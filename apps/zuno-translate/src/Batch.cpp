#include "Batch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "CreatedFolders.h"
#include "Manifest.h"
#include "Platform.h"
#include "Report.h"
#include "ZUNOFilePath.h"
#include "ZUNOFormatRegistry.h"
#include "ZUNOPosterWorkers.h"
#include "ZUNOScene.h"
#include "ZUNOTemporaryFile.h"
#include "ZUNOTranslator.h"

namespace {

// The exit status of a wrong command line, as for a single conversion.
constexpr int kBatchUsageError = 2;

struct Job {
  BatchInput input;
  std::string output;
  std::string refusal;  // set when the job may not run (its output is taken)
};

// Reads the whole file (or standard input for "-").
bool ReadManifest(const std::string& path, std::vector<BatchInput>& inputs, std::string& error) {
  std::string text;
  if (path == "-") {
    std::ostringstream all;
    all << std::cin.rdbuf();
    text = all.str();
  } else {
    FILE* file = ZUNOFilePath(path.c_str()).OpenFile("rb");
    if (!file) {
      error = path + ": the manifest cannot be read";
      return false;
    }
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
      error = path + ": the manifest cannot be read";
      return false;
    }
  }
  std::istringstream lines(text);
  const std::string folder = path == "-" ? std::string() : ZUNOFilePath(path.c_str()).GetParent().ToUTF8();
  for (BatchInput& input : ReadManifestLines(lines, folder)) inputs.push_back(std::move(input));
  return true;
}

// Every input's output: FOLDER/NAME.EXT, or with a manifest FOLDER/PATH.EXT.
// Two inputs that would write the same output make the later one a failure;
// the whole list is planned before the shard is chosen, so every shard
// refuses the same inputs.
std::vector<Job> PlanJobs(const Settings& settings, const std::vector<BatchInput>& inputs) {
  std::vector<Job> jobs;
  std::map<std::string, std::string> claimed;
  const ZUNOFilePath folder(settings.outputFolder.c_str());
  const bool mirror = !settings.manifest.empty();
  for (const BatchInput& input : inputs) {
    std::string output;
    if (mirror) {
      output = settings.outputFolder + "/" + MirroredName(input.key, settings.outputExtension);
    } else {
      const ZUNOString name = ZUNOFilePath(input.path.c_str()).GetNameWithoutExtension();
      output = folder.Join(ZUNOString((name.ToUTF8() + "." + settings.outputExtension).c_str())).ToUTF8();
    }
    Job job{input, output, std::string()};
    auto earlier = claimed.find(output);
    if (earlier != claimed.end()) {
      job.refusal = input.path + ": would write " + output + ", which " + earlier->second + " writes already";
    } else {
      claimed.emplace(output, input.path);
    }
    jobs.push_back(std::move(job));
  }
  return jobs;
}

std::vector<Job> ThisShard(const Settings& settings, std::vector<Job> jobs) {
  if (settings.shardCount == 1) return jobs;
  jobs.erase(std::remove_if(jobs.begin(), jobs.end(),
                            [&](const Job& job) {
                              return ShardOf(job.input.key, settings.shardCount) != settings.shardIndex;
                            }),
             jobs.end());
  return jobs;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Counts what became of each input, prints its error and writes its report
// line.
class Tally {
 public:
  Tally(const Settings& settings, Console& console, ReportFile& report, size_t total)
      : settings_(settings), console_(console), report_(report), total_(total) {}

  void Add(const Job& job, InputOutcome outcome) {
    outcome.bytesIn = FileSizeOf(job.input.path);
    if (outcome.status == InputOutcome::Status::Failed) {
      ++failed_;
      if (outcome.error.empty()) outcome.error = job.input.path + ": the conversion failed";
    } else {
      outcome.bytesOut = FileSizeOf(job.output);
      ++(outcome.status == InputOutcome::Status::Ok ? converted_ : skipped_);
    }
    ++done_;
    std::string error;
    if (report_.IsOpen() && !report_.Write(ReportLine(job.input.path, job.output, outcome), error) &&
        !reportFailed_) {
      reportFailed_ = true;
      console_.Error(error);
    }
    console_.Progress(done_, total_, job.input.path);
  }

  int Finish() {
    std::string error;
    if (!report_.Close(error) && !reportFailed_) {
      reportFailed_ = true;
      console_.Error(error);
    }
    console_.EndProgress();
    std::string line = "converted " + std::to_string(converted_) + " of " + std::to_string(total_) + " files";
    if (skipped_) line += ", " + std::to_string(skipped_) + " skipped (up to date)";
    if (failed_) line += ", " + std::to_string(failed_) + " failed";
    if (settings_.shardCount > 1) {
      line += " (shard " + std::to_string(settings_.shardIndex) + "/" + std::to_string(settings_.shardCount) + ")";
    }
    const bool bad = failed_ != 0 || reportFailed_;
    console_.Summary(line, bad);
    return bad ? 1 : 0;
  }

 private:
  const Settings& settings_;
  Console& console_;
  ReportFile& report_;
  size_t total_;
  size_t done_ = 0, converted_ = 0, skipped_ = 0, failed_ = 0;
  bool reportFailed_ = false;
};

// The folder an output goes into: made when a mirrored path needs it.
bool PrepareOutputFolder(const Job& job, size_t index, CreatedFolders& folders, std::string& error) {
  const std::string parent = ZUNOFilePath(job.output.c_str()).GetParent().ToUTF8();
  return parent.empty() || folders.Create(parent, index, error);
}

// Jobs that end before any conversion: refused, up to date, or no folder.
bool SettledBeforehand(const Settings& settings, const Job& job, size_t index, CreatedFolders& folders,
                       InputOutcome& outcome) {
  if (!job.refusal.empty()) {
    outcome.status = InputOutcome::Status::Failed;
    outcome.error = job.refusal;
    return true;
  }
  if (settings.skipExisting && IsNewerThan(job.output, job.input.path)) {
    outcome.status = InputOutcome::Status::Skipped;
    return true;
  }
  if (!PrepareOutputFolder(job, index, folders, outcome.error)) {
    outcome.status = InputOutcome::Status::Failed;
    return true;
  }
  return false;
}

void RunInProcess(const Settings& settings, const std::vector<Job>& jobs, Console& console, Tally& tally,
                  CreatedFolders& folders) {
  // One set of poster threads for the whole batch.
  ZUNOPosterWorkers posterWorkers;
  for (size_t index = 0; index < jobs.size(); ++index) {
    const Job& job = jobs[index];
    InputOutcome outcome;
    if (SettledBeforehand(settings, job, index, folders, outcome)) {
      if (!outcome.error.empty()) console.Error(outcome.error);
      tally.Add(job, outcome);
      continue;
    }
    const auto start = std::chrono::steady_clock::now();
    Console::Record record;
    console.SetRecord(&record);
    // Only a report shows the triangle count; counting may mean decoding.
    uint64_t* triangles = settings.reportPath.empty() ? nullptr : &outcome.triangles;
    const int code = RunOne(settings, job.input.path, job.output, console, triangles, false, &posterWorkers);
    console.SetRecord(nullptr);
    outcome.seconds = SecondsSince(start);
    outcome.status = code == 0 ? InputOutcome::Status::Ok : InputOutcome::Status::Failed;
    outcome.error = code == 0 ? std::string() : record.error;
    outcome.warnings = record.warnings;
    if (code == 0) folders.Filled(index);
    tally.Add(job, outcome);
  }
}

// The worker's command line: the options as given, where to write what
// became of its input, then INPUT OUTPUT.
std::vector<std::string> WorkerArguments(const Settings& settings, const Job& job, const std::string& outcomeFile) {
  std::vector<std::string> arguments = settings.forwardedArguments;
  arguments.push_back("--worker-outcome");
  arguments.push_back(outcomeFile);
  if (!settings.reportPath.empty()) arguments.push_back("--worker-triangles");
  arguments.push_back("--");
  arguments.push_back(job.input.path);
  arguments.push_back(job.output);
  return arguments;
}

std::string ReadSmallFile(const ZUNOFilePath& path) {
  std::string text;
  FILE* file = path.OpenFile("rb");
  if (!file) return text;
  char buffer[65536];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0 && text.size() < (64u << 20)) text.append(buffer, got);
  std::fclose(file);
  return text;
}

// A job handed to a worker process: the file it reports into, and when it started.
struct RunningJob {
  ZUNOTemporaryFile outcomeFile;
  std::chrono::steady_clock::time_point start;
};

void RunInWorkers(const Settings& settings, const std::vector<Job>& jobs, Console& console, Tally& tally,
                  CreatedFolders& folders) {
  const std::string self = ExecutablePath();
  if (self.empty()) {
    console.Error("cannot find this program's own file to start workers; run with --jobs 1");
    for (const Job& job : jobs) tally.Add(job, InputOutcome());
    return;
  }
  ProcessPool pool;
  const size_t workers = std::min(static_cast<size_t>(settings.jobs), kMaxWorkers);
  std::vector<std::unique_ptr<RunningJob>> running(jobs.size());
  size_t next = 0;
  while (next < jobs.size() || pool.Running() > 0) {
    while (next < jobs.size() && pool.Running() < workers) {
      const Job& job = jobs[next];
      InputOutcome outcome;
      if (SettledBeforehand(settings, job, next, folders, outcome)) {
        if (!outcome.error.empty()) console.Error(outcome.error);
        tally.Add(job, outcome);
        ++next;
        continue;
      }
      auto started = std::make_unique<RunningJob>();
      started->outcomeFile = ZUNOTemporaryFile(ZUNOFilePath("zuno-worker.json"), __FILE__, __LINE__);
      started->start = std::chrono::steady_clock::now();
      std::string error;
      if (!started->outcomeFile.HasFile()) {
        error = started->outcomeFile.GetCreationError();
      } else if (pool.Start(self, WorkerArguments(settings, job, started->outcomeFile.GetPath().ToUTF8()), next,
                            error)) {
        running[next] = std::move(started);
      }
      if (!error.empty()) {
        outcome.status = InputOutcome::Status::Failed;
        outcome.error = job.input.path + ": " + error;
        console.Error(outcome.error);
        tally.Add(job, outcome);
      }
      ++next;
    }
    size_t tag = 0;
    int code = 0;
    if (!pool.WaitAny(tag, code)) continue;
    const Job& job = jobs[tag];
    std::unique_ptr<RunningJob> finished = std::move(running[tag]);
    InputOutcome outcome;
    outcome.seconds = SecondsSince(finished->start);
    outcome.status = code == 0 ? InputOutcome::Status::Ok : InputOutcome::Status::Failed;
    const bool told = ReadWorkerOutcome(ReadSmallFile(finished->outcomeFile.GetPath()), outcome);
    if (code == 0) outcome.error.clear();
    // A worker prints its own error; one that died without a word is named here.
    if (code != 0 && (!told || outcome.error.empty())) {
      outcome.error = job.input.path + ": the worker process failed (status " + std::to_string(code) + ")";
      if (code > 2) console.Error(outcome.error);
    }
    if (code == 0) folders.Filled(tag);
    tally.Add(job, outcome);
  }
}

}  // namespace

int RunOne(const Settings& settings, const std::string& input, const std::string& output, Console& console,
           uint64_t* triangles, bool progress, ZUNOPosterWorkers* posterWorkers) {
  ZUNOTranslator translator;
  translator.SetProgress(progress);
  translator.SetPosterWorkers(posterWorkers);
  for (const auto& option : settings.writerOptions) translator.SetWriterOption(option.first, option.second);
  for (const auto& option : settings.readerOptions) translator.SetReaderOption(option.first, option.second);
  translator.SetWarningSink(&Console::WarningSink, &console);
  // The driver decodes what its poster needs; the host only counts triangles.
  translator.SetSourceGeometryWanted(triangles != nullptr);
  if (!translator.Translate(input, output).IsSuccess()) {
    console.Error(translator.GetError());
    return 1;
  }
  const std::shared_ptr<ZUNOScene>& scene = translator.GetSourceScene();
  if (triangles && scene) {
    for (const ZUNOSceneMesh& mesh : scene->meshes) *triangles += mesh.TriangleCount();
  }
  return 0;
}

int RunWorker(const Settings& settings, Console& console) {
  EndWithParent();
  Console::Record record;
  console.SetRecord(&record);
  InputOutcome outcome;
  const int code = RunOne(settings, settings.inputs[0], settings.output, console,
                          settings.workerCountsTriangles ? &outcome.triangles : nullptr);
  console.SetRecord(nullptr);
  outcome.error = record.error;
  outcome.warnings = record.warnings;
  const std::string text = WorkerOutcomeText(outcome);
  FILE* file = ZUNOFilePath(settings.workerOutcome.c_str()).OpenFile("wb");
  if (file) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  return code;
}

int RunBatch(const Settings& settings, Console& console) {
  std::string error;
  std::vector<BatchInput> inputs;
  for (const std::string& input : settings.inputs) inputs.push_back(CommandLineInput(input));
  if (!settings.manifest.empty() && !ReadManifest(settings.manifest, inputs, error)) {
    console.Error(error);
    return 1;
  }
  // The manifest's entries meet the same rules as inputs named on the
  // command line: a wrong combination stops the batch before it starts.
  std::vector<std::string> paths;
  for (const BatchInput& input : inputs) paths.push_back(input.path);
  if (!CheckUpAxisInputs(settings, paths, error)) {
    const std::string list = settings.manifest == "-" ? "the manifest on standard input" : settings.manifest;
    console.Error(list + ": " + error + " (zuno-translate --help shows the usage)");
    return kBatchUsageError;
  }
  // Outlives the workers: the folders left empty go once they all ended.
  CreatedFolders folders;
  if (!folders.Create(settings.outputFolder, CreatedFolders::kNoJob, error)) {
    console.Error(error);
    return 1;
  }
  // A report that cannot be written stops the batch before any conversion.
  ReportFile report;
  if (!settings.reportPath.empty() && !report.Open(settings.reportPath, error)) {
    console.Error(error);
    return 1;
  }
  const std::vector<Job> jobs = ThisShard(settings, PlanJobs(settings, inputs));
  if (settings.shardCount > 1) {
    console.SetProgressLabel("shard " + std::to_string(settings.shardIndex) + "/" +
                             std::to_string(settings.shardCount) + ":");
  }
  Tally tally(settings, console, report, jobs.size());
  if (settings.jobs > 1) {
    RunInWorkers(settings, jobs, console, tally, folders);
  } else {
    RunInProcess(settings, jobs, console, tally, folders);
  }
  folders.RemoveEmpty();
  return tally.Finish();
}
