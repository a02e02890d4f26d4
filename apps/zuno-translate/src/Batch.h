#ifndef ZUNO_TRANSLATE_BATCH_H
#define ZUNO_TRANSLATE_BATCH_H

#include <cstdint>
#include <string>

#include "CommandLine.h"
#include "Console.h"

class ZUNOPosterWorkers;

// Converts every input of `settings` (the command line's, then the
// manifest's) to FOLDER/NAME.EXT, or with a manifest to FOLDER/PATH.EXT after
// each input's path, going on past failures, and prints a one-line summary.
// With --shard only this shard's inputs are converted, with --skip-existing
// inputs whose output is newer are skipped, and --report gets one JSON line
// per input. With jobs > 1 each file is converted by a worker process (this
// program, run on one file), N at a time. Returns the exit status: 0 when
// every file was converted or skipped, 1 when one failed.
int RunBatch(const Settings& settings, Console& console);

// Converts one file as the command line asked; returns the exit status.
// `triangles`, when given, receives the size of the model read. `progress`:
// a conversion that takes long shows a progress line on a terminal (never
// in a batch, whose line counts the files). `posterWorkers`: threads kept
// for the posters of a batch (null: a poster starts its own).
int RunOne(const Settings& settings, const std::string& input, const std::string& output, Console& console,
           uint64_t* triangles = nullptr, bool progress = false, ZUNOPosterWorkers* posterWorkers = nullptr);

// A worker of a batch: converts one file like RunOne and writes what became
// of it to settings.workerOutcome for the batch to read.
int RunWorker(const Settings& settings, Console& console);

#endif
