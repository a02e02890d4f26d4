// Up axes: each turn stands its axis on +Z, and turning back is exact.
#include <gtest/gtest.h>

#include <algorithm>

#include "ZUNOUpAxis.h"

namespace {

TEST(UpAxis, EachTurnStandsItsAxisOnZAndTurnsBackExactly) {
  struct Case {
    const char* text;
    double up[3];
  };
  const Case cases[] = {{"x", {1, 0, 0}},  {"-x", {-1, 0, 0}}, {"y", {0, 1, 0}},
                        {"+y", {0, 1, 0}}, {"-y", {0, -1, 0}}, {"z", {0, 0, 1}}, {"-z", {0, 0, -1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ZUNOUpAxis axis;
    ASSERT_TRUE(ZUNOParseUpAxis(c.text, axis));
    double toZ[16], back[16], product[16];
    ZUNOUpAxisToZ(axis, toZ);
    ZUNOUpAxisFromZ(axis, back);
    for (int row = 0; row < 3; ++row) {
      const double turned = toZ[row] * c.up[0] + toZ[4 + row] * c.up[1] + toZ[8 + row] * c.up[2];
      EXPECT_EQ(turned, row == 2 ? 1.0 : 0.0);
    }
    // A node's transform turned and turned back keeps its values.
    ZUNOScene scene;
    scene.nodes.resize(2);
    scene.nodes[1].parent = 0;
    const double placed[16] = {0.5, 0.25, 0, 0, -0.25, 0.5, 0, 0, 0, 0, 2, 0, 1.5, -3.25, 7, 1};
    std::copy(placed, placed + 16, scene.nodes[0].transform);
    std::copy(placed, placed + 16, scene.nodes[1].transform);
    ZUNOSceneTurnRoots(scene, toZ);
    ZUNOSceneTurnRoots(scene, back);
    ZUNOSceneMultiplyTransforms(back, toZ, product);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(scene.nodes[0].transform[i], placed[i]) << i;
      EXPECT_EQ(scene.nodes[1].transform[i], placed[i]) << i;
      EXPECT_EQ(product[i], i % 5 == 0 ? 1.0 : 0.0) << i;
    }
  }
  // glTF's +Y up: (x, y, z) -> (x, -z, y).
  double toZ[16];
  ZUNOUpAxisToZ(ZUNOUpAxis::PlusY, toZ);
  const double expected[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(toZ[i], expected[i]) << i;
  ZUNOUpAxis axis;
  for (const char* wrong : {"", "w", "yy", "Y", "--z"}) EXPECT_FALSE(ZUNOParseUpAxis(wrong, axis)) << wrong;
}

}  // namespace
