#include "CadTerminalProgress.h"

// The line ticks on its own: a model of one big part moves only the clock,
// which shows that work goes on.
CadTerminalProgress::CadTerminalProgress(std::FILE* out, std::string label)
    : line_(out, true), label_(std::move(label)) {}

CadTerminalProgress::~CadTerminalProgress() { line_.Finish("Meshing " + label_ + ": done"); }

void CadTerminalProgress::Show(size_t done, size_t total) {
  line_.Show("Meshing " + label_ + ": " + std::to_string(done) + "/" + std::to_string(total) + " parts");
}
