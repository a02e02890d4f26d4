#ifndef ZUNO_TESTS_U3D_TEST_FILE_WALKER_H
#define ZUNO_TESTS_U3D_TEST_FILE_WALKER_H

// A small U3D file walker for the progressive tests: finds the CLOD mesh
// declarations, base meshes and progressive blocks and runs them through the
// progressive decoder, independently of the scene decoder.

#include <cstdint>
#include <string>
#include <vector>

#include "U3DMeshDeclaration.h"

#include "TestSha256.h"

namespace u3dtest {

struct DecodedMesh {
  u3d::U3DMeshDeclaration declaration;
  u3d::U3DMeshUnderConstruction mesh;
  uint32_t progressiveBlocks = 0;
};

// Decodes every mesh of the file in declaration order. False with `error`
// on the first problem.
bool DecodeMeshes(const std::vector<uint8_t>& file, std::vector<DecodedMesh>* meshes,
                  std::string* error);

// The bytes of a whole file; empty when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);

// Writers for building files in tests: a block with its padding.
void AppendBlock(std::vector<uint8_t>* file, uint32_t type, const std::vector<uint8_t>& data);
// Data of a CLOD declaration block.
std::vector<uint8_t> DeclarationData(const u3d::U3DMeshDeclaration& declaration);

// Model-space triangles, one line per face with the nine coordinates in
// "%.6f", as the fixtures' README states their digests.
std::string TriangleText(const std::vector<DecodedMesh>& meshes);

inline std::string Sha256Hex(const std::string& text) {
  return TestSha256Hex(std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace u3dtest

#endif
