// The progress line: silent for quick work, drawn in place for long work.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "ZUNOProgressLine.h"

namespace {

std::string Written(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buffer[256];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  return text;
}

TEST(ZUNOProgressLine, QuickWorkDrawsNothingLongWorkDrawsInPlace) {
  std::FILE* quick = std::tmpfile();
  ASSERT_NE(quick, nullptr);
  {
    ZUNOProgressLine line(quick, false);
    line.Show("part.stl: reading");
  }
  EXPECT_EQ(Written(quick), "");
  std::fclose(quick);

  std::FILE* slow = std::tmpfile();
  ASSERT_NE(slow, nullptr);
  {
    ZUNOProgressLine line(slow, false);
    line.Show("part.stl: reading");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    line.Show("part.pdf: encoding and saving");
    line.Show("part.pdf: encoding and saving");  // unchanged: not drawn again
    line.Finish("part.pdf: done");
    line.Show("late");                          // after Finish: nothing
  }
  EXPECT_EQ(Written(slow), "\r\033[Kpart.pdf: encoding and saving, 1 s\r\033[Kpart.pdf: done\n");
  std::fclose(slow);
}

TEST(ZUNOProgressLine, TickingLineShowsTheSecondsAndClearsItself) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    ZUNOProgressLine line(file, true);
    line.Show("model.step: reading");
    std::this_thread::sleep_for(std::chrono::milliseconds(1400));
  }
  EXPECT_EQ(Written(file), "\r\033[Kmodel.step: reading, 1 s\r\033[K");
  std::fclose(file);
  ZUNOProgressLine silent(nullptr, true);
  silent.Show("nowhere");
}

}  // namespace
