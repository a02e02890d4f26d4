#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "ZUNOOutputFile.h"
#include "ZUNOSignalCleanup.h"
#include "ZUNOTemporaryFile.h"

#if !defined(_WIN32)
#  include <csignal>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace {
const char* kSource = "tests/ZUNOBase/SignalCleanupTest";
}  // namespace

TEST(ZUNOSignalCleanupTest, RemovesEveryLiveTemporaryAndStagingFile) {
  TestFolder folder;
  ZUNOFilePath temporaryPath, stagingPath;
  {
    ZUNOTemporaryFile temporary(folder.File("model.pdf.U3D"), kSource, __LINE__);
    ZUNOTemporaryFile moved(std::move(temporary));  // the entry moves with the file
    ZUNOOutputFile output;
    ASSERT_TRUE(output.Open(folder.File("out.pdf"), ZUNOOutputFile::kNamedStaging).IsSuccess());
    temporaryPath = moved.GetPath();
    stagingPath = output.GetStagingPath();
    ASSERT_TRUE(temporaryPath.Exists());
    ASSERT_TRUE(stagingPath.Exists());

    ZUNOSignalCleanup::RemoveRegisteredFiles();
    output.Abort();  // owners that find their file gone cope with it
  }
  EXPECT_FALSE(temporaryPath.Exists());
  EXPECT_FALSE(stagingPath.Exists());
  EXPECT_TRUE(folder.Entries().empty());
}

TEST(ZUNOSignalCleanupTest, FinishedFilesAreNotTouched) {
  TestFolder folder;
  const ZUNOFilePath target = folder.File("kept.pdf");
  {
    ZUNOOutputFile output;
    ASSERT_TRUE(output.Open(target).IsSuccess());
    ASSERT_TRUE(output.Commit().IsSuccess());
    ZUNOTemporaryFile gone(folder.File("t.u3d"), kSource, __LINE__);
    ASSERT_TRUE(gone.Remove().IsSuccess());
  }
  ZUNOSignalCleanup::RemoveRegisteredFiles();
  EXPECT_TRUE(target.Exists());
}

// A name is known to the cleanup from just before its file is made; when the
// file cannot be made the name is let go at once, so failures, more of them
// than the registry has room for, never crowd out the files made later.
TEST(ZUNOSignalCleanupTest, FilesThatCouldNotBeMadeLeaveNoEntryBehind) {
  struct Case {
    const char* what;
    void (*fail)(const TestFolder& folder);
  };
  const Case cases[] = {
      {"staging file in a missing folder",
       [](const TestFolder& folder) {
         ZUNOOutputFile output;
         EXPECT_TRUE(output.Open(folder.File("missing").Join("out.pdf"), ZUNOOutputFile::kNamedStaging).IsFailure());
       }},
#if !defined(_WIN32)
      {"temporary file with no folder to go to",
       [](const TestFolder& folder) {
         const char* old = std::getenv("TMPDIR");
         const std::string saved = old ? old : "";
         setenv("TMPDIR", folder.File("missing").ToUTF8().c_str(), 1);
         ZUNOTemporaryFile temporary(folder.File("missing").Join("model.pdf.U3D"), kSource, __LINE__);
         if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
         EXPECT_FALSE(temporary.HasFile());
       }},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    for (int i = 0; i < 300; ++i) c.fail(folder);
    ZUNOTemporaryFile temporary(folder.File("model.pdf.U3D"), kSource, __LINE__);
    ZUNOOutputFile output;
    ASSERT_TRUE(output.Open(folder.File("out.pdf"), ZUNOOutputFile::kNamedStaging).IsSuccess());
    ASSERT_EQ(folder.Entries().size(), 2u);
    ZUNOSignalCleanup::RemoveRegisteredFiles();
#if !defined(_WIN32)
    // Windows only marks a file that is still open for deletion.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>());
#endif
  }
}

// Watched folders go once the files in them are gone, children before
// parents whatever order they were watched in; a folder holding anything
// else, or no longer watched, stays.
TEST(ZUNOSignalCleanupTest, WatchedFoldersGoWhenEmpty) {
  TestFolder folder;
  const ZUNOFilePath outer = folder.File("pi\xc3\xa8" "ces"), middle = outer.Join("a"), inner = middle.Join("b");
  const ZUNOFilePath live = folder.File("live"), held = folder.File("held"), forgotten = folder.File("forgotten");
  for (const ZUNOFilePath& made : {outer, middle, inner, live, held, forgotten}) ASSERT_TRUE(MakeFolder(made));
  ASSERT_TRUE(WriteWholeFile(held.Join("kept.pdf"), "%PDF"));
  std::vector<int> slots;
  for (const ZUNOFilePath& watched : {inner, outer, live, held, middle, forgotten}) {
    slots.push_back(ZUNOSignalCleanup::WatchFolder(watched));
    ASSERT_GE(slots.back(), 0);
  }
  ZUNOSignalCleanup::ForgetFolder(slots.back());
  {
    ZUNOTemporaryFile temporary(live.Join("part.pdf.U3D"), kSource, __LINE__);
    ASSERT_TRUE(temporary.GetPath().Exists());
    ZUNOSignalCleanup::RemoveRegisteredFiles();
  }
  for (int slot : slots) ZUNOSignalCleanup::ForgetFolder(slot);
#if defined(_WIN32)
  // A file still open is only marked for deletion there, so its folder is
  // not empty yet.
  const std::vector<std::string> left = {"forgotten", "held", "live"};
#else
  const std::vector<std::string> left = {"forgotten", "held"};
#endif
  EXPECT_EQ(folder.Entries(), left);
  EXPECT_TRUE(held.Join("kept.pdf").Exists());
}

#if defined(_WIN32)

TEST(ZUNOSignalCleanupTest, InstallsOnWindows) { EXPECT_TRUE(ZUNOSignalCleanup::Install()); }

#else

TEST(ZUNOSignalCleanupTest, AnInterruptedProgramLeavesNothingBehind) {
  TestFolder folder;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A program that is interrupted while it holds a temporary file and an
      // unfinished output.
      ::close(fds[0]);
      if (!ZUNOSignalCleanup::Install()) ::_exit(2);
      ZUNOTemporaryFile temporary(folder.File("model.pdf.U3D"), kSource, __LINE__);
      ZUNOOutputFile output;
      if (!output.Open(folder.File("out.pdf"), ZUNOOutputFile::kNamedStaging).IsSuccess()) ::_exit(3);
      const std::string names = temporary.GetPath().ToUTF8() + "\n" + output.GetStagingPath().ToUTF8() + "\n";
      if (::write(fds[1], names.data(), names.size()) != static_cast<ssize_t>(names.size())) ::_exit(4);
      ::close(fds[1]);
      for (;;) ::pause();
    }
    ::close(fds[1]);
    std::string names;
    char chunk[4096];
    ssize_t got;
    while ((got = ::read(fds[0], chunk, sizeof chunk)) > 0) names.append(chunk, static_cast<size_t>(got));
    ::close(fds[0]);
    // Looked at before the signal, checked after it: a failed check must not
    // leave the child waiting forever.
    const std::vector<std::string> made = folder.Entries();

    ASSERT_EQ(::kill(child, signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << status;  // still ends by the signal
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), signal);
    }
    EXPECT_EQ(made.size(), 2u) << names;
    EXPECT_EQ(folder.Entries(), std::vector<std::string>()) << "after signal " << signal;
  }
}

#endif
