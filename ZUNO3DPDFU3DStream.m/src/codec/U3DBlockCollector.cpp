// Collecting a U3D file: walks its blocks (descending into modifier chains)
// and keeps nodes, mesh resources, shading modifiers, shaders, materials and
// textures by name.
#include <cstdio>
#include <string>
#include <utility>

#include "U3DBaseMeshBlock.h"
#include "U3DBlockFraming.h"
#include "U3DBlockTypes.h"
#include "U3DFileModel.h"
#include "U3DMeshDeclarationBlock.h"
#include "U3DModifierChainBlock.h"
#include "U3DProgressiveDecoder.h"

namespace u3d {

namespace {

// Bounds the recursion WalkBlocks, ReadBlock, ReadChain. The top level is depth 0 and a chain's
// contents are walked one deeper, so chains at depths 0 to 7 are read and one at depth 8, the
// ninth inside another, fails the file.
constexpr int kMaxChainDepth = 8;
// The chain type handed to blocks at the top level. ReadShadingModifier files such blocks with the
// node modifiers.
constexpr uint32_t kNoChain = 0xFFFFFFFF;

std::string Hex(uint32_t value) {
  // "0x", eight digits and the terminating zero take 11 bytes, so the text fits.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Reads one file once: Collect() runs the header, the walk and the closing steps in that order and
// fills the caller's file model as it goes. The data, the model, the diagnostics and the kept
// meshes are held by pointer or reference, so they must outlive the collector.
class BlockCollector {
 public:
  // `kept` means two things. When measuring, a non-null `kept` makes progressive blocks work out
  // normals too, so that their meshes can serve a later full read; nothing is taken from it. In a
  // full read it supplies meshes, provided Of() accepts these bytes. positionsOnly_ is declared
  // before the two members worked out from it and must stay so, as members are initialised in
  // declaration order.
  BlockCollector(const uint8_t* data, size_t size, U3DCollectDepth depth, U3DFileModel& file,
                 U3DDiagnostics& diagnostics, U3DKeptMeshes* kept)
      : data_(data), size_(size), positionsOnly_(depth == U3DCollectDepth::kPositionsOnly),
        progressiveNormals_(!positionsOnly_ || kept != nullptr),
        reused_(!positionsOnly_ && kept != nullptr && kept->Of(data, size) ? kept : nullptr), file_(file),
        diagnostics_(diagnostics) {
    file_.size = size;
  }

  bool Collect() {
    U3DBlockCursor cursor(data_, size_);
    // The header has to be read first: the bit readers of the later blocks ask it whether
    // compression is off. The walk starts right behind it, so another header block met there is a
    // second one.
    if (!ReadHeader(cursor) || !WalkBlocks(data_ + cursor.Position(), size_ - cursor.Position(), kNoChain, 0)) {
      return false;
    }
    // Cut at a block boundary, the blocks still fit: only the size tells.
    if (positionsOnly_ && header_.fileSize > size_) {
      // Checked after the walk, so that a cut inside a block is reported by WalkBlocks with its
      // place. Data longer than the header says does not fail; ReadHeader has warned of it.
      return Fail("the file is cut short: its header gives a size of " + std::to_string(header_.fileSize) +
                  " bytes, the file has " + std::to_string(size_) + " (it ends after block " +
                  std::to_string(blockNumber_) + ")");
    }
    // The set is sorted and holds no duplicates, so ten light blocks and one view block give
    // "lights, views".
    if (!skipped_.empty()) {
      std::string kinds;
      for (const std::string& kind : skipped_) kinds += (kinds.empty() ? "" : ", ") + kind;
      LeaveOut("blocks that are not decoded are left out (a copy of the U3D data keeps them): " + kinds);
    }
    // Done last because a later declaration of a name replaces its whole record, which would throw
    // away a mesh moved in earlier. When the walk fails, this is not reached and the kept meshes
    // stay where they are.
    TakeReusedMeshes();
    return true;
  }

 private:
  void Warn(const std::string& message) { diagnostics_.Warn(message); }
  void LeaveOut(const std::string& message) { diagnostics_.LeaveOut(message); }
  // Callers return this result as their own, and a false from a block's reader ends the walk at
  // every depth.
  bool Fail(const std::string& message) { return diagnostics_.Fail(message); }

  bool ReadHeader(U3DBlockCursor& cursor);
  bool WalkBlocks(const uint8_t* begin, size_t size, uint32_t chainType, int depth);
  // False ends the whole collection. True means that the walk may go on, also when the block was
  // left out with a warning.
  bool ReadBlock(const U3DBlockView& block, uint32_t chainType, int depth);
  bool ReadChain(const U3DBlockView& block, int depth);
  bool ReadNode(const U3DBlockView& block);
  bool ReadShadingModifier(const U3DBlockView& block, uint32_t chainType);
  bool ReadDeclaration(const U3DBlockView& block);
  bool ReadBaseMesh(const U3DBlockView& block);
  bool ReadProgressive(const U3DBlockView& block);
  bool ReadShader(const U3DBlockView& block);
  bool ReadMaterial(const U3DBlockView& block);
  void ReadTextureDeclaration(const U3DBlockView& block);
  void ReadTextureContinuation(const U3DBlockView& block);
  void NoteSkipped(uint32_t type);
  // Where the block being read stands, for messages: its number in file
  // order (the header is block 1) and its offset.
  std::string Where(const U3DBlockView& block) const;
  // A mesh block the decoder refuses: when measuring, the whole file fails.
  bool RefuseMesh(U3DMeshRecord& record, const U3DBlockView& block, const std::string& error);
  // Whether mesh record `index` takes its mesh from reused_, its blocks not
  // decoded again.
  bool Reuses(size_t index) const;
  void TakeReusedMeshes();

  const uint8_t* data_;
  size_t size_;
  const bool positionsOnly_;
  const bool progressiveNormals_;  // whether progressive blocks work out the normals' values
  U3DKeptMeshes* const reused_;    // meshes of these bytes decoded before, or null
  // Goes up before a block is read, and nested blocks count as well: with a chain right after the
  // header, the chain is block 2 and its first inner block is 3.
  size_t blockNumber_ = 1;
  std::set<std::string> skipped_;  // kinds of blocks left out, each named once
  U3DFileModel& file_;
  U3DDiagnostics& diagnostics_;
  // This and the references below bind to parts of file_, so file_ must stay declared above them.
  U3DFileHeader& header_ = file_.header;
  std::vector<U3DNodeBlock>& nodes_ = file_.nodes;
  // Name to index in nodes_. Indices stay valid because nodes are appended or replaced in place,
  // not removed.
  std::map<std::string, size_t>& nodeByName_ = file_.nodeByName;
  std::vector<U3DMeshRecord>& meshes_ = file_.meshes;
  // Name to index in meshes_, under the same rule. The index also identifies a mesh in
  // U3DKeptMeshes.
  std::map<std::string, size_t>& meshByName_ = file_.meshByName;
  // Names of declared point sets and line sets, whose contents are not read.
  std::set<std::string>& otherResources_ = file_.otherResources;
  std::map<std::pair<uint32_t, std::string>, U3DShadingModifierBlock>& shadingModifiers_ = file_.shadingModifiers;
  U3DNamedBlocks<U3DLitTextureShaderBlock>& shaders_ = file_.shaders;
  U3DNamedBlocks<U3DMaterialBlock>& materials_ = file_.materials;
  U3DNamedBlocks<U3DTextureRecord>& textures_ = file_.textures;
};

bool BlockCollector::ReadHeader(U3DBlockCursor& cursor) {
  U3DBlockView block;
  std::string error;
  if (!cursor.Next(block, error) || block.type != kBlockFileHeader) {
    return Fail("not a U3D file (it does not begin with a U3D file header block)");
  }
  if (!U3DReadFileHeader(block, header_, error)) return Fail(error);
  const uint32_t v = header_.version;
  // The shift accepts 0x100 to 0x1FF: 0x101 >> 8 is 1 and passes, 0x200 >> 8 is 2 and warns.
  if (v != 0 && v != 0xFF000020 && (v >> 8) != 1) Warn("unknown U3D version " + Hex(v) + "; reading it anyway");
  if (header_.encoding != kEncodingUtf8) Warn("names use character encoding " + std::to_string(header_.encoding) +
                                              ", not UTF-8; they are kept as raw bytes");
  if (header_.fileSize != size_) Warn("the file header gives a size of " + std::to_string(header_.fileSize) +
                                      " bytes, the data has " + std::to_string(size_) + "; all of it is read");
  // The factor counts when its profile bit is set, and a factor of 1.0 changes nothing, so neither
  // a clear bit nor 1.0 is reported.
  if ((header_.profile & kProfileUnitsFactor) && header_.unitsFactor != 1.0) {
    LeaveOut("the file's units scaling factor is ignored");
  }
  return true;
}

std::string BlockCollector::Where(const U3DBlockView& block) const {
  // block.data points past the 12 bytes that open a block, so these are taken off: data at byte
  // 112 is reported as a block at byte 100. This holds for nested blocks too, whose views point
  // into the same data.
  return "block " + std::to_string(blockNumber_) + " (type " + Hex(block.type) + ", at byte " +
         std::to_string(block.data - 12 - data_) + ")";
}

bool BlockCollector::WalkBlocks(const uint8_t* begin, size_t size, uint32_t chainType, int depth) {
  U3DBlockCursor cursor(begin, size);
  U3DBlockView block;
  std::string error;
  for (;;) {
    // Next() returns false at the ordinary end as well as on damage; an empty `error` after the
    // loop tells the end.
    if (!cursor.Next(block, error)) break;
    ++blockNumber_;
    if (!ReadBlock(block, chainType, depth)) return false;
  }
  if (!error.empty()) {
    // The block that failed never reached the increment in the loop, so it is counted here for the
    // message.
    ++blockNumber_;
    // FailedAt() counts from `begin`. For a nested walk that begins at byte 200, a failure at 40
    // is byte 240 of the file.
    const size_t at = size_t(begin - data_) + cursor.FailedAt();
    return Fail("the file is damaged or cut short: " + error + " (block " + std::to_string(blockNumber_) +
                (cursor.FailedTypeKnown() ? ", type " + Hex(cursor.FailedType()) : std::string()) + ", at byte " +
                std::to_string(at) + ")");
  }
  return true;
}

// chainType matters to shading modifiers alone and depth to modifier chains alone; the other
// readers need neither.
bool BlockCollector::ReadBlock(const U3DBlockView& block, uint32_t chainType, int depth) {
  switch (block.type) {
    case kBlockModifierChain: return ReadChain(block, depth);
    case kBlockGroupNode:
    case kBlockModelNode:
    case kBlockLightNode:
    case kBlockViewNode: return ReadNode(block);
    case kBlockShadingModifier: return ReadShadingModifier(block, chainType);
    case kBlockMeshDeclaration: return ReadDeclaration(block);
    case kBlockBaseMesh: return ReadBaseMesh(block);
    case kBlockProgressiveMesh: return ReadProgressive(block);
    case kBlockLitTextureShader: return ReadShader(block);
    case kBlockMaterial: return ReadMaterial(block);
    // Texture images are not needed to measure the model.
    case kBlockTextureDeclaration:
      if (!positionsOnly_) ReadTextureDeclaration(block);
      return true;
    case kBlockTextureContinuation:
      if (!positionsOnly_) ReadTextureContinuation(block);
      return true;
    case kBlockPointSetDeclaration:
    case kBlockLineSetDeclaration: {
      // Just the name at the front of the block is read. If it cannot be read, the set is passed
      // over without a message.
      U3DBitReader r(block.data, block.dataSize, header_.NoCompression());
      const std::string name = r.ReadString();
      if (r.Ok()) otherResources_.insert(name);
      return true;
    }
    case kBlockFileHeader: return Fail("the file holds a second file header block");
    default: NoteSkipped(block.type); return true;
  }
}

// Blocks of kinds that carry nothing of the triangle scene are noted by kind
// and named together in one warning at the end.
void BlockCollector::NoteSkipped(uint32_t type) {
  switch (type) {
    case kBlockPriorityUpdate:
    case kBlockNewObjectType:
    case kBlockPointSetContinuation:
    case kBlockLineSetContinuation:
      return;  // bookkeeping, or the rest of a set that is noted where a node shows it
    case kBlockLightResource: skipped_.insert("lights"); return;
    case kBlockViewResource: skipped_.insert("views"); return;
    case kBlockFileReference: skipped_.insert("references to other files"); return;
    case kBlockAnimationModifier:
    case kBlockBoneWeightModifier:
    case kBlockMotion: skipped_.insert("animation"); return;
    case kBlockGlyphModifier: skipped_.insert("2D glyphs"); return;
    case kBlockSubdivisionModifier:
    case kBlockClodModifier: skipped_.insert("subdivision and level-of-detail modifiers"); return;
    default:
      // Types from 0x100 to 0x00FFFFFF share one entry, however many differ. One outside that
      // range, such as 0x01000000, is named by its number, so each unknown type gets its own
      // entry.
      if (type >= 0x100 && type <= 0x00FFFFFF) {
        skipped_.insert("objects of the extensible profile");
      } else {
        skipped_.insert("unknown block type " + Hex(type));
      }
  }
}

// In a full read the refusal stays with the mesh: the error is recorded, the walk goes on, and
// later blocks of this mesh are skipped because its error is set.
bool BlockCollector::RefuseMesh(U3DMeshRecord& record, const U3DBlockView& block, const std::string& error) {
  record.error = error;
  if (positionsOnly_) return Fail(error + ", in " + Where(block));
  return true;
}

// The record's mesh, decoded from these very bytes before, is the mesh its
// blocks would build again: the same blocks in the same order, read by the
// same functions. Earlier declarations of the name are replaced anyway.
bool BlockCollector::Reuses(size_t index) const {
  // An index is the place of a name's first declaration, and a redeclaration keeps it, so two
  // walks over the same bytes number the meshes alike. The name is compared as well, so that an
  // index alone never decides.
  if (reused_ == nullptr) return false;
  auto found = reused_->meshes.find(index);
  return found != reused_->meshes.end() && found->second.name == meshes_[index].declaration.name;
}

void BlockCollector::TakeReusedMeshes() {
  if (reused_ == nullptr) return;
  for (auto& kept : reused_->meshes) {
    // The bound is tested first because Reuses() indexes meshes_ without a check.
    if (kept.first < meshes_.size() && Reuses(kept.first)) meshes_[kept.first].mesh = std::move(kept.second.mesh);
  }
  // The meshes have been moved out, so the entries are dropped; the same kept set cannot serve a
  // second read.
  reused_->meshes.clear();
}

bool BlockCollector::ReadChain(const U3DBlockView& block, int depth) {
  if (depth >= kMaxChainDepth) return Fail("the file is damaged: modifier chains nest too deeply");
  U3DModifierChainHeader chain;
  std::string error;
  if (!U3DReadModifierChain(block, chain, error)) return Fail(error);
  // The inner walk is confined to the chain's own data after its header, and passes the chain's
  // type down to the blocks in it.
  return WalkBlocks(block.data + chain.nestedOffset, block.dataSize - chain.nestedOffset, chain.chainType, depth + 1);
}

bool BlockCollector::ReadNode(const U3DBlockView& block) {
  U3DBitReader r(block.data, block.dataSize, header_.NoCompression());
  U3DNodeBlock node;
  // Four kinds of node share one reader, which is not given the block and can learn the type from
  // here alone.
  node.type = block.type;
  std::string error;
  if (!U3DReadNodeBlock(r, node, error)) return Fail(error);
  if (node.name.empty()) {
    Warn("a node without a name (the world's own name) is ignored");
    return true;
  }
  if (node.parents.empty()) {
    Warn("node \"" + node.name + "\" has no parent; it is placed at the top level");
    // One default-made parent entry stands in, so every node kept from here has at least one
    // parent.
    node.parents.resize(1);
  }
  auto found = nodeByName_.find(node.name);
  if (found != nodeByName_.end()) {
    // The node is replaced whole, not merged, and keeps its index, so nodeByName_ needs no change.
    nodes_[found->second] = std::move(node);  // a second block of a name updates it
  } else {
    // Must come before the push: size() is then the index the node will get (3 when three are
    // held), and node.name has not been moved away yet.
    nodeByName_.emplace(node.name, nodes_.size());
    nodes_.push_back(std::move(node));
  }
  return true;
}

bool BlockCollector::ReadShadingModifier(const U3DBlockView& block, uint32_t chainType) {
  U3DBitReader r(block.data, block.dataSize, header_.NoCompression());
  U3DShadingModifierBlock modifier;
  std::string error;
  if (!U3DReadShadingModifier(r, modifier, error)) return Fail(error);
  // Two name spaces: modifiers of a model resource chain, and all others, including those outside
  // a chain. One name can thus stand in both without either replacing the other.
  const uint32_t space = chainType == kChainModelResource ? kChainModelResource : kChainNode;
  // The key copies the name before the assignment moves the modifier's contents. A later modifier
  // with the same key replaces the earlier one.
  shadingModifiers_[{space, modifier.name}] = std::move(modifier);
  return true;
}

bool BlockCollector::ReadDeclaration(const U3DBlockView& block) {
  U3DBitReader r(block.data, block.dataSize, header_.NoCompression());
  U3DMeshRecord record;
  std::string error;
  if (!U3DReadMeshDeclaration(r, record.declaration, error)) return Fail(error);
  const std::string name = record.declaration.name;
  auto found = meshByName_.find(name);
  if (found != meshByName_.end()) {
    // The new record brings no mesh, error or progressiveSeen from the old one, so blocks read for
    // the earlier declaration no longer count, and an earlier refusal is lifted.
    meshes_[found->second] = std::move(record);
  } else {
    meshByName_.emplace(name, meshes_.size());
    meshes_.push_back(std::move(record));
  }
  return true;
}

bool BlockCollector::ReadBaseMesh(const U3DBlockView& block) {
  U3DBitReader r(block.data, block.dataSize, header_.NoCompression());
  const std::string name = r.ReadString();
  auto found = meshByName_.find(name);
  if (!r.Ok() || found == meshByName_.end()) {
    Warn("a base mesh block names no declared mesh (\"" + name + "\"); it is left out");
    return true;
  }
  // Comes before the order check and the decoding: the finished mesh arrives in
  // TakeReusedMeshes().
  if (Reuses(found->second)) return true;
  U3DMeshRecord& record = meshes_[found->second];
  if (!record.error.empty()) return true;
  // A base mesh has to come before the progressive blocks that build on it, and once per
  // declaration.
  if (record.mesh.hasBaseMesh || record.progressiveSeen) {
    return RefuseMesh(record, block, "mesh \"" + name + "\" has its base mesh out of order");
  }
  std::string error;
  if (positionsOnly_) {
    if (!U3DReadBaseMeshPositions(r, record.declaration, record.mesh, record.baseFaces, error)) {
      return RefuseMesh(record, block, error);
    }
    record.mesh.hasBaseMesh = true;
    // The base mesh already reaches the declared final resolution, so no progressive block is due
    // and the positions are enough for measuring.
    if (record.mesh.ResolutionNow() == record.declaration.finalMaximumResolution) {
      record.onlyPositionsRead = true;
      return true;
    }
    // A base mesh that progressive blocks build on is read whole.
    record.baseFaces = 0;
    // `r` has already read on into the mesh, so a second reader starts at the front of the block
    // and takes the name off again to reach the mesh data.
    U3DBitReader whole(block.data, block.dataSize, header_.NoCompression());
    whole.ReadString();
    if (!U3DReadBaseMesh(whole, record.declaration, record.mesh, error)) return RefuseMesh(record, block, error);
    return true;
  }
  if (!U3DReadBaseMesh(r, record.declaration, record.mesh, error)) return RefuseMesh(record, block, error);
  return true;
}

bool BlockCollector::ReadProgressive(const U3DBlockView& block) {
  U3DBitReader r(block.data, block.dataSize, header_.NoCompression());
  const std::string name = r.ReadString();
  auto found = meshByName_.find(name);
  if (!r.Ok() || found == meshByName_.end()) {
    Warn("a progressive mesh block names no declared mesh (\"" + name + "\"); it is left out");
    return true;
  }
  U3DMeshRecord& record = meshes_[found->second];
  // Set even for a mesh that is reused or refused. It makes a later base mesh count as out of
  // order, and U3DKeepProgressiveMeshes() selects by it.
  record.progressiveSeen = true;
  if (Reuses(found->second) || !record.error.empty()) return true;
  std::string error;
  // A measure needs the positions only: the normals' values are left out,
  // unless the mesh is kept for the decoding that follows.
  if (!U3DDecodeProgressiveContinuation(record.declaration, record.mesh, r, error, progressiveNormals_)) {
    // Drops the half-built mesh, so that a refused record holds an error and no partial geometry.
    record.mesh = U3DMeshUnderConstruction();
    return RefuseMesh(record, block, "mesh \"" + name + "\": " + error);
  }
  return true;
}

bool BlockCollector::ReadShader(const U3DBlockView& block) {
  U3DBitReader r(block.data, block.dataSize, header_.NoCompression());
  U3DLitTextureShaderBlock shader;
  std::string error;
  // A shader block that cannot be read fails the file, whereas damaged texture layers cost no more
  // than a warning.
  if (!U3DReadLitTextureShader(r, shader, error)) return Fail(error);
  if (shader.layersDamaged) Warn("shader \"" + shader.name + "\" has damaged texture layers; they are left out");
  // Put() receives the shader by move, so the key needs its own copy of the name.
  const std::string name = shader.name;
  shaders_.Put(name, std::move(shader));
  return true;
}

bool BlockCollector::ReadMaterial(const U3DBlockView& block) {
  U3DBitReader r(block.data, block.dataSize, header_.NoCompression());
  U3DMaterialBlock material;
  std::string error;
  if (!U3DReadMaterial(r, material, error)) return Fail(error);
  const std::string name = material.name;
  materials_.Put(name, std::move(material));
  return true;
}
// A texture that cannot be read is left out with a warning; the rest of the
// file does not depend on it.
void BlockCollector::ReadTextureDeclaration(const U3DBlockView& block) {
  U3DBitReader r(block.data, block.dataSize, header_.NoCompression());
  U3DTextureRecord record;
  std::string error;
  if (!U3DReadTextureDeclaration(r, record.declaration, error)) {
    Warn(error + "; it is left out");
    return;
  }
  // `images` and `received` get one slot per declared image, and the three lists stay equally
  // long. Of two declared images with one delivered, `received` holds one true and one false.
  const size_t count = record.declaration.images.size();
  record.images.resize(count);
  record.received.assign(count, false);
  // A second declaration of a name starts the texture afresh.
  const std::string name = record.declaration.name;
  textures_.Put(name, std::move(record));
}

void BlockCollector::ReadTextureContinuation(const U3DBlockView& block) {
  U3DTextureContinuationBlock continuation;
  std::string error;
  if (!U3DReadTextureContinuation(block.data, block.dataSize, continuation, error)) {
    Warn(error + "; it is left out");
    return;
  }
  const std::string quoted = "\"" + continuation.name + "\"";
  U3DTextureRecord* found = textures_.Find(continuation.name);
  if (found == nullptr) {
    Warn("a texture image names no texture declared before it (" + quoted + "); it is left out");
    return;
  }
  U3DTextureRecord& texture = *found;
  const uint32_t index = continuation.imageIndex;
  // The bound is tested before the declaration's list is indexed, and as the lists are equally
  // long it covers `received` too. An image declared as external takes no bytes from a block.
  if (index >= texture.images.size() || texture.declaration.images[index].External()) {
    Warn("texture " + quoted + " has an image its declaration does not list; it is left out");
    return;
  }
  if (texture.declaration.images[index].byteCount != continuation.imageSize) {
    Warn("texture " + quoted + ": an image's byte count differs from its block's; the block's is used");
  }
  // Copies the bytes into the texture; a second block for the same image replaces the first one's
  // bytes.
  texture.images[index].assign(continuation.image, continuation.image + continuation.imageSize);
  texture.received[index] = true;
}

}  // namespace

// On false the file model holds whatever was collected up to the failure. After a successful full
// read that used `kept`, its meshes have been moved into `file`.
bool U3DCollectBlocks(const uint8_t* data, size_t size, U3DCollectDepth depth, U3DFileModel& file,
                      U3DDiagnostics& diagnostics, U3DKeptMeshes* kept) {
  return BlockCollector(data, size, depth, file, diagnostics, kept).Collect();
}

// Runs between two collections of the same bytes: a measuring one given a non-null `kept`, so that
// the normals were worked out, and the full one that takes the meshes over.
void U3DKeepProgressiveMeshes(U3DFileModel& file, const uint8_t* data, size_t size, U3DKeptMeshes& kept) {
  kept = U3DKeptMeshes();
  // The constructor of BlockCollector asks Of() about these two before it reuses anything.
  kept.data = data;
  kept.size = size;
  for (size_t i = 0; i < file.meshes.size(); ++i) {
    U3DMeshRecord& record = file.meshes[i];
    // A base mesh read for its positions only is not what a whole read makes.
    if (!record.progressiveSeen || !record.error.empty() || record.onlyPositionsRead) continue;
    // Keyed by the index in file.meshes, with gaps for the meshes passed over: if just the second
    // of three qualifies, the one key is 1.
    U3DKeptMeshes::Mesh& mesh = kept.meshes[i];
    mesh.name = record.declaration.name;
    // Moved, not copied: the record in `file` gives up its mesh, so anything measured from it has
    // to be taken before this call.
    mesh.mesh = std::move(record.mesh);
    // No block follows: the state that carries over between blocks goes.
    mesh.mesh.progressive.reset();
  }
}

}  // namespace u3d
