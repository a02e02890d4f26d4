#ifndef ZUNO_U3D_CODEC_H
#define ZUNO_U3D_CODEC_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZUNOScene.h"

// The U3D codec's entry points: a ZUNOScene to U3D bytes and back. Nothing
// here keeps state between calls; every call may run on its own thread.

// Settings of the encoder. The defaults write what Acrobat is known to read:
// full-quality quantisation factors, both faces visible.
struct U3DEncodeOptions {
  // Informative quality factors of the mesh declarations (0 to 1000).
  uint32_t positionQuality = 1000;
  uint32_t normalQuality = 1000;
  uint32_t texCoordQuality = 1000;
  // The position quantisation factor is 2^positionQuantExponent divided by
  // the radius of the mesh's positions around their box centre.
  double positionQuantExponent = 18.0;
  // Inverse quantisation of normals, texture coordinates, diffuse and
  // specular colours.
  float normalInverseQuant = 1.0f / 16384.0f;
  float texCoordInverseQuant = 1.0f / 16384.0f;
  float diffuseInverseQuant = 1.0f / 16384.0f;
  float specularInverseQuant = 1.0f / 16384.0f;
  // Model node visibility: 1 front faces, 2 back faces, 3 both.
  uint32_t visibility = 3;
  // The reference writer ends each face list with one more zero word.
  bool zeroWordAfterFaces = true;
  // 0: every mesh exactly, as a base mesh. 8 to 24: every mesh as a
  // quantised progressive mesh whose positions stay within the mesh's box
  // diagonal / 2^bits of their true place (far more compact).
  uint32_t progressivePositionBits = 0;
  // The model's name (the output's part name): it names the models of
  // meshes that hang under no node, and nodes without a name.
  std::string modelName;
};

// Whether `bits` is a valid progressivePositionBits value.
inline bool U3DValidPositionBits(uint32_t bits) { return bits == 0 || (bits >= 8 && bits <= 24); }

// The name of that option.
constexpr const char* kU3DPositionBitsOption = "*.Writer.U3DPositionBits";

// What a writer of U3D (the U3D plug-in, the 3D PDF's model stream) puts out
// for `scene`: the U3D bytes the scene carries, unchanged, or the scene
// encoded. `positionBitsText` is the text of kU3DPositionBitsOption, null
// when the option is not set. Carried bytes go out as they are unless a
// compact encoding is asked for and the geometry can be read; a scene
// without bytes is encoded (named `modelName`). On success `bytes` points at
// the scene's own bytes or at `encoded`. False with a one-line `error` for an
// option text that is not valid, geometry that cannot be read, or a scene
// the encoder refuses. What the writer should tell its user goes in
// `warnings`.
bool U3DBytesToWrite(const ZUNOScene& scene, const std::string* positionBitsText, const std::string& modelName,
                     std::vector<uint8_t>& encoded, const std::vector<uint8_t>*& bytes,
                     std::vector<std::string>& warnings, std::string& error);

// Whether U3DBytesToWrite, given this option text, may encode a scene that
// carries U3D bytes (and so needs its geometry decoded, not only measured).
bool U3DWriteMayEncodeCarried(const std::string* positionBitsText);

// Encodes every mesh of `scene` under its nodes as one U3D file into `out`
// (replaced). Meshes shown by several nodes are written once and shared.
// Meshes without triangles are left out. False with a one-line `error` when
// the scene cannot be written (no triangles at all, an index outside its
// array, a name too long for the format); `out` is then empty.
bool U3DEncodeScene(const ZUNOScene& scene, const U3DEncodeOptions& options, std::vector<uint8_t>& out,
                    std::string& error);
// The same, with what the encoder had to leave out (faces with a repeated
// corner cannot be written progressively) described in `warnings`.
bool U3DEncodeScene(const ZUNOScene& scene, const U3DEncodeOptions& options, std::vector<uint8_t>& out,
                    std::vector<std::string>& warnings, std::string& error);

// Decodes the U3D file in data[0, size) into `out` (replaced; originalU3D
// is left empty). Things skipped or repaired are described in `warnings`.
// False with a one-line `error` when the geometry cannot be read: a damaged
// file, a mesh that needs progressive blocks this build cannot decode, or no
// mesh at all; `out` is then empty. Any input is safe: nothing is read
// outside the data and no allocation exceeds what the data can describe.
bool U3DDecodeScene(const uint8_t* data, size_t size, ZUNOScene& out, std::vector<std::string>& warnings,
                    std::string& error);

namespace u3d {
struct U3DKeptMeshes;
}

// Progressive meshes that a measurement (U3DMeasureFile with `keep`) decoded
// whole, held for the one decoding of the same bytes that follows, so that
// their blocks are not decoded twice. Opaque outside the codec.
using U3DKeptMeshesHandle = std::shared_ptr<u3d::U3DKeptMeshes>;

// The same, taking the meshes in `kept` (when it is not null and was made
// from these very bytes, at this address and of this size, unchanged since)
// instead of decoding their blocks again: every block is still walked, and
// the scene, warnings and error come out exactly as without it. The kept
// meshes move into the scene; the holder is left empty.
bool U3DDecodeScene(const uint8_t* data, size_t size, ZUNOScene& out, std::vector<std::string>& warnings,
                    std::string& error, u3d::U3DKeptMeshes* kept);

// Whether data[0, size) begins with a complete U3D file header block (what
// tells a U3D file from any other); false with the reason in `why`. Says
// nothing about the blocks after it.
bool U3DHasFileHeader(const uint8_t* data, size_t size, std::string& why);

// What a U3D file tells without decoding its faces: the world box of the
// positions of the meshes that its model nodes show, under their nodes'
// transforms (the box of the decoded scene, but over every position of a
// shown mesh, used by a face or not).
struct U3DFileMeasure {
  bool hasBox = false;
  double min[3] = {0, 0, 0};
  double max[3] = {0, 0, 0};
  // Set when the file is whole but shows no triangles: the geometry is then
  // known to be unusable (hasBox is false).
  std::string geometryError;
};

// Measures the U3D file in data[0, size) while checking all of it but the
// faces themselves: every block's framing, down into modifier chains, the
// file's size against its header, every declaration, the counts and
// positions of base meshes (a mesh with progressive blocks is decoded
// whole), the node hierarchy. False with a one-line `error` naming the block
// when the file is not U3D, is cut short, its framing is broken or the
// decoder refuses a mesh block. Blocks that are not decoded (lights, motion,
// other writers' objects) are named in one warning. Far quicker than
// U3DDecodeScene on large meshes.
bool U3DMeasureFile(const uint8_t* data, size_t size, U3DFileMeasure& measure, std::vector<std::string>& warnings,
                    std::string& error);

// The same, for a caller that will decode the geometry of these bytes next:
// the normals' values of progressive meshes are worked out too (the measure
// takes longer) and, on success, `keep` gets those meshes for U3DDecodeScene
// (null when the file has none). The measure, warnings and error are those
// of the call above.
bool U3DMeasureFile(const uint8_t* data, size_t size, U3DFileMeasure& measure, std::vector<std::string>& warnings,
                    std::string& error, U3DKeptMeshesHandle& keep);

// What readers of U3D files do with a whole file: `scene` gets the decoded
// geometry when the decoder can read it, and the file's bytes in
// originalU3D in any case; when the geometry cannot be read,
// scene.geometryError says why (and `warnings` gets it too).
void U3DLoadScene(std::vector<uint8_t> bytes, ZUNOScene& scene, std::vector<std::string>& warnings);

#endif
