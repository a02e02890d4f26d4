#ifndef ZUNO_U3D_QUANTISATION_H
#define ZUNO_U3D_QUANTISATION_H

#include <cstddef>

namespace u3d {

// The position inverse quantisation factor of a mesh declaration, by the
// reference writer's rule: 2^exponent over the largest distance of a
// position from the centre of the positions' box (both in double precision),
// capped so that no quantised coordinate overflows 32 bits, rounded to single
// precision, then inverted and rounded again.
// `positions` holds `count` positions, x y z each.
float U3DPositionInverseQuant(const float* positions, size_t count, double exponent);

}  // namespace u3d

#endif
