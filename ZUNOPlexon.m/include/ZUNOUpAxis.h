#ifndef ZUNO_UP_AXIS_H
#define ZUNO_UP_AXIS_H

#include <string>

#include "ZUNOPlexonExport.h"
#include "ZUNOScene.h"

// The axis a file's models stand on. The scene's world is +Z up; a file of
// another convention is turned onto it by a quarter or half turn, which only
// swaps and negates coordinates, so turning back gives them exactly.
enum class ZUNOUpAxis { PlusX, MinusX, PlusY, MinusY, PlusZ, MinusZ };

// The reader option naming the input's up axis: "x", "y", "z", "-x", "-y"
// or "-z" ("+x" and the like too).
constexpr const char* kZUNOUpAxisOption = "*.Reader.UpAxis";

// Parses one of the names above; false for any other text.
ZUNOPLEXON_API bool ZUNOParseUpAxis(const std::string& text, ZUNOUpAxis& axis);

// The rotation (column-major 4x4) taking a model whose up is `axis` to +Z
// up: +Y up turns with (x, y, z) -> (x, -z, y).
ZUNOPLEXON_API void ZUNOUpAxisToZ(ZUNOUpAxis axis, double out[16]);
// Its inverse: from the scene's +Z up back to `axis` up.
ZUNOPLEXON_API void ZUNOUpAxisFromZ(ZUNOUpAxis axis, double out[16]);

// Composes `turn` into the transform of every root node (turn * transform),
// so the whole tree turns while no geometry changes.
ZUNOPLEXON_API void ZUNOSceneTurnRoots(ZUNOScene& scene, const double turn[16]);

#endif
