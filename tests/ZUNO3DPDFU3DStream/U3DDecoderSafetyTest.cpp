/*
 * Feeds the decoder cut, randomly damaged and hand-made files and checks that it gives a usable
 * scene or fails with a reason. DecodeBytes runs one decoding into an Outcome, and ExpectSound
 * holds the rule for both results, for tests where either may be right. The hand-made files start
 * from CubeBody, may gain nodes through AppendNode, and get their header from File last, because
 * it states the total size. Tests that read fixtures skip themselves when a file is missing.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "U3DBitWriter.h"
#include "U3DBlockFraming.h"
#include "U3DBlockTypes.h"
#include "U3DCodec.h"
#include "U3DNodeBlocks.h"
#include "U3DTestScenes.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Outcome {
  bool ok;
  std::string error;
  ZUNOScene scene;
  std::vector<std::string> warnings;
};

Outcome DecodeBytes(const Bytes& bytes) {
  Outcome o;
  o.ok = U3DDecodeScene(bytes.data(), bytes.size(), o.scene, o.warnings, o.error);
  return o;
}

// What every input must give: a scene with triangles, or a failure that says
// why and leaves nothing behind.
void ExpectSound(const Outcome& o, const std::string& what) {
  if (o.ok) {
    size_t triangles = 0;
    // Triangles are counted through the nodes, so a mesh that no node uses does not count, and one
    // used twice counts twice.
    for (const ZUNOSceneNode& node : o.scene.nodes) {
      for (uint32_t m : node.meshes) {
        // Fatal, because the next line indexes with m. It leaves this helper only; the calling
        // test goes on.
        ASSERT_LT(m, o.scene.meshes.size()) << what;
        triangles += o.scene.meshes[m].TriangleCount();
      }
    }
    EXPECT_GT(triangles, 0u) << what;
    for (const ZUNOSceneMesh& mesh : o.scene.meshes) {
      for (uint32_t i : mesh.indices) ASSERT_LT(i, mesh.PositionCount()) << what;
    }
  } else {
    EXPECT_FALSE(o.error.empty()) << what;
    // A failure must not hand over a half-built scene, even if some blocks had been read before
    // the fault.
    EXPECT_TRUE(o.scene.nodes.empty() && o.scene.meshes.empty()) << what;
  }
}

TEST(U3DDecoderSafetyTest, EveryCutOfAFileFailsCleanly) {
  for (const char* name : {"cube.u3d", "scene.u3d", "cube_progressive.u3d"}) {
    const Bytes bytes = ReadBytes(U3DFixturePath(name));
    // The skip ends the whole test, so fixtures later in the list are not tried either.
    if (bytes.empty()) GTEST_SKIP() << "fixture " << name << " not found";
    for (size_t size = 0; size < bytes.size(); ++size) {
      const Outcome o = DecodeBytes(Bytes(bytes.begin(), bytes.begin() + size));
      ExpectSound(o, std::string(name) + " cut at " + std::to_string(size));
      // Only the last block's zero padding may go missing.
      if (size + 3 < bytes.size()) {
        // For a file of 100 bytes, cuts at 0 to 96 must fail, while 97 to 99 may still decode.
        EXPECT_FALSE(o.ok) << name << " cut at " << size;
      }
    }
  }
}

TEST(U3DDecoderSafetyTest, FlippedBytesNeverCrash) {
  for (const char* name : {"scene.u3d", "dice.u3d", "scene_progressive.u3d"}) {
    const Bytes bytes = ReadBytes(U3DFixturePath(name));
    if (bytes.empty()) GTEST_SKIP() << "fixture " << name << " not found";
    // A fixed seed, set anew for each fixture, makes a failing round repeat on the next run. The
    // generator's sequence is fixed by the C++ standard.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
      Bytes damaged = bytes;
      const int flips = 1 + int(rng() % 4);
      // The XOR value is 1 to 255, never 0, so each flip changes its byte. Two flips may still hit
      // the same place.
      for (int f = 0; f < flips; ++f) damaged[rng() % damaged.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
      // Either result is accepted, as a flip may land where it does no harm to the decoding.
      ExpectSound(DecodeBytes(damaged), std::string(name) + " round " + std::to_string(round));
    }
  }
}

TEST(U3DDecoderSafetyTest, InputsThatAreNotU3D) {
  // The 12 zero bytes are exactly one block header with type and sizes of zero; the 0xFF bytes
  // claim the largest sizes a block header can state.
  const Bytes cases[] = {{}, {'%', 'P', 'D', 'F'}, Bytes(12, 0), Bytes(100, 0xFF)};
  for (const Bytes& bytes : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    const Outcome o = DecodeBytes(bytes);
    EXPECT_FALSE(o.ok);
    EXPECT_FALSE(o.error.empty());
  }
}

// --- hand-made files -------------------------------------------------------

Bytes File(const Bytes& body) {
  u3d::U3DBitWriter header;
  header.WriteU32(0x100);
  header.WriteU32(0);
  header.WriteU32(36);
  // The header's data is 4 + 4 + 4 + 8 + 4 = 24 bytes, and with the 12 bytes of framing the block
  // takes 36. The fields above would no longer agree if a word were added.
  header.WriteU64(36 + body.size());
  header.WriteU32(106);
  Bytes file;
  u3d::U3DAppendBlock(file, u3d::kBlockFileHeader, header.Finish());
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// The blocks of the reference cube after its header.
Bytes CubeBody() {
  Bytes cube;
  std::string error;
  EXPECT_TRUE(U3DEncodeScene(MakeReferenceCube(), U3DEncodeOptions(), cube, error));
  // Drops the encoder's header block, 36 bytes long like the one File writes. A longer header
  // would leave the body starting in the middle of a block.
  return Bytes(cube.begin() + 36, cube.end());
}

// Appends a bare node block, outside any modifier chain. Each entry in parents becomes a link of
// its own, so a repeated name gives repeated links; an empty name stands for the top, and an empty
// list leaves the node with no link.
void AppendNode(Bytes& body, uint32_t type, const std::string& name, const std::vector<std::string>& parents,
                const std::string& resource) {
  u3d::U3DNodeBlock node;
  node.type = type;
  node.name = name;
  for (const std::string& parent : parents) {
    u3d::U3DParentLink link;
    link.name = parent;
    link.transform[12] = 1;
    node.parents.push_back(link);
  }
  node.resourceName = resource;
  Bytes data;
  ASSERT_TRUE(u3d::U3DWriteNodeBlock(node, data));
  u3d::U3DAppendBlock(body, type, data);
}

TEST(U3DDecoderSafetyTest, ParentCyclesAreRejected) {
  Bytes body = CubeBody();
  // A names B before B appears in the file, so the cycle shows only once both nodes are known. The
  // cube itself is intact, yet the whole file must be refused.
  AppendNode(body, u3d::kBlockGroupNode, "A", {"B"}, "");
  AppendNode(body, u3d::kBlockGroupNode, "B", {"A"}, "");
  const Outcome o = DecodeBytes(File(body));
  EXPECT_FALSE(o.ok);
  EXPECT_NE(o.error.find("ancestor"), std::string::npos) << o.error;
}

TEST(U3DDecoderSafetyTest, DeepHierarchiesAreBoundedNotOverflowed) {
  for (size_t depth : {size_t(5000), size_t(100002)}) {
    // Children before their parents: resolving the first node walks the
    // whole chain up to the root.
    Bytes body = CubeBody();
    // Counts down and stops above 0, so i - 1 cannot wrap. N0 follows separately because its
    // parent is the top.
    for (size_t i = depth - 1; i > 0; --i) {
      AppendNode(body, u3d::kBlockModelNode, "N" + std::to_string(i), {"N" + std::to_string(i - 1)}, "CubeMesh");
    }
    AppendNode(body, u3d::kBlockModelNode, "N0", {""}, "CubeMesh");
    const Outcome o = DecodeBytes(File(body));
    ExpectSound(o, "depth " + std::to_string(depth));
    // 5000 levels must decode and 100002 must be refused; the exact limit between them is left
    // open.
    EXPECT_EQ(o.ok, depth == 5000) << depth << ": " << o.error;
  }
}

TEST(U3DDecoderSafetyTest, InstancesOfLongNamesStayWithinBounds) {
  // Each level doubles the instances: 2^13 copies of a 60,000-byte name.
  Bytes body = CubeBody();
  // Two links to the top make 2 instances of L0, and each level doubles that: L1 has 4, L12 has
  // 8192. One name per instance of the model node would come to 8192 * 60,000 = 491,520,000 bytes,
  // from a file that holds the name once.
  AppendNode(body, u3d::kBlockGroupNode, "L0", {"", ""}, "");
  for (int level = 1; level <= 12; ++level) {
    const std::string below = "L" + std::to_string(level - 1);
    AppendNode(body, u3d::kBlockGroupNode, "L" + std::to_string(level), {below, below}, "");
  }
  AppendNode(body, u3d::kBlockModelNode, std::string(60000, 'n'), {"L12"}, "CubeMesh");
  const Outcome o = DecodeBytes(File(body));
  EXPECT_FALSE(o.ok);
  EXPECT_NE(o.error.find("instances"), std::string::npos) << o.error;
}

TEST(U3DDecoderSafetyTest, InstancesMultiplyAndZeroParentsGoToTheTop) {
  Bytes body = CubeBody();
  AppendNode(body, u3d::kBlockGroupNode, "G", {"", ""}, "");
  AppendNode(body, u3d::kBlockModelNode, "Twice", {"G", "G"}, "CubeMesh");  // 2 x 2 instances
  AppendNode(body, u3d::kBlockModelNode, "Orphan", {}, "CubeMesh");
  const Outcome o = DecodeBytes(File(body));
  ASSERT_TRUE(o.ok) << o.error;
  size_t twice = 0, orphans = 0;
  // Instances come out as separate nodes that share a name, so they are counted by name.
  for (const ZUNOSceneNode& node : o.scene.nodes) {
    twice += node.name == "Twice" ? 1 : 0;
    if (node.name == "Orphan") {
      ++orphans;
      // -1 marks a node at the top of the scene.
      EXPECT_EQ(node.parent, -1);
    }
  }
  EXPECT_EQ(twice, 4u);
  EXPECT_EQ(orphans, 1u);
  EXPECT_FALSE(o.warnings.empty());
}

TEST(U3DDecoderSafetyTest, HugeCountsAreRefusedBeforeAllocating) {
  // A base mesh that claims 2^31 faces over 8 positions in a few bytes.
  Bytes cube = CubeBody();
  Bytes body(cube.begin(), cube.end());
  // Patch the declaration's and the base mesh's face counts (first U32 after
  // name and chain index) to a huge value.
  const std::string mesh = "CubeMesh";
  size_t patched = 0;
  for (size_t at = 0; at + mesh.size() + 10 < body.size(); ++at) {
    // Matches the name as it is stored: a two-byte little-endian length, 8 and 0, then the
    // letters.
    if (body[at] == mesh.size() && body[at + 1] == 0 && std::equal(mesh.begin(), mesh.end(), body.begin() + at + 2)) {
      const size_t after = at + 2 + mesh.size();
      // declaration: chain index, attributes, faces; base mesh: chain index, faces
      const uint32_t blockType = body[at - 12] | (body[at - 11] << 8) | (body[at - 10] << 16) |
                                 (uint32_t(body[at - 9]) << 24);
      // Where the name opens a block's data, the type stands 12 bytes before it, at the start of
      // the block header. The name also occurs elsewhere, such as in the chain and as a node's
      // resource; those places leave faceField at 0 and are passed over.
      size_t faceField = 0;
      if (blockType == u3d::kBlockMeshDeclaration) faceField = after + 8;
      if (blockType == u3d::kBlockBaseMesh) faceField = after + 4;
      if (faceField == 0) continue;
      // The highest byte of the little-endian count: 12 faces, 0x0000000C, become 0x7F00000C, or
      // 2,130,706,444.
      body[faceField + 3] = 0x7F;
      ++patched;
    }
  }
  // Both the declaration and the base mesh must be hit, or the file would be refused for another
  // reason than its size.
  ASSERT_EQ(patched, 2u);
  const Outcome o = DecodeBytes(File(body));
  EXPECT_FALSE(o.ok);
  EXPECT_NE(o.error.find("faces"), std::string::npos) << o.error;
}

TEST(U3DDecoderSafetyTest, AMeshWithoutItsGeometryBlocksIsAnError) {
  const Bytes bytes = ReadBytes(U3DFixturePath("cube_progressive.u3d"));
  if (bytes.empty()) GTEST_SKIP() << "fixture cube_progressive.u3d not found";
  // Keep every block but the progressive ones.
  Bytes kept;
  u3d::U3DBlockCursor cursor(bytes.data(), bytes.size());
  u3d::U3DBlockView block;
  std::string error;
  while (cursor.Next(block, error)) {
    if (block.type == u3d::kBlockProgressiveMesh) continue;
    // Spans the 12-byte block header, the data and its padding, but no metadata. The min below
    // covers a last block whose padding is absent from the file.
    const size_t end = block.offset + 12 + block.dataSize + u3d::Pad4(block.dataSize);
    kept.insert(kept.end(), bytes.begin() + long(block.offset), bytes.begin() + long(std::min(end, bytes.size())));
  }
  // The mesh is still declared and still used by a node, but its geometry never comes; that has to
  // be an error, not an empty mesh.
  const Outcome o = DecodeBytes(kept);
  EXPECT_FALSE(o.ok);
  EXPECT_NE(o.error.find("cut short or damaged"), std::string::npos) << o.error;
}

}  // namespace
