#ifndef ZUNO_PROGRESS_LINE_H
#define ZUNO_PROGRESS_LINE_H

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "ZUNOBaseExport.h"

// One line on a terminal that says what long work is doing: "<text>, N s",
// redrawn in place. Nothing is drawn during the first second, so quick work
// stays silent, nor at all when `out` is null. With `ticking`, a thread of
// its own redraws the line every quarter second so that the seconds go on
// while a step takes long; otherwise it is drawn from Show. The line is
// cleared when the object goes (or ended with a last text by Finish). Show
// and Finish may be called from any thread.
class ZUNOBASE_API ZUNOProgressLine {
 public:
  ZUNOProgressLine(std::FILE* out, bool ticking);
  ~ZUNOProgressLine();
  ZUNOProgressLine(const ZUNOProgressLine&) = delete;
  ZUNOProgressLine& operator=(const ZUNOProgressLine&) = delete;

  // What the work does now ("Meshing part.step: 3/40 parts").
  void Show(const std::string& text);
  // Ends a line that was shown with `text` and a line break; nothing when
  // none was shown. Later calls draw nothing.
  void Finish(const std::string& text);
  // Clears a line that was shown; later calls draw nothing.
  void Clear();

 private:
  void Draw(bool force);   // with mutex_ held
  void Tick();

  std::FILE* out_;
  std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string text_;
  std::string drawn_;
  bool shown_ = false;
  bool done_ = false;
  std::thread ticker_;
};

// Standard error when it is a terminal, else null: where progress lines belong.
ZUNOBASE_API std::FILE* ZUNOTerminalStream();

#endif
