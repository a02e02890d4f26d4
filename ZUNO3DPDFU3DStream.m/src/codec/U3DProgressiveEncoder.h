#ifndef ZUNO_U3D_PROGRESSIVE_ENCODER_H
#define ZUNO_U3D_PROGRESSIVE_ENCODER_H

// Writes a mesh as a quantised progressive mesh: no base mesh, every
// position, face, normal, colour and texture coordinate carried by vertex
// splits in progressive continuation blocks (0xFFFFFF3C). Far smaller than the
// exact base mesh; positions keep within the box diagonal / 2^positionBits.

#include <cstdint>
#include <string>
#include <vector>

#include "U3DMeshDeclaration.h"

namespace u3d {

struct U3DProgressiveEncodeOptions {
  uint32_t positionBits = 20;      // 8 .. 24
  uint32_t updatesPerBlock = 4096; // the reference writer's block length
  // Above 0: facet normals (a corner's normal its own face's, as
  // ZUNOIsFacetNormal tells) give way to smooth ones, one per position,
  // where the faces around it turn by less than this angle (degrees) from
  // the normal they then share; across sharper creases each side keeps its
  // own. 0 codes every normal as it is.
  double facetSmoothingDegrees = 0;
  // Most threads the encoding may use, the caller's included (blocks are
  // walked and coded on the others); 0: as many as the processors this
  // process may run on. The bytes are the same whatever the count, and
  // small meshes always stay on the caller's thread.
  uint32_t threads = 0;
};

struct U3DProgressiveBlockData {
  uint32_t start = 0;  // resolution before and after the block
  uint32_t end = 0;
  std::vector<uint8_t> data;  // the whole block data: name, chain index 0, start, end, updates
};

struct U3DProgressiveEncoding {
  // The input declaration completed: counts as the blocks produce them,
  // minimum resolution 0, final maximum resolution, quantisation steps.
  U3DMeshDeclaration declaration;
  std::vector<U3DProgressiveBlockData> blocks;  // in resolution order
  // Faces with a repeated corner (or two corners at the same place) carry
  // no area and cannot be written as vertex splits; they are left out and
  // counted here.
  uint32_t droppedFaces = 0;
  // For each written position, the source position it carries: positions
  // come in the order of the splits, and source positions with equal
  // coordinates are written once (the first of them is named here); their
  // faces then share it, while normals, colours and texture coordinates stay
  // per corner.
  std::vector<uint32_t> sourcePosition;
  // Largest distance between a source position and its decoded position.
  double largestPositionError = 0;
};

// `declaration` gives the name, the exclude-normals bit and the shading
// descriptions; `mesh` the whole mesh (colours r g b a). Normals are written
// unless excluded, colours and texture coordinates as the shadings ask.
// Returns false with a one-line message when the mesh cannot be written
// (index out of range, coordinates too far from the origin for the step).
bool U3DEncodeProgressiveMesh(const U3DMeshDeclaration& declaration,
                              const U3DMeshUnderConstruction& mesh,
                              const U3DProgressiveEncodeOptions& options,
                              U3DProgressiveEncoding* out, std::string& error);

}  // namespace u3d

#endif
