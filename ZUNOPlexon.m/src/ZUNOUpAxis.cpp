#include "ZUNOUpAxis.h"

#include <cstring>

namespace {

// Row r of each turn: world coordinate r is sign * input coordinate axis.
struct Turn {
  int axis[3];
  int sign[3];
};

Turn TurnToZ(ZUNOUpAxis up) {
  switch (up) {
    case ZUNOUpAxis::PlusX: return {{2, 1, 0}, {-1, 1, 1}};    // (x, y, z) -> (-z, y, x)
    case ZUNOUpAxis::MinusX: return {{2, 1, 0}, {1, 1, -1}};   // (x, y, z) -> (z, y, -x)
    case ZUNOUpAxis::PlusY: return {{0, 2, 1}, {1, -1, 1}};    // (x, y, z) -> (x, -z, y)
    case ZUNOUpAxis::MinusY: return {{0, 2, 1}, {1, 1, -1}};   // (x, y, z) -> (x, z, -y)
    case ZUNOUpAxis::MinusZ: return {{0, 1, 2}, {1, -1, -1}};  // (x, y, z) -> (x, -y, -z)
    case ZUNOUpAxis::PlusZ: break;
  }
  return {{0, 1, 2}, {1, 1, 1}};
}

void FromTurn(const Turn& turn, bool inverse, double out[16]) {
  for (int i = 0; i < 16; ++i) out[i] = i == 15 ? 1.0 : 0.0;
  for (int row = 0; row < 3; ++row) {
    const int col = turn.axis[row];
    // The inverse of a signed permutation is its transpose.
    if (inverse) {
      out[row * 4 + col] = turn.sign[row];
    } else {
      out[col * 4 + row] = turn.sign[row];
    }
  }
}

}  // namespace

bool ZUNOParseUpAxis(const std::string& text, ZUNOUpAxis& axis) {
  struct Name {
    const char* text;
    ZUNOUpAxis axis;
  };
  static const Name kNames[] = {{"x", ZUNOUpAxis::PlusX},   {"+x", ZUNOUpAxis::PlusX}, {"-x", ZUNOUpAxis::MinusX},
                                {"y", ZUNOUpAxis::PlusY},   {"+y", ZUNOUpAxis::PlusY}, {"-y", ZUNOUpAxis::MinusY},
                                {"z", ZUNOUpAxis::PlusZ},   {"+z", ZUNOUpAxis::PlusZ}, {"-z", ZUNOUpAxis::MinusZ}};
  for (const Name& name : kNames) {
    if (text == name.text) {
      axis = name.axis;
      return true;
    }
  }
  return false;
}

void ZUNOUpAxisToZ(ZUNOUpAxis axis, double out[16]) { FromTurn(TurnToZ(axis), false, out); }

void ZUNOUpAxisFromZ(ZUNOUpAxis axis, double out[16]) { FromTurn(TurnToZ(axis), true, out); }

void ZUNOSceneTurnRoots(ZUNOScene& scene, const double turn[16]) {
  for (size_t n = 0; n < scene.nodes.size(); ++n) {
    ZUNOSceneNode& node = scene.nodes[n];
    // A parent that does not come before its child makes the node a root.
    if (node.parent >= 0 && size_t(node.parent) < n) continue;
    double turned[16];
    ZUNOSceneMultiplyTransforms(turn, node.transform, turned);
    std::memcpy(node.transform, turned, sizeof(turned));
  }
}
