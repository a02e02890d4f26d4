#ifndef ZUNO_CAD_TERMINAL_PROGRESS_H
#define ZUNO_CAD_TERMINAL_PROGRESS_H

#include <cstddef>
#include <cstdio>
#include <string>

#include "ZUNOProgressLine.h"

// The line "Meshing <label>: done/total parts, N s" kept up to date on `out`
// while meshing runs (a ZUNOProgressLine: silent for work that ends within
// the first second, and when `out` is null). Ends with "Meshing <label>:
// done" when destroyed.
class CadTerminalProgress {
 public:
  CadTerminalProgress(std::FILE* out, std::string label);
  ~CadTerminalProgress();
  CadTerminalProgress(const CadTerminalProgress&) = delete;
  CadTerminalProgress& operator=(const CadTerminalProgress&) = delete;

  void Show(size_t done, size_t total);

 private:
  ZUNOProgressLine line_;
  std::string label_;
};

#endif
