// A measure that keeps its progressive meshes for the decoding that follows
// must change nothing that either call reports: measure, scene, warnings,
// left-out notes and errors come out as they do without it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "U3DBlockFraming.h"
#include "U3DCodec.h"
#include "U3DTestScenes.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Block = std::pair<uint32_t, Bytes>;

constexpr uint32_t kModifierChain = 0xFFFFFF14u;
constexpr uint32_t kBaseMesh = 0xFFFFFF3Bu;
constexpr uint32_t kProgressiveMesh = 0xFFFFFF3Cu;

// Splits off top-level blocks only: blocks nested in a modifier chain stay as bytes inside its
// data. Metadata is dropped, and reading stops where the cursor does.
std::vector<Block> Blocks(const Bytes& file) {
  std::vector<Block> blocks;
  u3d::U3DBlockCursor cursor(file.data(), file.size());
  u3d::U3DBlockView block;
  std::string error;
  while (cursor.Next(block, error)) blocks.emplace_back(block.type, Bytes(block.data, block.data + block.dataSize));
  return blocks;
}

void PutU32(Bytes& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
}

// The blocks as one file (no metadata), the header's file size set to it.
Bytes Join(const std::vector<Block>& blocks) {
  Bytes file;
  for (const Block& block : blocks) {
    PutU32(file, block.first);
    PutU32(file, uint32_t(block.second.size()));
    PutU32(file, 0);
    file.insert(file.end(), block.second.begin(), block.second.end());
    // Each block starts at a multiple of 4, so rounding up the whole file pads just this block: 12
    // + 3 bytes become 16.
    file.resize((file.size() + 3) / 4 * 4, 0);
  }
  // Written last, when the size is known. The field lies 12 bytes into the header's data, behind
  // 12 bytes of framing, so the header must be the first block.
  for (int i = 0; i < 8; ++i) file[12 + 12 + i] = uint8_t(uint64_t(file.size()) >> (8 * i));
  return file;
}

// Looks for the type's little-endian bytes at any offset, without parsing the nested blocks.
// Writing the bound as i + 4 keeps data shorter than 4 bytes from wrapping the unsigned size.
bool Contains(const Bytes& data, uint32_t type) {
  const uint8_t pattern[4] = {uint8_t(type), uint8_t(type >> 8), uint8_t(type >> 16), uint8_t(type >> 24)};
  for (size_t i = 0; i + 4 <= data.size(); ++i) {
    if (std::memcmp(&data[i], pattern, 4) == 0) return true;
  }
  return false;
}

Bytes Compact(const ZUNOScene& scene) {
  U3DEncodeOptions options;
  // This setting is what parts these files from those of ExactBytes: the tests expect a measure to
  // keep meshes from them, and none from an exact file.
  options.progressivePositionBits = 20;
  Bytes out;
  std::string error;
  EXPECT_TRUE(U3DEncodeScene(scene, options, out, error)) << error;
  return out;
}

// The mesh's declaration chain and geometry blocks given a second time: the
// second declaration starts the mesh afresh.
Bytes DeclaredTwice(const Bytes& file) {
  std::vector<Block> blocks = Blocks(file);
  std::vector<Block> again;
  for (const Block& block : blocks) {
    // A chain counts only if a mesh declaration is nested in it, so node chains are not repeated.
    const bool declaration = block.first == kModifierChain && Contains(block.second, 0xFFFFFF31u);
    if (declaration || block.first == kBaseMesh || block.first == kProgressiveMesh) again.push_back(block);
  }
  // The copies go behind the whole first set, in their old order, so each declaration again
  // precedes its geometry. They are gathered in a separate vector because inserting a vector's own
  // range into itself is not allowed.
  blocks.insert(blocks.end(), again.begin(), again.end());
  return Join(blocks);
}

// A progressive block that adds nothing after an exact base mesh at full
// resolution: the measure reads only that mesh's positions.
Bytes EmptyProgressiveBlockAfterAFullBaseMesh(const Bytes& exact) {
  std::vector<Block> blocks = Blocks(exact);
  // Walks a second copy of the list, as appending to blocks inside the loop would invalidate its
  // iterators.
  for (const Block& block : Blocks(exact)) {
    if (block.first != kBaseMesh) continue;
    const Bytes& data = block.second;
    // A two-byte length and the letters: a name of 8 letters takes 10 bytes. The position count
    // then lies at bytes 18 to 21, behind the chain index and the face count.
    const size_t nameBytes = 2 + size_t(data[0] | data[1] << 8);
    uint32_t positions = 0;
    for (int i = 0; i < 4; ++i) positions |= uint32_t(data[nameBytes + 8 + i]) << (8 * i);
    // The same name ties the new block to the mesh of this base mesh.
    Bytes progressive(data.begin(), data.begin() + long(nameBytes));
    PutU32(progressive, 0);          // chain index
    PutU32(progressive, positions);  // start resolution
    // Start and end are equal, so the block covers no resolution steps and needs no data for them.
    PutU32(progressive, positions);  // end resolution
    blocks.emplace_back(kProgressiveMesh, progressive);
  }
  return Join(blocks);
}

struct Outcome {
  bool ok = false;
  std::string error;
  std::vector<std::string> warnings;
};

void ExpectSameOutcome(const Outcome& got, const Outcome& want) {
  EXPECT_EQ(got.ok, want.ok);
  EXPECT_EQ(got.error, want.error);
  EXPECT_EQ(got.warnings, want.warnings);
}

Bytes ExactBytes(const ZUNOScene& scene) {
  Bytes out;
  std::string error;
  EXPECT_TRUE(U3DEncodeScene(scene, U3DEncodeOptions(), out, error)) << error;
  return out;
}

// Compares bits, so 0.0 and -0.0 differ and equal NaN patterns match, which == on floats would not
// give. Empty vectors are settled first, since data() may then be null and memcmp must not be
// given that.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// The same model, bit for bit, and the same notes for its writer.
void ExpectSameScene(const ZUNOScene& got, const ZUNOScene& want) {
  EXPECT_EQ(got.leftOut, want.leftOut);
  // Fatal, because the loop indexes both lists by the count in want.
  ASSERT_EQ(got.meshes.size(), want.meshes.size());
  for (size_t m = 0; m < want.meshes.size(); ++m) {
    EXPECT_TRUE(SameBits(got.meshes[m].positions, want.meshes[m].positions)) << "mesh " << m;
    EXPECT_TRUE(SameBits(got.meshes[m].normals, want.meshes[m].normals)) << "mesh " << m;
  }
  if (!want.meshes.empty()) {
    // Encoding both scenes also compares what else the encoder writes, without listing fields
    // here.
    EXPECT_EQ(ExactBytes(got), ExactBytes(want));
  }
}

// A null keep picks the overload without a holder, which gives the result the keeping one is held
// against.
Outcome Measure(const Bytes& bytes, U3DFileMeasure& measure, U3DKeptMeshesHandle* keep) {
  Outcome outcome;
  outcome.ok = keep ? U3DMeasureFile(bytes.data(), bytes.size(), measure, outcome.warnings, outcome.error, *keep)
                    : U3DMeasureFile(bytes.data(), bytes.size(), measure, outcome.warnings, outcome.error);
  return outcome;
}

Outcome Decode(const Bytes& bytes, ZUNOScene& scene, u3d::U3DKeptMeshes* kept) {
  Outcome outcome;
  outcome.ok = U3DDecodeScene(bytes.data(), bytes.size(), scene, outcome.warnings, outcome.error, kept);
  return outcome;
}

TEST(U3DKeptMeshesTest, AKeepingMeasureAndTheDecodingThatTakesItsMeshesChangeNothing) {
  const Bytes compact = Compact(MakeMultiPartScene());
  Bytes exact;
  std::string error;
  ASSERT_TRUE(U3DEncodeScene(MakeMultiPartScene(), U3DEncodeOptions(), exact, error)) << error;
  struct Case {
    std::string name;
    Bytes bytes;
    bool keeps;  // whether some mesh is kept
  };
  std::vector<Case> cases = {
      {"compact multi-part scene", compact, true},
      {"mesh declared twice", DeclaredTwice(compact), true},
      {"empty progressive block after a full base mesh", EmptyProgressiveBlockAfterAFullBaseMesh(exact), false},
      {"exact scene", exact, false},
  };
  for (const char* fixture : {"cube_progressive.u3d", "scene_progressive.u3d"}) {
    Bytes bytes = ReadBytes(U3DFixturePath(fixture));
    // A missing fixture only shortens the list; the cases built above still run.
    if (!bytes.empty()) cases.push_back({fixture, std::move(bytes), true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    U3DFileMeasure plainMeasure, keptMeasure;
    // A new holder for each case, so nothing kept from one file reaches the decoding of another.
    U3DKeptMeshesHandle kept;
    const Outcome plain = Measure(c.bytes, plainMeasure, nullptr);
    ExpectSameOutcome(Measure(c.bytes, keptMeasure, &kept), plain);
    ASSERT_TRUE(plain.ok) << plain.error;
    // The holder stays null when no mesh was kept, so this also checks that the case takes the
    // path it is meant for.
    EXPECT_EQ(kept != nullptr, c.keeps);
    EXPECT_EQ(keptMeasure.hasBox, plainMeasure.hasBox);
    for (int k = 0; k < 3; ++k) {
      // Exact equality without a tolerance: keeping meshes must not change the box at all.
      EXPECT_EQ(keptMeasure.min[k], plainMeasure.min[k]);
      EXPECT_EQ(keptMeasure.max[k], plainMeasure.max[k]);
    }

    ZUNOScene want, got;
    const Outcome decoded = Decode(c.bytes, want, nullptr);
    // With nothing kept, get() returns null and this is a second plain decoding.
    ExpectSameOutcome(Decode(c.bytes, got, kept.get()), decoded);
    ExpectSameScene(got, want);
  }
}

// The holder serves only the bytes it was made from, and only once.
TEST(U3DKeptMeshesTest, KeptMeshesServeTheirOwnBytesOnce) {
  const Bytes bytes = Compact(MakeMultiPartScene());
  // Equal bytes at another address, so a holder that goes by content and one that goes by address
  // must both lead to the same scene.
  const Bytes copy = bytes;
  U3DFileMeasure measure;
  U3DKeptMeshesHandle kept;
  ASSERT_TRUE(Measure(bytes, measure, &kept).ok);
  ASSERT_NE(kept, nullptr);
  ZUNOScene want;
  const Outcome plain = Decode(bytes, want, nullptr);
  ASSERT_TRUE(plain.ok) << plain.error;
  // Shares its start with bytes but is 8 bytes shorter. Its plain outcome is recorded below,
  // whatever it is, as the result to match.
  const Bytes cut(bytes.begin(), bytes.end() - 8);
  ZUNOScene other;
  const Outcome cutPlain = Decode(cut, other, nullptr);
  // The copy and the cut come first, while the meshes have not yet been asked for by their own
  // bytes. Then bytes is decoded twice, so the second round must come out the same even if the
  // first has emptied the holder.
  for (const Bytes* input : {&copy, &cut, &bytes, &bytes}) {
    ZUNOScene got;
    const Outcome outcome = Decode(*input, got, kept.get());
    // Compares addresses, not contents, to pick the expected outcome for this input.
    ExpectSameOutcome(outcome, input == &cut ? cutPlain : plain);
    if (input != &cut) ExpectSameScene(got, want);
  }
}

}  // namespace
