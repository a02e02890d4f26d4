#ifndef ZUNO_U3D_DECODED_FILE_H
#define ZUNO_U3D_DECODED_FILE_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "U3DFileHeaderBlock.h"
#include "U3DMeshDeclaration.h"
#include "U3DNodeBlocks.h"
#include "U3DShaderMaterialBlocks.h"
#include "U3DShadingModifierBlock.h"
#include "U3DTextureImages.h"
#include "ZUNOScene.h"

// The decoder in two steps: collecting what a file's blocks say, by name
// (U3DBlockCollector.cpp), then assembling the scene from it
// (U3DSceneAssembly.cpp).
namespace u3d {

// One CLOD mesh resource: its declaration and the mesh its blocks built.
struct U3DMeshRecord {
  U3DMeshDeclaration declaration;
  U3DMeshUnderConstruction mesh;
  bool progressiveSeen = false;
  // Faces of the base mesh when only its positions were read.
  uint32_t baseFaces = 0;
  std::string error;  // why the mesh cannot be used; empty while it can
};

// Everything the blocks of one file declare. A second block of a name
// replaces the first, as the format's name spaces work.
struct U3DDecodedFile {
  size_t size = 0;  // bytes of the whole file
  U3DFileHeader header;
  std::vector<U3DNodeBlock> nodes;
  std::map<std::string, size_t> nodeByName;
  std::vector<U3DMeshRecord> meshes;
  std::map<std::string, size_t> meshByName;
  std::set<std::string> otherResources;  // point and line sets
  // Keyed by the chain type the modifier sat in (node or model resource) and
  // its name.
  std::map<std::pair<uint32_t, std::string>, U3DShadingModifierBlock> shadingModifiers;
  std::map<std::string, U3DLitTextureShaderBlock> shaders;
  std::map<std::string, U3DMaterialBlock> materials;
  std::map<std::string, U3DTextureRecord> textures;
};

// Warnings (each text once) and the first error of one decoding.
class U3DDiagnostics {
 public:
  explicit U3DDiagnostics(std::vector<std::string>& warnings) : warnings_(warnings) {}
  void Warn(const std::string& message) {
    if (warned_.insert(message).second) warnings_.push_back(message);
  }
  // Keeps the first error; always false, for `return Fail(...)`.
  bool Fail(const std::string& message) {
    if (error_.empty()) error_ = message;
    return false;
  }
  const std::string& Error() const { return error_; }

 private:
  std::vector<std::string>& warnings_;
  std::set<std::string> warned_;
  std::string error_;
};

// How much of the meshes a collection decodes: all of them, or, to measure
// the model, only the positions of base meshes (their faces are counted,
// not decoded). Measuring is also stricter: a file shorter than its header
// says, or a mesh block the decoder refuses, fails the whole file.
enum class U3DCollectDepth { kWholeMeshes, kPositionsOnly };

// Reads every block of data[0, size) into `file`. False (the reason in
// `diagnostics`, naming the block) when the file is not U3D or its block
// framing is broken.
bool U3DCollectBlocks(const uint8_t* data, size_t size, U3DCollectDepth depth, U3DDecodedFile& file,
                      U3DDiagnostics& diagnostics);

// Builds the scene that `file` describes into `out`. False when a shown mesh
// cannot be read, the hierarchy is damaged, or nothing would be shown.
bool U3DAssembleScene(U3DDecodedFile& file, ZUNOScene& out, U3DDiagnostics& diagnostics);

// Only the node instances of that scene, for measuring: each scene node's
// meshes are indices into file.meshes (not scene meshes), and out.meshes
// stays empty. False when a shown mesh is incomplete or the hierarchy is
// damaged; a file that shows no triangles is not a failure here.
bool U3DAssembleInstances(U3DDecodedFile& file, ZUNOScene& out, U3DDiagnostics& diagnostics);

}  // namespace u3d

#endif
