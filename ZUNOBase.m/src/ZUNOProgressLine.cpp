#include "ZUNOProgressLine.h"

#if defined(_WIN32)
#  include <io.h>
#  define ZUNO_ISATTY _isatty
#  define ZUNO_FILENO _fileno
#  define ZUNO_WRITE _write
#else
#  include <unistd.h>
#  define ZUNO_ISATTY isatty
#  define ZUNO_FILENO fileno
#  define ZUNO_WRITE write
#endif

namespace {

// Straight to the descriptor, past stdio: the ticking thread then never
// holds the stream's lock, which a child process forked meanwhile would
// inherit held.
void Put(std::FILE* out, const std::string& text) {
  (void)!ZUNO_WRITE(ZUNO_FILENO(out), text.data(), static_cast<unsigned>(text.size()));
}

// Quick work draws nothing.
constexpr auto kQuiet = std::chrono::seconds(1);
constexpr auto kTick = std::chrono::milliseconds(250);

}  // namespace

ZUNOProgressLine::ZUNOProgressLine(std::FILE* out, bool ticking)
    : out_(out), start_(std::chrono::steady_clock::now()) {
  if (out_ != nullptr && ticking) ticker_ = std::thread([this] { Tick(); });
}

ZUNOProgressLine::~ZUNOProgressLine() { Clear(); }

void ZUNOProgressLine::Show(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  text_ = text;
  Draw(false);
}

void ZUNOProgressLine::Draw(bool force) {
  if (out_ == nullptr || done_ || text_.empty()) return;
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  if (elapsed < kQuiet) return;
  const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  const std::string line = text_ + ", " + std::to_string(seconds) + " s";
  if (!force && shown_ && line == drawn_) return;
  Put(out_, "\r\033[K" + line);
  drawn_ = line;
  shown_ = true;
}

void ZUNOProgressLine::Tick() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!done_) {
    Draw(false);
    wake_.wait_for(lock, kTick);
  }
}

void ZUNOProgressLine::Finish(const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!done_ && shown_) Put(out_, "\r\033[K" + text + "\n");
    shown_ = false;
    done_ = true;
  }
  wake_.notify_all();
  if (ticker_.joinable()) ticker_.join();
}

void ZUNOProgressLine::Clear() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!done_ && shown_) Put(out_, "\r\033[K");
    shown_ = false;
    done_ = true;
  }
  wake_.notify_all();
  if (ticker_.joinable()) ticker_.join();
}

std::FILE* ZUNOTerminalStream() { return ZUNO_ISATTY(ZUNO_FILENO(stderr)) ? stderr : nullptr; }
