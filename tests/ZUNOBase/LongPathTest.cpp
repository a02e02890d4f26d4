#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestFolder.h"
#include "ZUNOFileIO.h"
#include "ZUNOOutputFile.h"
#include "ZUNOTemporaryFile.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace {

// A folder call the library does not offer, in the long-path form where the
// system needs it.
void RemoveFolder(const ZUNOFilePath& path) {
#if defined(_WIN32)
  RemoveDirectoryW((L"\\\\?\\" + path.GetText().str()).c_str());
#else
  ::rmdir(path.ToUTF8().c_str());
#endif
}

}  // namespace

TEST(ZUNOLongPathTest, PathsBeyondMaxPathWork) {
  TestFolder folder;
  std::vector<ZUNOFilePath> levels;
  ZUNOFilePath deep = folder.Path();
  for (char c : {'a', 'b', 'c'}) {
    deep = deep.Join(ZUNOString(std::string(100, c).c_str()));
    ASSERT_TRUE(MakeFolder(deep)) << deep.ToUTF8().size();
    levels.push_back(deep);
  }
  const ZUNOFilePath file = deep.Join(ZUNOString("mod\xC3\xA8le.pdf"));
  ASSERT_GT(file.GetText().Length(), 300u);

  ASSERT_TRUE(WriteWholeFile(file, "long"));
  EXPECT_TRUE(file.IsRegularFile());
  EXPECT_TRUE(deep.IsDirectory());
  uint64_t size = 0;
  ASSERT_TRUE(file.GetFileSize(size).IsSuccess());
  EXPECT_EQ(size, 4u);
  int64_t modified = 0;
  EXPECT_TRUE(file.GetLastModificationDate(modified).IsSuccess());

  ZUNOOutputFile out;
  ASSERT_TRUE(out.Open(file).IsSuccess()) << out.GetLastError();
  ASSERT_EQ(std::fwrite("longer", 1, 6, out.GetStream()), 6u);
  ASSERT_TRUE(out.Commit().IsSuccess()) << out.GetLastError();
  std::string back;
  ASSERT_TRUE(ReadWholeFile(file, back));
  EXPECT_EQ(back, "longer");

  {
    ZUNOTemporaryFile t(file + ".U3D", "tests/ZUNOBase/LongPathTest", __LINE__);
    ASSERT_TRUE(t.HasFile()) << t.GetCreationError();
    EXPECT_EQ(t.GetPath().GetParent(), deep);
    ASSERT_NE(t.Open(nullptr), nullptr);
    EXPECT_TRUE(t.Close().IsSuccess());
  }
  EXPECT_TRUE(file.RemoveFile().IsSuccess());
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) RemoveFolder(*level);
  EXPECT_FALSE(levels.front().Exists());
}

TEST(ZUNOLongPathTest, LongestNamesStillGetCompanions) {
  TestFolder folder;
  // 250 bytes: the staging and temporary names must shorten the copy they
  // make of it to stay within the 255-byte limit.
  const std::string longName = std::string(123, 'x') + "\xC3\xA8" + std::string(119, 'y') + ".pdf";
  ASSERT_EQ(longName.size(), 248u);
  const ZUNOFilePath target = folder.File(longName);
  ZUNOOutputFile out;
  ASSERT_TRUE(out.Open(target).IsSuccess()) << out.GetLastError();
  ASSERT_EQ(std::fwrite("x", 1, 1, out.GetStream()), 1u);
  ASSERT_TRUE(out.Commit().IsSuccess()) << out.GetLastError();
  EXPECT_TRUE(target.IsRegularFile());

  ZUNOTemporaryFile t(target + ".U3D", "tests/ZUNOBase/LongPathTest", __LINE__);
  ASSERT_TRUE(t.HasFile()) << t.GetCreationError();
  EXPECT_EQ(t.GetPath().GetParent(), folder.Path());
  EXPECT_EQ(t.GetPath().GetLastExtension().ToUTF8(), "U3D");
}
