/*
 * Makes import and save fail at many points and checks that the file already at the output path
 * survives unchanged with nothing left beside it. One test fails each allocation in turn, the
 * others limit the size of files the process may write, which imitates a full disk on Linux. Each
 * round uses a fresh folder holding kEarlier, and the injected fault is confined to a small block
 * so that setup and checks run normally.
 */
#include <gtest/gtest.h>

#include <memory>

#if defined(__linux__)
#include <signal.h>
#include <sys/resource.h>
#endif

#include "TestSupport.h"
#include "ZUNO3DPDFDocument.h"
#include "ZUNOMemoryManager.h"

using namespace testing3dpdf;

namespace {

const char kEarlier[] = "an earlier file that a failed save must not touch";

// After a failed save: the earlier file is intact and nothing else is there.
void ExpectUntouched(const ScratchFolder& folder) {
  EXPECT_EQ(ReadFile(folder.File("out.pdf")), kEarlier);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.pdf"});
}

TEST(FailureInjection, EachAllocationOfImportAndSave) {
  const std::vector<uint8_t> model = SampleModel(200000);
  bool finished = false;
  // Round n fails the n-th allocation, and the loop ends with the first round in which the failure
  // is not delivered. If the work took 12 allocations, rounds 1 to 12 would have to fail cleanly
  // and round 13 would have to save a good file. Reaching the bound of 1000 leaves finished false
  // and fails the test.
  for (uint64_t n = 1; n < 1000 && !finished; ++n) {
    SCOPED_TRACE(n);
    TestComponentControl& control = RecordingComponent();
    control.u3d = model;
    ScratchFolder folder;
    WriteFile(folder.File("out.pdf"), kEarlier);
    ZUNO3DPDFDocument document(false, true);
    document.SetFileHandle(ZUNOFileHandle::Create(ZUNOFilePath(folder.File("out.pdf").c_str())));
    // Done before the failure is armed, so that n counts only the allocations of Import and Save.
    ASSERT_EQ(document.PreProcess(), 0u);
    ZUNOResult result;
    bool delivered = false;
    {
      ZUNOScopedAllocationFailure failure(n);
      result = document.Import(nullptr, nullptr);
      if (!result.IsFailure()) result = document.Save();
      // Has to be read while the failure object still exists.
      delivered = failure.Delivered();
    }
    if (!delivered) {
      EXPECT_EQ(result, 0u);
      EXPECT_TRUE(ParsePdf(ReadFile(folder.File("out.pdf"))).inflateOk);
      finished = true;
      break;
    }
    EXPECT_EQ(result, ZUNO_FAILURE);
    ExpectUntouched(folder);
  }
  EXPECT_TRUE(finished);
}

#if defined(__linux__)
// Limits the size of every file this process writes, as a full disk would:
// writes past the limit fail (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // The signal is ignored before the limit is lowered, because by default it would end the
    // process at the first write too far.
    previousHandler_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    // Only the soft limit changes. The hard limit stays, so the destructor can raise the soft one
    // again without privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes first and the handler second, so the signal is never live while the small
    // limit still applies.
    setrlimit(RLIMIT_FSIZE, &previous_);
    signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_;
  void (*previousHandler_)(int);
};
#endif

TEST(FailureInjection, FullDiskAtEveryStep) {
#if !defined(__linux__)
  GTEST_SKIP() << "file size limits are a Linux test aid";
#else
  // Incompressible data, so the stream itself spans many stdio buffers and
  // the disk fills inside a step as well as between steps and at the close.
  const std::vector<uint8_t> model = SampleModel(400000 * 2, 11);
  const std::vector<uint8_t> random(model.begin(), model.begin() + 400000);
  ScratchFolder reference;
  ASSERT_EQ(SaveModel(reference.File("ref.pdf"), random), 0u);
  const std::string good = ReadFile(reference.File("ref.pdf"));
  const PdfFacts facts = ParsePdf(good);
  ASSERT_TRUE(facts.parsed);
  // The reference file supplies the places to stop at, such as the starts of objects and of the
  // cross-reference table. That table is 492 bytes long, so startxref + 492 is its end. The last
  // limit is one byte short of the whole file, so even there Save must fail.
  std::vector<uint32_t> limits = {0, 1, 16, 17, 120, 4096, 200000, facts.offsets[2] - 19, facts.offsets[2],
                                  facts.offsets[9], facts.offsets[11], facts.offsets[19], facts.startxref,
                                  facts.startxref + 492, static_cast<uint32_t>(good.size() - 9),
                                  static_cast<uint32_t>(good.size() - 1)};
  for (uint32_t limit : limits) {
    SCOPED_TRACE(limit);
    TestComponentControl& control = RecordingComponent();
    ScratchFolder folder;
    WriteFile(folder.File("out.pdf"), kEarlier);
    std::unique_ptr<ZUNO3DPDFDocument> document(MakeImportedWriter(folder.File("out.pdf")));
    // The model is in the stream file before the disk fills up.
    WriteFile(control.streamFilePath, std::string(random.begin(), random.end()));
    // The component must not write its file again under the limit, so that it is the PDF that runs
    // out of room.
    control.writeFile = false;
    ZUNOResult result;
    {
      // Covers Save alone; the limit is lifted before the results are read.
      FileSizeLimit full(limit);
      result = document->Save();
    }
    EXPECT_EQ(result, ZUNO_FAILURE);
    ExpectUntouched(folder);
    EXPECT_NE(document->GetLastError().find("out.pdf"), std::string::npos);
  }
#endif
}

TEST(FailureInjection, ComponentThatCannotFinishItsFile) {
#if !defined(__linux__)
  GTEST_SKIP() << "file size limits are a Linux test aid";
#else
  TestComponentControl& control = RecordingComponent();
  control.u3d = SampleModel(100000);
  ScratchFolder folder;
  WriteFile(folder.File("out.pdf"), kEarlier);
  std::unique_ptr<ZUNO3DPDFDocument> document(MakeImportedWriter(folder.File("out.pdf")));
  ZUNOResult result;
  {
    // Here the component itself has to write its 100000 bytes under a limit of 1000, so the
    // failure comes before there is a complete model to embed. The exact code is left open.
    FileSizeLimit full(1000);
    result = document->Save();
  }
  EXPECT_TRUE(result.IsFailure());
  ExpectUntouched(folder);
#endif
}

}  // namespace
