#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "ZUNOChildProcess.h"

#if !defined(_WIN32)
#  include <sys/wait.h>
#  include <unistd.h>

#  include <chrono>
#  include <fstream>
#  include <thread>
#endif

namespace {

ZUNOChildLimits Limits(unsigned seconds) {
  ZUNOChildLimits limits;
  limits.seconds = seconds;
  return limits;
}

}  // namespace

#if defined(_WIN32)

TEST(ZUNOChildProcessTest, NotStartedWhereUnsupported) {
  EXPECT_FALSE(ZUNOChildProcess::IsSupported());
  std::string output = "x", why;
  EXPECT_EQ(ZUNOChildProcess::Run([] { return std::string("r"); }, Limits(5), output, why),
            ZUNOChildOutcome::NotStarted);
  EXPECT_TRUE(output.empty());
  EXPECT_FALSE(why.empty());
}

#else

TEST(ZUNOChildProcessTest, HandsBackWhatTheWorkReturned) {
  // Larger than a pipe's buffer, so the parent must drain while the child writes.
  std::string expected(3 * 1024 * 1024 + 7, '\0');
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<char>(i * 31);
  std::string output, why;
  ASSERT_EQ(ZUNOChildProcess::Run([&expected] { return expected; }, Limits(30), output, why),
            ZUNOChildOutcome::Finished)
      << why;
  EXPECT_EQ(output, expected);
  EXPECT_TRUE(why.empty());
}

TEST(ZUNOChildProcessTest, FailuresOfTheWorkAreOutcomes) {
  struct Case {
    std::function<std::string()> work;
    ZUNOChildOutcome outcome;
    const char* why;
  };
  const std::vector<Case> cases = {
      {[]() -> std::string { std::abort(); }, ZUNOChildOutcome::Crashed, "crashed ("},
      // A signal no handler (a sanitizer's included) can intercept.
      {[]() -> std::string { ::raise(SIGKILL); return "never"; }, ZUNOChildOutcome::Crashed, "crashed ("},
      {[]() -> std::string { throw 42; }, ZUNOChildOutcome::Crashed, "stopped without a result"},
      {[]() -> std::string { ::_exit(3); }, ZUNOChildOutcome::Crashed, "stopped without a result"},
      {[]() -> std::string { ::sleep(30); return "late"; }, ZUNOChildOutcome::TimedOut, "took longer than 1 s"},
  };
  for (const Case& c : cases) {
    std::string output = "stale", why;
    EXPECT_EQ(ZUNOChildProcess::Run(c.work, Limits(1), output, why), c.outcome) << why;
    EXPECT_TRUE(output.empty());
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

TEST(ZUNOChildProcessTest, AChildThatIgnoresItsAlarmIsKilledAnyway) {
  std::string output, why;
  const auto stubborn = []() -> std::string {
    std::signal(SIGALRM, SIG_IGN);
    for (;;) ::pause();
  };
  EXPECT_EQ(ZUNOChildProcess::Run(stubborn, Limits(1), output, why), ZUNOChildOutcome::TimedOut);
  EXPECT_NE(why.find("took longer"), std::string::npos) << why;
}

TEST(ZUNOChildProcessTest, OutputBeyondTheLimitIsRefused) {
  ZUNOChildLimits limits = Limits(30);
  limits.maxOutput = 1000;
  std::string output, why;
  EXPECT_EQ(ZUNOChildProcess::Run([] { return std::string(1 << 20, 'x'); }, limits, output, why),
            ZUNOChildOutcome::Crashed);
  EXPECT_TRUE(output.empty());
  EXPECT_NE(why.find("more than 1000 bytes"), std::string::npos) << why;
}

TEST(ZUNOChildProcessTest, AnAddressSpaceBudgetStopsRunawayAllocation) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "sanitizer builds run children without an address-space limit";
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
  GTEST_SKIP() << "sanitizer builds run children without an address-space limit";
#  endif
#endif
  ZUNOChildLimits limits = Limits(30);
  limits.addressSpace = 64u << 20;
  std::string output, why;
  const auto greedy = [] {
    std::vector<char> huge(size_t{4} << 30, 'x');  // 4 GiB: far beyond the budget
    return std::string(1, huge.back());
  };
  EXPECT_EQ(ZUNOChildProcess::Run(greedy, limits, output, why), ZUNOChildOutcome::Crashed);
  EXPECT_NE(why.find("stopped without a result"), std::string::npos) << why;
}

TEST(ZUNOChildProcessTest, TheParentIsUntouchedByTheChild) {
  int parentValue = 1;
  std::string output, why;
  ASSERT_EQ(ZUNOChildProcess::Run(
                [&parentValue] {
                  parentValue = 2;  // the child's copy only
                  return std::to_string(parentValue);
                },
                Limits(30), output, why),
            ZUNOChildOutcome::Finished);
  EXPECT_EQ(output, "2");
  EXPECT_EQ(parentValue, 1);
}

// A process is gone once it is no longer there or only a zombie waiting to
// be reaped by whoever adopted it.
bool IsGone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidText, name, state;
  if (!(stat >> pidText >> name >> state)) return true;
  return state == "Z" || state == "X";
}

#  if defined(__linux__)
TEST(ZUNOChildProcessTest, AChildDiesWithItsParent) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t host = ::fork();
  ASSERT_GE(host, 0);
  if (host == 0) {
    // The host: its child tells its pid and then works for a minute.
    ::close(fds[0]);
    std::string output, why;
    const int report = fds[1];
    ZUNOChildLimits limits = Limits(60);
    ZUNOChildProcess::Run(
        [report] {
          const pid_t self = ::getpid();
          (void)!::write(report, &self, sizeof self);
          ::sleep(60);
          return std::string();
        },
        limits, output, why);
    ::_exit(0);
  }
  ::close(fds[1]);
  pid_t worker = 0;
  ASSERT_EQ(::read(fds[0], &worker, sizeof worker), ssize_t(sizeof worker));
  ::close(fds[0]);
  ::kill(host, SIGKILL);
  int status = 0;
  ::waitpid(host, &status, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!IsGone(worker) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(IsGone(worker)) << "the worker " << worker << " outlived its killed host";
  if (!IsGone(worker)) ::kill(worker, SIGKILL);
}
#  endif

#endif
