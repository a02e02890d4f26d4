// What other modules know of the written files (ZUNO3DPDFFileLayout.h) must
// be what the writer writes.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "ZUNO3DPDFFileLayout.h"

using namespace testing3dpdf;
namespace layout = zuno3dpdf_layout;

namespace {

// The pointer borrows the string's storage, so the string must outlive its use.
const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

// A start that was cut off still counts as the writer's own as long as what is there matches and
// is long enough: 9 bytes are enough, 8 are not. A longer start is compared further, into the
// first object.
TEST(FileLayout, RecognisesTheWritersOwnFilesOnly) {
  const std::string own = std::string("%PDF-1.7\r%\xE2\xE3\xCF\xD3\r\n1 0 obj\r\n<</Type /3D /Length 1234 /AN");
  const std::string other = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<</Type /Catalog>>";
  std::string flipped = own;
  // The header takes 16 bytes and "1 0 " four more, so index 20 is the "o" of "obj". Everything
  // before it still matches, which shows that the comparison goes on past the header.
  flipped[20] = '2';
  struct Case {
    const char* name;
    std::string head;
    bool own;
  };
  const Case cases[] = {
      {"the writer's start", own, true},
      {"cut inside object 1's first line", own.substr(0, layout::kSignatureSize - 1), true},
      {"cut after the header", own.substr(0, layout::kHeaderSize), true},
      {"cut inside the header line", own.substr(0, 9), true},
      {"too short to tell", own.substr(0, 8), false},
      {"empty", std::string(), false},
      {"another writer", other, false},
      {"another first object", flipped, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(layout::IsOwnFile(Bytes(c.head), c.head.size()), c.own);
  }
  // A null pointer is refused even when the length claims that there are bytes.
  EXPECT_FALSE(layout::IsOwnFile(nullptr, 100));
}

TEST(FileLayout, WrittenFilesHaveTheObjectsAnUpdateWorksWith) {
  ScratchFolder folder;
  const std::string path = folder.File("model.pdf");
  ASSERT_EQ(SaveModel(path, SampleModel(5000)), 0u);
  const std::string file = ReadFile(path);
  EXPECT_TRUE(layout::IsOwnFile(Bytes(file), file.size()));
  const PdfFacts facts = ParsePdf(file);
  ASSERT_TRUE(facts.parsed) << facts.problem;
  // The vector is indexed by object number and has a place for number 0 too, so its size equals
  // the /Size entry checked in the trailer below.
  ASSERT_EQ(facts.offsets.size(), static_cast<size_t>(layout::kObjectCount));
  EXPECT_EQ(file.compare(facts.startxref, layout::kTableStartSize, layout::kTableStart), 0);
  for (int object : {layout::kAnnotationObject, layout::kDefaultViewObject, layout::kBackgroundObject,
                     layout::kProjectionObject}) {
    SCOPED_TRACE(object);
    // These four objects must open with a single carriage return before the dictionary, at the
    // exact offset listed in the table.
    const std::string start = std::to_string(object) + " 0 obj\r<<";
    EXPECT_EQ(file.compare(facts.offsets[object], start.size(), start), 0);
  }
  EXPECT_NE(ObjectText(file, facts, layout::kAnnotationObject).find("/Subtype /3D"), std::string::npos);
  EXPECT_NE(ObjectText(file, facts, layout::kDefaultViewObject).find("/Type /3DView"), std::string::npos);
  EXPECT_NE(ObjectText(file, facts, layout::kBackgroundObject).find("/C["), std::string::npos);
  // Searched from the end, because the compressed model further up could contain the same letters
  // by chance.
  const std::string trailer = file.substr(file.rfind("trailer"));
  EXPECT_NE(trailer.find(std::string("/ID[") + layout::kFileID + "]"), std::string::npos);
  EXPECT_NE(trailer.find("/Size " + std::to_string(layout::kObjectCount)), std::string::npos);
  EXPECT_EQ(file.substr(file.size() - 7), layout::kFileEnd);
}
