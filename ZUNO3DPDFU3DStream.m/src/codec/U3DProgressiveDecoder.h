#ifndef ZUNO_U3D_PROGRESSIVE_DECODER_H
#define ZUNO_U3D_PROGRESSIVE_DECODER_H

#include <string>

#include "U3DBitReader.h"
#include "U3DMeshDeclaration.h"

namespace u3d {

// Decodes one progressive mesh continuation block (0xFFFFFF3C) of the mesh
// `declaration` describes, continuing `mesh` from its current resolution.
// `reader` is positioned right after the block's name field; the block's
// chain index, start and end resolution and every resolution update are read
// here. Blocks of one mesh must come in resolution order; what carries over
// between them lives in mesh.progressive.
//
// Returns false with a one-line message in `error` (without the file name)
// when the data is damaged or breaks the declaration's limits; `mesh` is then
// half-updated and must be dropped, never handed on.
//
// With `normalValues` false the normals' values are not worked out (they stay
// zero); everything else, the normals' indices and every check included, is
// decoded as always. Nothing read depends on those values, so a caller that
// wants only the positions (to measure the model) is spared their arithmetic.
bool U3DDecodeProgressiveContinuation(const U3DMeshDeclaration& declaration,
                                      U3DMeshUnderConstruction& mesh, U3DBitReader& reader,
                                      std::string& error, bool normalValues = true);

}  // namespace u3d

#endif
