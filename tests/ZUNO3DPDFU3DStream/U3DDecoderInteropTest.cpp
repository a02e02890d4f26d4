/*
 * Rearranges the blocks of an encoded reference cube into files laid out differently and checks
 * what the decoder makes of them. CubeBlocks encodes the cube and splits the file into blocks; a
 * test then replaces, inserts or shortens blocks by index, with Chain, Shading and ModelNode
 * building new ones. DecodeBlocks joins the list into bytes again and returns the scene with its
 * warnings and error, so a test can tell damage that was warned about from content noted in
 * scene.leftOut. The indices follow the encoder's block order, so a change to that order breaks
 * these tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "U3DBitWriter.h"
#include "U3DBlockFraming.h"
#include "U3DBlockTypes.h"
#include "U3DCodec.h"
#include "U3DModifierChainBlock.h"
#include "U3DNodeBlocks.h"
#include "U3DShadingModifierBlock.h"
#include "U3DTestScenes.h"

// Files laid out as other writers lay them out, made by hand from the
// reference cube's blocks.
namespace {

using Bytes = std::vector<uint8_t>;

struct Block {
  uint32_t type;
  Bytes data;
  Bytes metadata;
};

std::vector<Block> CubeBlocks() {
  Bytes file;
  std::string error;
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so needs a
  // void function.
  EXPECT_TRUE(U3DEncodeScene(MakeReferenceCube(), U3DEncodeOptions(), file, error));
  std::vector<Block> blocks;
  // The views point into file, which dies with this function, so the loop copies each block's
  // data. Metadata is not carried over.
  u3d::U3DBlockCursor cursor(file.data(), file.size());
  u3d::U3DBlockView view;
  while (cursor.Next(view, error)) blocks.push_back({view.type, Bytes(view.data, view.data + view.dataSize), {}});
  return blocks;
}

void Append(Bytes& out, const Block& block) {
  // Three little-endian words head a block: type, data size, metadata size. The sizes leave out
  // the padding, so 3 data bytes are stated as 3 and take 4 in the file.
  for (uint32_t v : {block.type, uint32_t(block.data.size()), uint32_t(block.metadata.size())}) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  }
  out.insert(out.end(), block.data.begin(), block.data.end());
  out.insert(out.end(), u3d::Pad4(block.data.size()), 0);
  out.insert(out.end(), block.metadata.begin(), block.metadata.end());
  out.insert(out.end(), u3d::Pad4(block.metadata.size()), 0);
}

Bytes Join(const std::vector<Block>& blocks) {
  Bytes out;
  for (const Block& block : blocks) Append(out, block);
  return out;
}

Block Chain(const std::string& name, uint32_t chainType, const std::vector<Block>& nested) {
  Block chain{u3d::kBlockModifierChain, {}, {}};
  EXPECT_TRUE(u3d::U3DWriteModifierChain(name, chainType, uint32_t(nested.size()), Join(nested), chain.data));
  return chain;
}

Block Shading(const std::string& name, const std::string& shader) {
  u3d::U3DShadingModifierBlock modifier;
  modifier.name = name;
  modifier.shaderLists = {{shader}};
  Block block{u3d::kBlockShadingModifier, {}, {}};
  EXPECT_TRUE(u3d::U3DWriteShadingModifier(modifier, block.data));
  return block;
}

Block ModelNode(const std::string& name, const std::string& resource) {
  u3d::U3DNodeBlock node;
  node.type = u3d::kBlockModelNode;
  node.name = name;
  // One default-constructed parent link, so that the node has a parent entry rather than an empty
  // list.
  node.parents.resize(1);
  node.resourceName = resource;
  Block block{u3d::kBlockModelNode, {}, {}};
  EXPECT_TRUE(u3d::U3DWriteNodeBlock(node, block.data));
  return block;
}

struct Decoded {
  bool ok;
  std::string error;
  ZUNOScene scene;
  std::vector<std::string> warnings;
  bool Warned(const std::string& part) const {
    for (const std::string& w : warnings) {
      if (w.find(part) != std::string::npos) return true;
    }
    return false;
  }
  bool LeftOut(const std::string& part) const {
    for (const std::string& note : scene.leftOut) {
      if (note.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

Decoded DecodeBlocks(const std::vector<Block>& blocks) {
  // The file header's own size field is not rewritten here, so a test that adds or shortens blocks
  // decodes with the value the encoder put there.
  const Bytes file = Join(blocks);
  Decoded d;
  d.ok = U3DDecodeScene(file.data(), file.size(), d.scene, d.warnings, d.error);
  return d;
}

// The blocks of the reference cube: 0 header, 1 priority, 2 node chain, 3 mesh
// chain, 4 shader, 5 material, 6 priority, 7 base mesh.
TEST(U3DDecoderInteropTest, ShadingModifierInTheResourceChain) {
  std::vector<Block> blocks = CubeBlocks();
  // The indices below rely on this layout; stopping here keeps them in range.
  ASSERT_EQ(blocks.size(), 8u);
  blocks[2] = Chain("Cube", u3d::kChainNode, {ModelNode("Cube", "CubeMesh")});  // no shading of its own
  Block declaration = CubeBlocks()[3];
  // Re-make the resource chain with the declaration and a shading modifier.
  u3d::U3DModifierChainHeader header;
  std::string error;
  // The view borrows declaration.data, which must stay unchanged until the nested block has been
  // copied into meshDeclaration.
  u3d::U3DBlockView view{declaration.type, declaration.data.data(), uint32_t(declaration.data.size()), nullptr, 0, 0};
  ASSERT_TRUE(u3d::U3DReadModifierChain(view, header, error));
  // Nested blocks are framed like top-level ones, so the same cursor walks them once it starts at
  // nestedOffset.
  u3d::U3DBlockCursor nested(declaration.data.data() + header.nestedOffset,
                             declaration.data.size() - header.nestedOffset);
  u3d::U3DBlockView inner;
  ASSERT_TRUE(nested.Next(inner, error));
  const Block meshDeclaration{inner.type, Bytes(inner.data, inner.data + inner.dataSize), {}};
  blocks[3] = Chain("CubeMesh", u3d::kChainModelResource, {meshDeclaration, Shading("CubeMesh", "CubeShader")});
  const Decoded d = DecodeBlocks(blocks);
  ASSERT_TRUE(d.ok) << d.error;
  // The node chain names no shader now, so finding CubeMaterial shows that the decoder went from
  // the resource chain's modifier to CubeShader and on to its material.
  ASSERT_EQ(d.scene.materials.size(), 1u);
  EXPECT_EQ(d.scene.materials[0].name, "CubeMaterial");
  EXPECT_FALSE(d.Warned("default material"));
}

TEST(U3DDecoderInteropTest, OtherBlocksAreSkippedWithAWordWhereSomethingIsLeftOut) {
  std::vector<Block> blocks = CubeBlocks();
  // These 14 bytes get two bytes of padding in Append. A reader that took the wrong length would
  // lose its place before the mesh chain.
  blocks[2].metadata = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 'k', 1, 0, 'v'};  // one string entry, skipped
  u3d::U3DBitWriter lineSet;
  lineSet.WriteString("Lines");
  for (int i = 0; i < 20; ++i) lineSet.WriteU32(0);
  blocks.insert(blocks.begin() + 4, Chain("Lines", u3d::kChainModelResource,
                                          {{u3d::kBlockLineSetDeclaration, lineSet.Finish(), {}}}));
  // Inserted at the same index as the chain above, so it lands in front of it: LineNode is at 4
  // and the Lines resource it names at 5.
  blocks.insert(blocks.begin() + 4, Chain("LineNode", u3d::kChainNode, {ModelNode("LineNode", "Lines")}));
  // Three data bytes need one byte of padding, and the texture block behind this one is found only
  // if the skip counts it.
  blocks.push_back({0xFFFFFF99u, {1, 2, 3}, {}});
  u3d::U3DBitWriter texture;  // a texture declaration cut short after its name
  texture.WriteString("Wood");
  blocks.push_back({u3d::kBlockTextureDeclaration, texture.Finish(), {}});
  const Decoded d = DecodeBlocks(blocks);
  ASSERT_TRUE(d.ok) << d.error;
  // Content the scene does not hold is noted for conversions; damage is a warning.
  EXPECT_TRUE(d.LeftOut("point or line set"));
  EXPECT_TRUE(d.LeftOut("unknown block type 0xFFFFFF99"));
  EXPECT_FALSE(d.Warned("point or line set"));
  EXPECT_FALSE(d.Warned("unknown block type"));
  EXPECT_TRUE(d.Warned("texture \"Wood\" is damaged or cut short; it is left out"));
  EXPECT_FALSE(d.LeftOut("Wood"));
  // The cube's 6 sides give 2 triangles each; the skipped blocks must neither add to these nor
  // cost any.
  size_t triangles = 0;
  for (const ZUNOSceneMesh& mesh : d.scene.meshes) triangles += mesh.TriangleCount();
  EXPECT_EQ(triangles, 12u);
}

// The no-compression profile: every "compressed" value is a plain value.
TEST(U3DDecoderInteropTest, NoCompressionProfile) {
  std::vector<Block> blocks = CubeBlocks();
  blocks[0].data[4] = u3d::kProfileNoCompression;
  const ZUNOSceneMesh cube = MakeReferenceCube().meshes[0];
  u3d::U3DBitWriter w(true);
  w.WriteString("CubeMesh");
  // Chain index 0, 12 faces, 8 positions and 6 normals, then three counts of zero, for which no
  // data follows.
  for (uint32_t v : {0u, 12u, 8u, 6u, 0u, 0u, 0u}) w.WriteU32(v);
  for (float v : cube.positions) w.WriteF32(v);
  for (float v : cube.normals) w.WriteF32(v);
  // Each face is one leading value and then a position index and a normal index for each of 3
  // corners, 7 values in all.
  for (size_t f = 0; f < 12; ++f) {
    w.WriteCompressedU32(1, 0);
    for (size_t c = 0; c < 3; ++c) {
      w.WriteCompressedU32(0x408, cube.indices[f * 3 + c]);
      w.WriteCompressedU32(0x406, cube.normalIndices[f * 3 + c]);
    }
  }
  blocks[7].data = w.Finish();
  // The name takes 2 + 8 bytes, the seven words 28, the positions 8 * 12 = 96 and the normals 6 *
  // 12 = 72, which makes 206. The 12 faces add 7 words of 4 bytes each, 336, for 542 in total.
  EXPECT_EQ(blocks[7].data.size(), 206u + 12 * 7 * 4);  // plain bytes, no flush
  const Decoded d = DecodeBlocks(blocks);
  ASSERT_TRUE(d.ok) << d.error;
  ASSERT_EQ(d.scene.meshes.size(), 1u);
  EXPECT_EQ(d.scene.meshes[0].indices, cube.indices);
  EXPECT_EQ(d.scene.meshes[0].normalIndices, cube.normalIndices);
}

}  // namespace

namespace {

// A base mesh whose block lost its last bytes (its size field made to match)
// must not decode into different faces.
TEST(U3DDecoderInteropTest, ABaseMeshCutShortIsRefused) {
  std::vector<Block> blocks = CubeBlocks();
  ASSERT_EQ(blocks[7].type, u3d::kBlockBaseMesh);
  // Append takes the size field from data.size(), so the framing stays valid and the loss can be
  // noticed only while the mesh itself is read.
  blocks[7].data.resize(blocks[7].data.size() - 8);  // the extra zero word and the flush
  const Decoded d = DecodeBlocks(blocks);
  EXPECT_FALSE(d.ok);
  EXPECT_NE(d.error.find("cut short"), std::string::npos) << d.error;
}

}  // namespace
