#ifndef ZUNO_MEASURED_RUN_H
#define ZUNO_MEASURED_RUN_H

#include <string>
#include <vector>

// One run of another program: its wall time and the summed peak resident
// size of it and every process it started (the translator and its reader
// child), with its standard output kept for the caller to read.
struct MeasuredRun {
  bool ok = false;  // started and exited with status 0
  double seconds = 0;
  double peakMiB = 0;
  std::string output;  // standard output; standard error is discarded
};

MeasuredRun RunMeasured(const std::vector<std::string>& command);

#endif
