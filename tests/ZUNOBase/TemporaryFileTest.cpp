#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TestFolder.h"
#include "ZUNOMemoryManager.h"
#include "ZUNOTemporaryFile.h"

#if !defined(_WIN32)
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace {

const char* kSource = "tests/ZUNOBase/TemporaryFileTest";

std::string ReadAll(ZUNOTemporaryFile& file) {
  FILE* f = file.Open("rb");
  if (!f) return "<unopenable>";
  std::string bytes;
  char chunk[256];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
  file.Close();
  return bytes;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }
bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

TEST(ZUNOTemporaryFileTest, CreatedBesideTheRequestedNameUnderANewName) {
  TestFolder folder;
  const ZUNOFilePath requested = folder.File("model.pdf.U3D");
  ZUNOTemporaryFile a(requested, kSource, __LINE__);
  ZUNOTemporaryFile b(requested, kSource, __LINE__);
  ZUNOFilePath pa, pb;
  ASSERT_TRUE(a.GetPath(pa).IsSuccess()) << a.GetCreationError();
  ASSERT_TRUE(b.GetPath(pb).IsSuccess());
  EXPECT_NE(pa, pb);
  EXPECT_NE(pa, requested);
  EXPECT_EQ(pa.GetParent(), folder.Path());
  const std::string name = pa.GetName().ToUTF8();
  EXPECT_TRUE(StartsWith(name, "model.pdf.")) << name;
  EXPECT_TRUE(EndsWith(name, ".U3D")) << name;
  EXPECT_EQ(name.size(), std::string("model.pdf..U3D").size() + 16) << name;
  EXPECT_TRUE(pa.IsRegularFile());
  EXPECT_FALSE(requested.Exists());
  EXPECT_EQ(folder.Entries().size(), 2u);
  EXPECT_TRUE(a.GetCreationError().empty());
}

TEST(ZUNOTemporaryFileTest, BareNamesAndUnusableFoldersGoToTheTemporaryFolder) {
  TestFolder folder;
  ASSERT_TRUE(WriteWholeFile(folder.File("plain"), "not a folder"));
  const ZUNOFilePath requests[] = {
      ZUNOFilePath("model.pdf"),                                       // bare name
      folder.File("missing").Join(ZUNOString("model.pdf")),            // folder that does not exist
      folder.File("plain").Join(ZUNOString("model.pdf")),              // "folder" that is a file
  };
  for (const ZUNOFilePath& requested : requests) {
    SCOPED_TRACE(requested.ToUTF8());
    ZUNOTemporaryFile t(requested, kSource, __LINE__);
    ZUNOFilePath path;
    ASSERT_TRUE(t.GetPath(path).IsSuccess()) << requested.ToUTF8() << ": " << t.GetCreationError();
    EXPECT_EQ(path.GetParent(), ZUNOFilePath::GetTemporaryFolder()) << path.ToUTF8();
    EXPECT_TRUE(StartsWith(path.GetName().ToUTF8(), "model.")) << path.ToUTF8();
    EXPECT_TRUE(EndsWith(path.GetName().ToUTF8(), ".pdf")) << path.ToUTF8();
    EXPECT_TRUE(path.IsRegularFile());
  }
  EXPECT_FALSE(folder.File("missing").Exists());
}

TEST(ZUNOTemporaryFileTest, RemovedByRemoveAndByDestruction) {
  TestFolder folder;
  ZUNOFilePath first;
  {
    ZUNOTemporaryFile t(folder.File("a.u3d"), kSource, __LINE__);
    first = t.GetPath();
    EXPECT_TRUE(first.Exists());
  }
  EXPECT_FALSE(first.Exists());

  ZUNOTemporaryFile t(folder.File("b.u3d"), kSource, __LINE__);
  const ZUNOFilePath second = t.GetPath();
  ASSERT_NE(t.Open(nullptr), nullptr);
  EXPECT_TRUE(t.Remove().IsSuccess());
  EXPECT_FALSE(second.Exists());
  EXPECT_EQ(t.GetStream(), nullptr);
  ZUNOFilePath after;
  EXPECT_TRUE(t.GetPath(after).IsFailure());
  EXPECT_EQ(t.Open("rb"), nullptr);
  EXPECT_TRUE(t.Remove().IsSuccess());  // nothing left to remove
  EXPECT_TRUE(folder.Entries().empty());
}

TEST(ZUNOTemporaryFileTest, DefaultObjectHoldsNoFile) {
  ZUNOTemporaryFile t;
  ZUNOFilePath path;
  EXPECT_TRUE(t.GetPath(path).IsFailure());
  EXPECT_FALSE(path.IsValid());
  EXPECT_EQ(t.Open(nullptr), nullptr);
  EXPECT_TRUE(t.Remove().IsSuccess());
}

TEST(ZUNOTemporaryFileTest, MoveAssignmentRemovesTheOldFileNeverTheNewOne) {
  TestFolder folder;
  ZUNOTemporaryFile member(folder.File("old.u3d"), kSource, __LINE__);
  const ZUNOFilePath oldPath = member.GetPath();
  ASSERT_NE(member.Open(nullptr), nullptr);  // an open stream goes with the old file

  ZUNOTemporaryFile incoming(folder.File("new.u3d"), kSource, __LINE__);
  const ZUNOFilePath newPath = incoming.GetPath();
  FILE* f = incoming.Open(nullptr);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite("new", 1, 3, f), 3u);
  ASSERT_TRUE(incoming.Close().IsSuccess());

  member = std::move(incoming);
  EXPECT_FALSE(oldPath.Exists());
  EXPECT_TRUE(newPath.Exists());
  EXPECT_EQ(member.GetPath(), newPath);
  EXPECT_FALSE(incoming.HasFile());
  EXPECT_EQ(ReadAll(member), "new");

  ZUNOTemporaryFile& alias = member;
  member = std::move(alias);  // self-move keeps the file
  EXPECT_TRUE(newPath.Exists());

  ZUNOTemporaryFile moved(std::move(member));
  EXPECT_TRUE(newPath.Exists());
  EXPECT_FALSE(member.HasFile());
  // A temporary assigned in place, as a document refreshes its member.
  moved = ZUNOTemporaryFile(folder.File("third.u3d"), kSource, __LINE__);
  EXPECT_FALSE(newPath.Exists());
  EXPECT_TRUE(moved.GetPath().Exists());
  EXPECT_EQ(folder.Entries().size(), 1u);
}

TEST(ZUNOTemporaryFileTest, DefaultModeWritesBinaryAndEmpties) {
  TestFolder folder;
  ZUNOTemporaryFile t(folder.File("data.U3D"), kSource, __LINE__);
  const std::string bytes("U3D\0\r\n\x1A\n\r", 9);
  for (int round = 0; round < 2; ++round) {
    FILE* f = t.Open(nullptr);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_TRUE(t.Close().IsSuccess());
    EXPECT_EQ(ReadAll(t), bytes) << "round " << round;  // "wb" again empties first
  }
  FILE* a = t.Open("ab");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(std::fwrite("+", 1, 1, a), 1u);
  ASSERT_TRUE(t.Close().IsSuccess());
  EXPECT_EQ(ReadAll(t), bytes + "+");
  EXPECT_EQ(t.Open("x"), nullptr);
}

TEST(ZUNOTemporaryFileTest, OthersMayUseItByItsPath) {
  // A component is handed the path and writes the file by name; the owner
  // then reads it back and finally removes it.
  TestFolder folder;
  ZUNOTemporaryFile t(folder.File("shared.U3D"), kSource, __LINE__);
  ASSERT_TRUE(WriteWholeFile(t.GetPath(), "by name"));
  EXPECT_EQ(ReadAll(t), "by name");
  FILE* f = t.Open(nullptr);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite("by owner", 1, 8, f), 8u);
  ASSERT_TRUE(t.Close().IsSuccess());
  std::string back;
  ASSERT_TRUE(ReadWholeFile(t.GetPath(), back));
  EXPECT_EQ(back, "by owner");
  EXPECT_TRUE(t.Remove().IsSuccess());
  EXPECT_TRUE(folder.Entries().empty());
}

TEST(ZUNOTemporaryFileTest, InvalidRequestMakesNoFile) {
  ZUNOTemporaryFile t(ZUNOFilePath(), kSource, __LINE__);
  EXPECT_FALSE(t.HasFile());
  EXPECT_FALSE(t.GetCreationError().empty());
  EXPECT_EQ(t.Open(nullptr), nullptr);
  EXPECT_EQ(std::string(t.GetSourceFile()), kSource);
}

TEST(ZUNOTemporaryFileTest, AllocationFailureYieldsNull) {
  ZUNOScopedAllocationFailure failure(1);
  ZUNOTemporaryFile* t = new ZUNOTemporaryFile(ZUNOFilePath("x.u3d"), kSource, __LINE__);
  EXPECT_EQ(t, nullptr);
  delete t;
}

#if !defined(_WIN32)

TEST(ZUNOTemporaryFileTest, OnlyTheOwnerMayReadIt) {
  TestFolder folder;
  ZUNOTemporaryFile t(folder.File("p.u3d"), kSource, __LINE__);
  struct stat info;
  ASSERT_EQ(::stat(t.GetPath().ToUTF8().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(ZUNOTemporaryFileTest, NowhereToCreateItIsReported) {
  TestFolder folder;
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  const std::string missing = folder.File("no-such-folder").ToUTF8();
  setenv("TMPDIR", missing.c_str(), 1);
  ZUNOTemporaryFile t(ZUNOFilePath("model.pdf"), kSource, 42);
  if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
  EXPECT_FALSE(t.HasFile());
  EXPECT_EQ(t.Open(nullptr), nullptr);
  const std::string& error = t.GetCreationError();
  EXPECT_NE(error.find("model.pdf"), std::string::npos) << error;
  EXPECT_NE(error.find(std::string(kSource) + ":42"), std::string::npos) << error;
}

TEST(ZUNOTemporaryFileTest, PlantedNamesAreNeverFollowed) {
  TestFolder folder;
  const ZUNOFilePath victim = folder.File("victim.txt");
  ASSERT_TRUE(WriteWholeFile(victim, "precious"));
  // Someone plants a link and a file at the names one would predict.
  const ZUNOFilePath requested = folder.File("part.pdf.U3D");
  ASSERT_EQ(::symlink(victim.ToUTF8().c_str(), requested.ToUTF8().c_str()), 0);
  ASSERT_TRUE(WriteWholeFile(folder.File("part.pdf.U3D.tmp"), "planted"));

  {
    ZUNOTemporaryFile t(requested, kSource, __LINE__);
    ASSERT_TRUE(t.HasFile());
    EXPECT_NE(t.GetPath(), requested);
    FILE* f = t.Open(nullptr);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite("overwrite", 1, 9, f), 9u);
    ASSERT_TRUE(t.Close().IsSuccess());
  }
  std::string content;
  ASSERT_TRUE(ReadWholeFile(victim, content));
  EXPECT_EQ(content, "precious");
  ASSERT_TRUE(ReadWholeFile(folder.File("part.pdf.U3D.tmp"), content));
  EXPECT_EQ(content, "planted");
}

TEST(ZUNOTemporaryFileTest, ANameSwappedAfterCreationIsNotFollowed) {
  TestFolder folder;
  const ZUNOFilePath victim = folder.File("victim.txt");
  ASSERT_TRUE(WriteWholeFile(victim, "precious"));
  ZUNOTemporaryFile t(folder.File("swap.u3d"), kSource, __LINE__);
  const std::string name = t.GetPath().ToUTF8();
  // Replace the file's name with a link to the victim.
  ASSERT_EQ(::unlink(name.c_str()), 0);
  ASSERT_EQ(::symlink(victim.ToUTF8().c_str(), name.c_str()), 0);

  FILE* f = t.Open("wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite("overwrite", 1, 9, f), 9u);
  ASSERT_TRUE(t.Close().IsSuccess());
  EXPECT_EQ(ReadAll(t), "overwrite");  // the data went to the file made here
  EXPECT_TRUE(t.Remove().IsFailure());  // and the planted link is not ours to remove
  std::string content;
  ASSERT_TRUE(ReadWholeFile(victim, content));
  EXPECT_EQ(content, "precious");
}

#endif
