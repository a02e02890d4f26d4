#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "U3DBitReader.h"
#include "U3DProgressiveDecoder.h"
#include "U3DProgressiveEncoder.h"
#include "U3DTestMeshes.h"

namespace {

struct Encoded {
  u3d::U3DProgressiveEncoding encoding;
};

std::vector<std::vector<uint8_t>> BlockBytes(const u3d::U3DProgressiveEncoding& encoding);

Encoded EncodeSmallSphere() {
  const u3dtest::TestMesh mesh = u3dtest::MakeSphere(12, 16, 1.0f);
  u3d::U3DProgressiveEncodeOptions options;
  options.positionBits = 16;
  options.updatesPerBlock = 64;
  Encoded out;
  std::string error;
  EXPECT_TRUE(u3d::U3DEncodeProgressiveMesh(mesh.declaration, mesh.mesh, options, &out.encoding, error)) << error;
  return out;
}

// Decodes `blocks` in turn; false with the first error.
bool DecodeBlocks(const u3d::U3DMeshDeclaration& declaration,
                  const std::vector<std::vector<uint8_t>>& blocks, std::string* error,
                  u3d::U3DMeshUnderConstruction* mesh) {
  for (const std::vector<uint8_t>& data : blocks) {
    u3d::U3DBitReader reader(data.data(), data.size());
    reader.ReadString();
    if (!u3d::U3DDecodeProgressiveContinuation(declaration, *mesh, reader, *error)) return false;
  }
  return true;
}

std::vector<std::vector<uint8_t>> BlockBytes(const u3d::U3DProgressiveEncoding& encoding) {
  std::vector<std::vector<uint8_t>> blocks;
  for (const auto& block : encoding.blocks) blocks.push_back(block.data);
  return blocks;
}

TEST(ProgressiveContinuationTest, ABaseMeshContinuesLikeTheBlocksThatBuiltIt) {
  // A partial base mesh is the mesh some blocks built, written out whole:
  // the decoder must carry on from it exactly as from its own state.
  const u3dtest::TestMesh source = u3dtest::MakeAwkwardGrid(12);
  u3d::U3DProgressiveEncodeOptions options;
  options.positionBits = 14;
  options.updatesPerBlock = 40;
  Encoded e;
  std::string error;
  ASSERT_TRUE(u3d::U3DEncodeProgressiveMesh(source.declaration, source.mesh, options, &e.encoding, error)) << error;
  const std::vector<std::vector<uint8_t>> blocks = BlockBytes(e.encoding);
  ASSERT_GE(blocks.size(), 3u);
  u3d::U3DMeshUnderConstruction carried;
  ASSERT_TRUE(DecodeBlocks(e.encoding.declaration, blocks, &error, &carried)) << error;
  // The mesh after two blocks, complete as far as a declaration ending there
  // is concerned (so that its normal values are worked out).
  u3d::U3DMeshDeclaration partial = e.encoding.declaration;
  partial.finalMaximumResolution = e.encoding.blocks[1].end;
  u3d::U3DMeshUnderConstruction based;
  ASSERT_TRUE(DecodeBlocks(partial, {blocks[0], blocks[1]}, &error, &based)) << error;
  based.progressive.reset();  // as a base mesh block leaves it
  based.hasBaseMesh = true;
  const std::vector<std::vector<uint8_t>> rest(blocks.begin() + 2, blocks.end());
  ASSERT_TRUE(DecodeBlocks(e.encoding.declaration, rest, &error, &based)) << error;
  EXPECT_EQ(based.positions, carried.positions);
  EXPECT_EQ(based.facePositions, carried.facePositions);
  EXPECT_EQ(based.faceNormals, carried.faceNormals);
  ASSERT_EQ(based.normals.size(), carried.normals.size());
  for (uint32_t n : carried.faceNormals) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(based.normals[3 * n + c], carried.normals[3 * n + c]) << "normal " << n;
  }
  EXPECT_EQ(based.faceDiffuse, carried.faceDiffuse);
  EXPECT_EQ(based.diffuse, carried.diffuse);
  EXPECT_EQ(based.faceTexCoords, carried.faceTexCoords);
  EXPECT_EQ(based.ResolutionNow(), e.encoding.declaration.finalMaximumResolution);
}

TEST(ProgressiveDamageTest, BlocksOutOfOrderOrBeyondTheDeclarationFail) {
  const Encoded e = EncodeSmallSphere();
  ASSERT_GE(e.encoding.blocks.size(), 3u);
  struct Case {
    const char* what;
    std::vector<size_t> order;
    const char* message;
  };
  const Case cases[] = {
      {"second block first", {1, 0}, "starts at resolution"},
      {"a block twice", {0, 0}, "starts at resolution"},
      {"a block skipped", {0, 2}, "starts at resolution"},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<uint8_t>> blocks;
    for (size_t i : c.order) blocks.push_back(e.encoding.blocks[i].data);
    u3d::U3DMeshUnderConstruction mesh;
    std::string error;
    EXPECT_FALSE(DecodeBlocks(e.encoding.declaration, blocks, &error, &mesh)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find("Sphere"), std::string::npos) << error;
  }
}

TEST(ProgressiveDamageTest, DeclarationLimitsAreEnforced) {
  const Encoded e = EncodeSmallSphere();
  struct Case {
    const char* what;
    void (*spoil)(u3d::U3DMeshDeclaration*);
  };
  const Case cases[] = {
      {"fewer faces declared", [](u3d::U3DMeshDeclaration* d) { d->faceCount = 10; }},
      {"fewer positions declared", [](u3d::U3DMeshDeclaration* d) { d->finalMaximumResolution = 50; }},
      {"no shading", [](u3d::U3DMeshDeclaration* d) { d->shadings.clear(); }},
  };
  for (const Case& c : cases) {
    u3d::U3DMeshDeclaration declaration = e.encoding.declaration;
    c.spoil(&declaration);
    u3d::U3DMeshUnderConstruction mesh;
    std::string error;
    EXPECT_FALSE(DecodeBlocks(declaration, BlockBytes(e.encoding), &error, &mesh)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(ProgressiveDamageTest, TruncatedBlocksFailOrLoseNothing) {
  const Encoded e = EncodeSmallSphere();
  const std::vector<uint8_t>& whole = e.encoding.blocks[0].data;
  u3d::U3DMeshUnderConstruction complete;
  std::string error;
  ASSERT_TRUE(DecodeBlocks(e.encoding.declaration, {whole}, &error, &complete)) << error;
  // Cutting into the data must be noticed; only bytes of the coder's final
  // flush that no value needs may go.
  for (size_t keep = 0; keep < whole.size(); ++keep) {
    std::vector<std::vector<uint8_t>> blocks = {std::vector<uint8_t>(whole.begin(), whole.begin() + keep)};
    u3d::U3DMeshUnderConstruction mesh;
    error.clear();
    if (!DecodeBlocks(e.encoding.declaration, blocks, &error, &mesh)) {
      EXPECT_NE(error.find("Sphere"), std::string::npos) << "kept " << keep << ": " << error;
      continue;
    }
    EXPECT_GE(keep + 4, whole.size()) << "a cut at " << keep << " went unnoticed";
    EXPECT_EQ(mesh.positions, complete.positions) << "kept " << keep;
    EXPECT_EQ(mesh.facePositions, complete.facePositions) << "kept " << keep;
  }
}

TEST(ProgressiveDamageTest, FlippedBitsNeverCrashAndAlwaysExplainFailure) {
  // Most flips decode into other valid-looking values (the coder has no
  // check of its own); the point is bounded, safe behaviour either way.
  const Encoded e = EncodeSmallSphere();
  const std::vector<std::vector<uint8_t>> original = BlockBytes(e.encoding);
  int failures = 0;
  for (size_t bit = 0; bit < original[1].size() * 8; bit += 7) {
    std::vector<std::vector<uint8_t>> blocks = original;
    blocks[1][bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    u3d::U3DMeshUnderConstruction mesh;
    std::string error;
    if (!DecodeBlocks(e.encoding.declaration, blocks, &error, &mesh)) {
      ++failures;
      EXPECT_FALSE(error.empty());
    } else {
      for (uint32_t p : mesh.facePositions) ASSERT_LT(p, mesh.ResolutionNow());
      for (uint32_t n : mesh.faceNormals) ASSERT_LT(n, mesh.normals.size() / 3);
    }
  }
  EXPECT_GT(failures, 0);
}

}  // namespace
