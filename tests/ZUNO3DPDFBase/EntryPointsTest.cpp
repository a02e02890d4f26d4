/*
 * Exercises the free functions through which a host creates readers and writers, and the memory
 * they account for. The reader depends on the environment variable ZUNO_READ_3DPDF while the
 * writer ignores it, so tests that set the variable unset it again at the end to keep later tests
 * independent. A document that was made belongs to the caller, who deletes it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "ZUNO3DPDFBase.h"
#include "ZUNO3DPDFDocument.h"
#include "ZUNOMemoryManager.h"

using namespace testing3dpdf;

namespace {

// A marker that is compared but never dereferenced. It tells a pointer left alone from one set to
// null.
ZUNODocument* const kUntouched = reinterpret_cast<ZUNODocument*>(0x1234);

TEST(EntryPoints, ReaderOnlyWhenTheVariableIsOne) {
  struct Case {
    const char* value;  // null: unset
    int32_t result;
    bool made;
  };
  // Only the exact text "1" enables the reader; "2" and "one" count as off, the same as an unset
  // variable.
  const Case cases[] = {
      {nullptr, ZUNO_NO_DOCUMENT, false}, {"0", ZUNO_NO_DOCUMENT, false}, {"2", ZUNO_NO_DOCUMENT, false},
      {"one", ZUNO_NO_DOCUMENT, false},   {"1", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    if (c.value) {
      SetEnvironment("ZUNO_READ_3DPDF", c.value);
    } else {
      UnsetEnvironment("ZUNO_READ_3DPDF");
    }
    ZUNODocument* document = kUntouched;
    EXPECT_EQ(ZUNO3DPDFReaderCreateDocument(&document), c.result) << (c.value ? c.value : "unset");
    if (c.made) {
      ASSERT_NE(document, nullptr);
      ASSERT_NE(document, kUntouched);
      ZUNOString type;
      document->GetType(type);
      EXPECT_EQ(type.ToUTF8(), "3DPDF");
      delete document;
    } else {
      EXPECT_EQ(document, kUntouched) << "the caller's pointer must stay as it was";
    }
  }
  UnsetEnvironment("ZUNO_READ_3DPDF");
}

TEST(EntryPoints, WriterWhateverTheVariable) {
  for (const char* value : {"0", "1", "7"}) {
    SetEnvironment("ZUNO_READ_3DPDF", value);
    ZUNODocument* document = nullptr;
    EXPECT_EQ(ZUNO3DPDFWriterCreateDocument(&document), 0);
    ASSERT_NE(document, nullptr);
    delete document;
  }
  UnsetEnvironment("ZUNO_READ_3DPDF");
}

TEST(EntryPoints, OutOfMemoryGivesNoDocumentAndANullPointer) {
  // Without this the reader would refuse because of the variable and return the same code, and the
  // allocation failure would go untested.
  SetEnvironment("ZUNO_READ_3DPDF", "1");
  for (auto factory : {&ZUNO3DPDFReaderCreateDocument, &ZUNO3DPDFWriterCreateDocument}) {
    ZUNODocument* document = kUntouched;
    // Makes the first allocation fail. Unlike a refusal by the variable, this path sets the
    // caller's pointer to null.
    ZUNOScopedAllocationFailure failure(1);
    EXPECT_EQ(factory(&document), ZUNO_NO_DOCUMENT);
    EXPECT_TRUE(failure.Delivered());
    EXPECT_EQ(document, nullptr);
  }
  UnsetEnvironment("ZUNO_READ_3DPDF");
}

TEST(EntryPoints, LoaderUnloaderAndMarkerChangeNothing) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ZUNO3DPDFLoader(), 0);
    EXPECT_EQ(ZUNO3DPDFUnloader(), 0);
    EXPECT_EQ(VALTERRA_QOLM_INTERNAL_ZUNO3DPDFBase(), 1);
  }
}

TEST(EntryPoints, DocumentMemoryGoesBackWhenTheDocumentGoes) {
  RecordingComponent();
  // Taken after the component is set up, so that whatever the setup allocates is not charged to
  // the document.
  const size_t bytes = ZUNOMemoryManager::GetBytesOutstanding();
  const size_t blocks = ZUNOMemoryManager::GetBlocksOutstanding();
  {
    ScratchFolder folder;
    std::unique_ptr<ZUNO3DPDFDocument> document(MakeImportedWriter(folder.File("m.pdf")));
    ASSERT_TRUE(document);
    // Proves that the document does use the memory manager; otherwise the equal counts at the end
    // would say nothing.
    EXPECT_GT(ZUNOMemoryManager::GetBlocksOutstanding(), blocks);
  }
  EXPECT_EQ(ZUNOMemoryManager::GetBytesOutstanding(), bytes);
  EXPECT_EQ(ZUNOMemoryManager::GetBlocksOutstanding(), blocks);
}

}  // namespace
