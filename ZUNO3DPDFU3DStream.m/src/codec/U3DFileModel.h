#ifndef ZUNO_U3D_FILE_MODEL_H
#define ZUNO_U3D_FILE_MODEL_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "U3DBaseMeshBlock.h"
#include "U3DFileHeaderBlock.h"
#include "U3DMeshDeclaration.h"
#include "U3DNodeBlocks.h"
#include "U3DProgressiveEncoder.h"
#include "U3DShaderMaterialBlocks.h"
#include "U3DShadingModifierBlock.h"
#include "U3DTextureImages.h"
#include "ZUNOScene.h"

// A U3D file as its blocks describe it, between a scene and the file's
// bytes, both ways. The decoder collects it from the blocks, by name
// (U3DBlockCollector.cpp), then assembles the scene from it
// (U3DSceneAssembly.cpp); the encoder builds it from a scene
// (U3DSceneEncoder.cpp), then writes it (U3DFileModelWriter.cpp).
namespace u3d {

// Blocks of one name space in file order, found by name. A second block of
// a name replaces the first in its place, as the format's name spaces work.
template <typename Block>
class U3DNamedBlocks {
 public:
  Block& Put(const std::string& name, Block block) {
    auto found = index_.find(name);
    if (found != index_.end()) return blocks_[found->second] = std::move(block);
    index_.emplace(name, blocks_.size());
    blocks_.push_back(std::move(block));
    return blocks_.back();
  }
  Block* Find(const std::string& name) {
    auto found = index_.find(name);
    return found == index_.end() ? nullptr : &blocks_[found->second];
  }
  const Block* Find(const std::string& name) const {
    auto found = index_.find(name);
    return found == index_.end() ? nullptr : &blocks_[found->second];
  }
  const std::vector<Block>& All() const { return blocks_; }
  bool Empty() const { return blocks_.empty(); }

 private:
  std::vector<Block> blocks_;
  std::map<std::string, size_t> index_;
};

// One CLOD mesh resource: its declaration and its geometry. Decoding: the
// mesh its blocks built. Writing: the arrays to write exactly as a base mesh,
// borrowed from the scene, or the progressive blocks that replace them.
struct U3DMeshRecord {
  U3DMeshDeclaration declaration;
  U3DMeshUnderConstruction mesh;
  U3DMeshArrays arrays;
  std::vector<U3DProgressiveBlockData> progressiveBlocks;
  bool progressiveSeen = false;
  // Faces of the base mesh when only its positions were read.
  uint32_t baseFaces = 0;
  // Only the base mesh's positions were read (a measure of a mesh without
  // progressive blocks after it): the mesh is not what a whole read makes.
  bool onlyPositionsRead = false;
  std::string error;  // why the mesh cannot be used; empty while it can
};

// Everything the blocks of one file declare. A second block of a name
// replaces the first, as the format's name spaces work. Written in the order
// the reference writer uses: header; node chains, each node with the
// shading modifier of its name; mesh resource chains; texture chains;
// shaders; materials; texture images; base meshes; progressive blocks.
struct U3DFileModel {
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
  U3DNamedBlocks<U3DLitTextureShaderBlock> shaders;
  U3DNamedBlocks<U3DMaterialBlock> materials;
  U3DNamedBlocks<U3DTextureRecord> textures;
};

// Warnings (each text once) and the first error of one decoding.
class U3DDiagnostics {
 public:
  // `leftOut` gathers notes on content the scene does not hold (animation,
  // extra texture layers, ...): they concern a conversion of the scene, not
  // the file, which loses nothing while its bytes are carried.
  U3DDiagnostics(std::vector<std::string>& warnings, std::vector<std::string>& leftOut)
      : warnings_(warnings), leftOut_(leftOut) {}
  void Warn(const std::string& message) {
    if (warned_.insert(message).second) warnings_.push_back(message);
  }
  void LeaveOut(const std::string& message) {
    if (warned_.insert(message).second) leftOut_.push_back(message);
  }
  // Keeps the first error; always false, for `return Fail(...)`.
  bool Fail(const std::string& message) {
    if (error_.empty()) error_ = message;
    return false;
  }
  const std::string& Error() const { return error_; }

 private:
  std::vector<std::string>& warnings_;
  std::vector<std::string>& leftOut_;
  std::set<std::string> warned_;
  std::string error_;
};

// Meshes one collection of a file's bytes decoded whole, for a later whole
// collection of the same bytes: by mesh record (records are numbered by the
// declarations in file order, the same in every collection of the bytes),
// with the record's name as a check.
struct U3DKeptMeshes {
  const uint8_t* data = nullptr;  // the bytes they were decoded from
  size_t size = 0;
  struct Mesh {
    std::string name;
    U3DMeshUnderConstruction mesh;
  };
  std::map<size_t, Mesh> meshes;

  bool Of(const uint8_t* bytes, size_t bytesSize) const { return bytes == data && bytesSize == size; }
};

// How much of the meshes a collection decodes: all of them, or, to measure
// the model, only the positions of base meshes (their faces are counted,
// not decoded). Measuring is also stricter: a file shorter than its header
// says, or a mesh block the decoder refuses, fails the whole file.
enum class U3DCollectDepth { kWholeMeshes, kPositionsOnly };

// Reads every block of data[0, size) into `file`. False (the reason in
// `diagnostics`, naming the block) when the file is not U3D or its block
// framing is broken. With `kept`:
// - measuring: progressive meshes are decoded with their normals' values,
//   as a whole collection decodes them (U3DKeepProgressiveMeshes then takes
//   them); nothing else changes;
// - whole meshes: the records `kept` holds (when it is of these bytes) take
//   its meshes, moved, and their base mesh and progressive blocks are walked
//   but not decoded again; `kept` is left empty.
bool U3DCollectBlocks(const uint8_t* data, size_t size, U3DCollectDepth depth, U3DFileModel& file,
                      U3DDiagnostics& diagnostics, U3DKeptMeshes* kept = nullptr);

// Moves out of `file` (a measuring collection of data[0, size) made with a
// holder) every mesh that holds progressive blocks and was decoded exactly as
// a whole collection decodes it, into `kept` (replaced).
void U3DKeepProgressiveMeshes(U3DFileModel& file, const uint8_t* data, size_t size, U3DKeptMeshes& kept);

// Builds the scene that `file` describes into `out`. False when a shown mesh
// cannot be read, the hierarchy is damaged, or nothing would be shown.
bool U3DAssembleScene(U3DFileModel& file, ZUNOScene& out, U3DDiagnostics& diagnostics);

// Only the node instances of that scene, for measuring: each scene node's
// meshes are indices into file.meshes (not scene meshes), and out.meshes
// stays empty. False when a shown mesh is incomplete or the hierarchy is
// damaged; a file that shows no triangles is not a failure here.
bool U3DAssembleInstances(U3DFileModel& file, ZUNOScene& out, U3DDiagnostics& diagnostics);

// The blocks of `model` as one U3D file into `out` (replaced); the header's
// file size is set to it. `zeroWordAfterFaces`: base meshes end with one more
// zero word, as the reference writer's do. False with `error` for a name too
// long for the format or a mesh that does not fit one block.
bool U3DWriteFileModel(const U3DFileModel& model, bool zeroWordAfterFaces, std::vector<uint8_t>& out,
                       std::string& error);

}  // namespace u3d

#endif
