#ifndef ZUNO_RENDER_RASTER_H
#define ZUNO_RENDER_RASTER_H

#include <cstddef>
#include <cstdint>

#include "ZUNORenderCamera.h"
#include "ZUNORenderTexture.h"
#include "ZUNORenderer.h"
#include "ZUNOScene.h"

namespace zuno_raster {

// A corner after projection: sample coordinates, depth, lit colour.
struct ScreenVertex {
  float x, y;
  float depth;  // smaller is nearer
  float r, g, b;
  // Texture coordinates divided by the camera distance, and 1 / distance
  // (1 and the plain coordinates in orthographic views): what interpolates
  // linearly across the screen.
  float tu = 0, tv = 0, iw = 1;
};

// One mesh as a node shows it: everything its triangles are set up from.
struct DrawItem {
  const ZUNOSceneMesh* mesh = nullptr;
  double world[16];
  double normalMatrix[9];
  float base[3] = {0.8f, 0.8f, 0.8f};
  const ZUNORenderTexture* texture = nullptr;  // null when the mesh has no texture coordinates
  uint64_t firstTriangle = 0;                  // its first triangle's number among all items' triangles
  // +1 or -1 for a closed mesh seen from outside: its triangles whose face
  // normal, times this, points along the view face away and are hidden
  // behind its others, so they are not drawn. 0: every triangle is drawn.
  int cull = 0;
};

// Fills `item` for a mesh under the `world` transform.
void PrepareItem(const ZUNOScene& scene, const ZUNOSceneMesh& mesh, const double world[16],
                 const ZUNORenderTexture* texture, DrawItem& item);

// Whether `mesh` under `world` is closed, every edge joining exactly two of
// its triangles in opposite directions: +1 when its triangles turn their
// face normals outwards, -1 inwards, 0 when it is not closed (or has more
// than 65536 triangles, or more positions than corners, which are not looked
// at).
int ClosedSide(const ZUNOSceneMesh& mesh, const double world[16]);

// A projected triangle, counter-clockwise in sample space, and the samples
// its bounding box covers (empty when x0 > x1 or y0 > y1).
struct ScreenTriangle {
  ScreenVertex v[3];
  float area = 0;
  int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
};

// Sample rows [firstRow, firstRow + rows) of the picture's sample grid, each
// `width` samples: colours (3 bytes a sample) and depths.
struct BandTarget {
  int width = 0;
  int firstRow = 0, rows = 0;
  float* depth = nullptr;
  uint8_t* rgb = nullptr;
};

// Projects, lights and bounds triangles for one camera and picture; shared
// read-only by every thread drawing the picture.
class Projector {
 public:
  Projector(const ZUNORenderCamera& camera, const ZUNORenderOptions& options);

  // Triangle `t` of `item`: false when it is not drawn (an index past the
  // positions, behind the camera, degenerate, or outside the picture). The
  // same input always gives the same triangle, whichever thread asks.
  bool Setup(const DrawItem& item, size_t t, ScreenTriangle& out) const;

 private:
  bool Project(const double p[3], const double n[3], const float colour[3], bool plain, ScreenVertex& out) const;
  void Shade(const float colour[3], bool plain, double cosine, double light, double out[3]) const;

  ZUNORenderCamera camera_;
  double c2w_[12];
  double scale_ = 1;
  double halfW_ = 0, halfH_ = 0;
  int width_ = 0, height_ = 0;  // in samples
  float background_[3] = {1.0f, 1.0f, 1.0f};
  double contrastTone_ = 0;  // 1 (white) on a dark background, 0 on a light one
};

// Draws the part of `triangle` that lies in the band: samples inside all
// three edges whose depth is nearer than the one already there.
void DrawTriangle(const ScreenTriangle& triangle, const ZUNORenderTexture* texture, BandTarget& band);

}  // namespace zuno_raster

#endif
