#include <gtest/gtest.h>

#include <string>

#include "TestFolder.h"
#include "ZUNOOutputFile.h"

#if defined(_WIN32)
#  include <io.h>
#  include <sys/stat.h>
#else
#  include <csignal>
#  include <sys/resource.h>
#  include <sys/stat.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace {

bool Write(ZUNOOutputFile& out, const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), out.GetStream()) == bytes.size();
}

std::string Content(const ZUNOFilePath& path) {
  std::string bytes;
  return ReadWholeFile(path, bytes) ? bytes : std::string("<missing>");
}

}  // namespace

TEST(ZUNOOutputFileTest, CommitPutsTheWholeFileInPlace) {
  for (ZUNOOutputFile::Staging staging : {ZUNOOutputFile::kUnnamedWherePossible, ZUNOOutputFile::kNamedStaging}) {
    SCOPED_TRACE(staging == ZUNOOutputFile::kNamedStaging ? "named staging" : "unnamed staging");
    TestFolder folder;
    const ZUNOFilePath target = folder.File("out.pdf");
    ZUNOOutputFile out;
    ASSERT_TRUE(out.Open(target, staging).IsSuccess()) << out.GetLastError();
    ASSERT_NE(out.GetStream(), nullptr);
    EXPECT_FALSE(target.Exists());  // nothing at the target until the commit
    if (out.IsStagingUnnamed()) {
      EXPECT_TRUE(folder.Entries().empty());  // the file has no name yet
      EXPECT_FALSE(out.GetStagingPath().IsValid());
    } else {
      EXPECT_EQ(out.GetStagingPath().GetParent(), folder.Path());
    }
    ASSERT_TRUE(Write(out, std::string("%PDF-1.7\r\n\x1A", 11)));
    // What was written can be read back before the commit.
    std::fflush(out.GetStream());
    std::rewind(out.GetStream());
    char first[4] = {};
    ASSERT_EQ(std::fread(first, 1, 4, out.GetStream()), 4u);
    EXPECT_EQ(std::string(first, 4), "%PDF");
    ASSERT_EQ(std::fseek(out.GetStream(), 0, SEEK_END), 0);
    ASSERT_TRUE(out.Commit().IsSuccess()) << out.GetLastError();
    EXPECT_EQ(Content(target), std::string("%PDF-1.7\r\n\x1A", 11));
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.pdf"});
    EXPECT_EQ(out.GetStream(), nullptr);
    EXPECT_TRUE(out.Commit().IsFailure());  // once only
  }
}

#if !defined(_WIN32)
TEST(ZUNOOutputFileTest, ANameTooLongForTheFileSystemIsSaidSo) {
  TestFolder folder;
  const ZUNOFilePath target = folder.File(std::string(300, 'n') + ".pdf");
  ZUNOOutputFile out;
  EXPECT_TRUE(out.Open(target).IsFailure());
  EXPECT_NE(out.GetLastError().find("too long"), std::string::npos) << out.GetLastError();
  EXPECT_TRUE(folder.Entries().empty());
}
#endif

TEST(ZUNOOutputFileTest, AbortAndDestructionLeaveTheOldFileUnchanged) {
  TestFolder folder;
  const ZUNOFilePath target = folder.File("out.pdf");
  ASSERT_TRUE(WriteWholeFile(target, "old"));
  {
    ZUNOOutputFile out;
    ASSERT_TRUE(out.Open(target).IsSuccess());
    ASSERT_TRUE(Write(out, "new and partial"));
    out.Abort();
    EXPECT_EQ(Content(target), "old");
    EXPECT_EQ(folder.Entries().size(), 1u);
  }
  {
    ZUNOOutputFile out;
    ASSERT_TRUE(out.Open(target).IsSuccess());
    ASSERT_TRUE(Write(out, "new and partial"));
  }  // destroyed without a commit
  EXPECT_EQ(Content(target), "old");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.pdf"});

  ZUNOOutputFile out;
  ASSERT_TRUE(out.Open(target).IsSuccess());
  ASSERT_TRUE(Write(out, "new"));
  ASSERT_TRUE(out.Commit().IsSuccess());
  EXPECT_EQ(Content(target), "new");
}

TEST(ZUNOOutputFileTest, FoldersAndReadOnlyFilesAreRefused) {
  TestFolder folder;
  const ZUNOFilePath readOnly = folder.File("locked.pdf");
  ASSERT_TRUE(WriteWholeFile(readOnly, "keep"));
#if defined(_WIN32)
  ASSERT_EQ(_wchmod(readOnly.GetText().c_str(), _S_IREAD), 0);
#else
  ASSERT_EQ(::chmod(readOnly.ToUTF8().c_str(), 0444), 0);
#endif
  const ZUNOFilePath sub = folder.File("sub");
  // A folder as the target.
  {
    TestFolder inner;
    ZUNOOutputFile out;
    EXPECT_TRUE(ZUNOOutputFile::CanReplace(inner.Path()).IsFailure());
    EXPECT_TRUE(out.Open(inner.Path()).IsFailure());
    EXPECT_TRUE(inner.Path().IsDirectory());
    EXPECT_NE(out.GetLastError().find(inner.Path().ToUTF8()), std::string::npos) << out.GetLastError();
  }
  ZUNOOutputFile out;
  EXPECT_TRUE(ZUNOOutputFile::CanReplace(readOnly).IsFailure());
  EXPECT_TRUE(out.Open(readOnly).IsFailure());
  EXPECT_EQ(Content(readOnly), "keep");
  EXPECT_TRUE(ZUNOOutputFile::CanReplace(ZUNOFilePath()).IsFailure());
  EXPECT_TRUE(ZUNOOutputFile::CanReplace(sub).IsSuccess());  // missing: fine
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"locked.pdf"});
#if defined(_WIN32)
  _wchmod(readOnly.GetText().c_str(), _S_IREAD | _S_IWRITE);
#endif
}

TEST(ZUNOOutputFileTest, AnUnwritableFolderFailsWithAMessage) {
  TestFolder folder;
  const ZUNOFilePath target = folder.File("missing").Join(ZUNOString("out.pdf"));
  ZUNOOutputFile out;
  EXPECT_TRUE(out.Open(target).IsFailure());
  EXPECT_EQ(out.GetStream(), nullptr);
  EXPECT_NE(out.GetLastError().find("out.pdf"), std::string::npos) << out.GetLastError();
}

TEST(ZUNOOutputFileTest, NonAsciiFolders) {
  TestFolder folder("mod\xC3\xA8les");
  const ZUNOFilePath target = folder.File("pi\xC3\xA8" "ce.pdf");
  ZUNOOutputFile out;
  ASSERT_TRUE(out.Open(target).IsSuccess()) << out.GetLastError();
  ASSERT_TRUE(Write(out, "x"));
  ASSERT_TRUE(out.Commit().IsSuccess()) << out.GetLastError();
  EXPECT_EQ(Content(target), "x");
}

#if !defined(_WIN32)

TEST(ZUNOOutputFileTest, PermissionsAreThoseOfAPlainWrite) {
  TestFolder folder;
  const mode_t oldMask = ::umask(022);
  const ZUNOFilePath fresh = folder.File("fresh.pdf");
  ZUNOOutputFile a;
  ASSERT_TRUE(a.Open(fresh).IsSuccess());
  ASSERT_TRUE(a.Commit().IsSuccess());

  const ZUNOFilePath existing = folder.File("existing.pdf");
  ASSERT_TRUE(WriteWholeFile(existing, "old"));
  ASSERT_EQ(::chmod(existing.ToUTF8().c_str(), 0640), 0);
  ZUNOOutputFile b;
  ASSERT_TRUE(b.Open(existing).IsSuccess());
  ASSERT_TRUE(b.Commit().IsSuccess());
  ::umask(oldMask);

  struct stat info;
  ASSERT_EQ(::stat(fresh.ToUTF8().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  ASSERT_EQ(::stat(existing.ToUTF8().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(ZUNOOutputFileTest, OnlyRegularFilesAreReplaced) {
  TestFolder folder;
  const ZUNOFilePath fifo = folder.File("pipe.pdf");
  ASSERT_EQ(::mkfifo(fifo.ToUTF8().c_str(), 0644), 0);
  const ZUNOFilePath device = folder.File("device.pdf");  // a link to a device
  ASSERT_EQ(::symlink("/dev/null", device.ToUTF8().c_str()), 0);
  for (const ZUNOFilePath& target : {fifo, device}) {
    ZUNOOutputFile out;
    EXPECT_TRUE(ZUNOOutputFile::CanReplace(target).IsFailure()) << target.ToUTF8();
    EXPECT_TRUE(out.Open(target).IsFailure()) << target.ToUTF8();
    EXPECT_NE(out.GetLastError().find("not a regular file"), std::string::npos) << out.GetLastError();
  }
  struct stat info;
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  ASSERT_EQ(::lstat(fifo.ToUTF8().c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"device.pdf", "pipe.pdf"}));
}

TEST(ZUNOOutputFileTest, AKilledWriterLeavesNoFileBehind) {
  TestFolder folder;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    ZUNOOutputFile out;
    if (!out.Open(folder.File("out.pdf")).IsSuccess() || !Write(out, std::string(100000, 'x'))) ::_exit(3);
    std::fflush(out.GetStream());
    const char kind = out.IsStagingUnnamed() ? 'U' : 'N';
    if (::write(fds[1], &kind, 1) != 1) ::_exit(4);
    for (;;) ::pause();
  }
  ::close(fds[1]);
  char kind = 0;
  ASSERT_EQ(::read(fds[0], &kind, 1), 1);
  ::close(fds[0]);
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  if (kind != 'U') GTEST_SKIP() << "this file system refuses unnamed files (O_TMPFILE)";
  EXPECT_TRUE(folder.Entries().empty());
}

TEST(ZUNOOutputFileTest, ALinkedTargetIsWrittenThrough) {
  TestFolder folder;
  const ZUNOFilePath real = folder.File("real.pdf");
  const ZUNOFilePath link = folder.File("link.pdf");
  ASSERT_TRUE(WriteWholeFile(real, "old"));
  ASSERT_EQ(::symlink(real.ToUTF8().c_str(), link.ToUTF8().c_str()), 0);
  ZUNOOutputFile out;
  ASSERT_TRUE(out.Open(link).IsSuccess());
  ASSERT_TRUE(Write(out, "new"));
  ASSERT_TRUE(out.Commit().IsSuccess());
  EXPECT_EQ(Content(real), "new");
  struct stat info;
  ASSERT_EQ(::lstat(link.ToUTF8().c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST(ZUNOOutputFileTest, AFullDiskFailsTheCommitAndKeepsTheOldFile) {
  TestFolder folder;
  const ZUNOFilePath target = folder.File("out.pdf");
  ASSERT_TRUE(WriteWholeFile(target, "old"));
  // A file size limit makes writes fail as a full disk would (EFBIG), and
  // only once the stdio buffer is flushed.
  struct rlimit oldLimit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = oldLimit;
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

  ZUNOOutputFile out;
  const bool opened = out.Open(target).IsSuccess();
  bool written = false;
  ZUNOResult committed = ZUNO_SUCCESS;
  if (opened) {
    written = Write(out, std::string(3000, 'x'));  // may "succeed" into the buffer
    committed = out.Commit();
  }
  ::setrlimit(RLIMIT_FSIZE, &oldLimit);
  std::signal(SIGXFSZ, oldHandler);

  ASSERT_TRUE(opened);
  (void)written;
  EXPECT_TRUE(committed.IsFailure());
  EXPECT_FALSE(out.GetLastError().empty());
  EXPECT_EQ(Content(target), "old");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.pdf"});
}

#endif
