#ifndef ZUNO_SCENE_H
#define ZUNO_SCENE_H

#include <cstdint>
#include <string>
#include <vector>

#include "ZUNOPlexonExport.h"

// The model that documents exchange: a tree of nodes showing shared triangle
// meshes with materials. Plain data; every array is owned by the scene.

// How an image file's bytes are compressed.
enum class ZUNOImageFormat : uint32_t { None = 0, PNG = 1, JPEG = 2 };

// A texture picture. `encoded` holds the PNG or JPEG file it came from, byte
// for byte, so writers carry it without compressing it again (and modules
// without an image decoder can still pass it on). `pixels` holds the decoded
// picture where a reader decoded it: rows from the top, `channels` bytes per
// pixel (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA); it may be empty when
// `encoded` is set, and consumers that need pixels then decode `encoded`.
struct ZUNOSceneImage {
  std::string name;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t channels = 0;
  std::vector<uint8_t> pixels;
  ZUNOImageFormat format = ZUNOImageFormat::None;  // of `encoded`
  std::vector<uint8_t> encoded;
};

// What texture coordinates outside 0..1 do along one axis.
enum class ZUNOTextureWrap : uint32_t { Repeat = 0, Clamp = 1 };

// A material's base-colour texture: the image multiplies the diffuse colour.
// Texture coordinates follow U3D's convention: u = 0 is the image's left
// column, v = 0 its bottom row (the last row of `pixels`), v = 1 its top.
struct ZUNOSceneTexture {
  int32_t image = -1;         // index into ZUNOScene::images, -1 none
  uint32_t texCoordSet = 0;   // which coordinate set of the mesh; meshes hold set 0
  ZUNOTextureWrap wrapU = ZUNOTextureWrap::Repeat;
  ZUNOTextureWrap wrapV = ZUNOTextureWrap::Repeat;

  bool Present() const { return image >= 0; }
};

struct ZUNOSceneMaterial {
  std::string name;
  float diffuse[3] = {0.8f, 0.8f, 0.8f};
  float ambient[3] = {0.0f, 0.0f, 0.0f};
  float specular[3] = {0.0f, 0.0f, 0.0f};
  float emissive[3] = {0.0f, 0.0f, 0.0f};
  float opacity = 1.0f;     // 1 is opaque
  float shininess = 0.0f;   // 0 to 1
  ZUNOSceneTexture baseColorTexture;
};

// A triangle mesh. Positions are indexed by `indices` (three per triangle).
// Each attribute is either per position (its own index array empty, its
// array as long as the positions) or indexed per corner (its index array as
// long as `indices`), as U3D stores them.
struct ZUNOSceneMesh {
  std::string name;
  std::vector<float> positions;          // x y z per position
  std::vector<uint32_t> indices;         // 3 per triangle, into positions
  std::vector<float> normals;            // x y z each; may be empty
  std::vector<uint32_t> normalIndices;   // per corner; empty: use indices
  std::vector<float> colors;             // r g b a each, 0 to 1; may be empty
  std::vector<uint32_t> colorIndices;    // per corner; empty: use indices
  std::vector<float> texCoords;          // u v each (set 0, v = 0 at the image's bottom); may be empty
  std::vector<uint32_t> texCoordIndices; // per corner; empty: use indices
  int32_t material = -1;                 // index into ZUNOScene::materials, -1 none

  size_t TriangleCount() const { return indices.size() / 3; }
  size_t PositionCount() const { return positions.size() / 3; }
};

// A node of the tree. The transform maps the node's space into its parent's:
// a 4x4 matrix in column-major order (translation in elements 12, 13, 14).
struct ZUNOSceneNode {
  std::string name;
  int32_t parent = -1;            // index into ZUNOScene::nodes, -1 for a root
  double transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::vector<uint32_t> meshes;   // indices into ZUNOScene::meshes; a mesh may be shown by several nodes
};

struct ZUNOScene {
  std::vector<ZUNOSceneNode> nodes;   // a parent always comes before its children
  std::vector<ZUNOSceneMesh> meshes;
  std::vector<ZUNOSceneMaterial> materials;
  std::vector<ZUNOSceneImage> images;   // shared by the materials' textures

  // The default view read back from a 3D PDF: what the camera looks at and
  // the radius of the sphere it frames.
  bool hasView = false;
  float viewTarget[3] = {0, 0, 0};
  float viewRadius = 0;

  // The whole camera of that default view, when a 3D PDF of another tool
  // gives one: camera x, y and z axes then position in world coordinates (a
  // /C2W; the camera looks along its z axis) and the projection, so that a
  // picture of the default view shows what that file shows. Our own files
  // frame their model from the box and leave it unset.
  struct Camera {
    double cameraToWorld[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    bool orthographic = false;
    double orthoScale = 1;     // /OS: camera units times this give fractions of the smaller side
    double fieldOfView = 30;   // /FOV, degrees across the smaller side
  };
  bool hasCamera = false;
  Camera camera;

  bool hasBackground = false;
  float background[3] = {0, 0, 0};   // r g b, 0 to 1

  // The U3D file this scene came from, byte for byte, while the scene is
  // unchanged; writers of U3D copy it instead of encoding the scene.
  std::vector<uint8_t> originalU3D;

  // Set when the geometry could not be decoded (the bytes above may still be
  // valid): the message says why. Consumers that need geometry fail with it.
  std::string geometryError;

  // The world box a reader measured without decoding the geometry (which it
  // hands out only when asked, see ZUNOVisualizationRepresentation):
  // ZUNOSceneWorldBox gives it while the scene has no meshes.
  bool hasMeasuredBox = false;
  double measuredMin[3] = {0, 0, 0};
  double measuredMax[3] = {0, 0, 0};

  // What the reader left out of its source (animation, extra texture layers,
  // ...). Writers that convert the scene pass these on as warnings; a writer
  // that carries `originalU3D` loses none of it and says nothing.
  std::vector<std::string> leftOut;

  bool HasGeometry() const { return geometryError.empty() && !meshes.empty(); }
};

// A box growing point by point; empty until the first.
struct ZUNOSceneBox {
  double min[3] = {0, 0, 0};
  double max[3] = {0, 0, 0};
  bool empty = true;

  void Add(const double p[3]) {
    for (int i = 0; i < 3; ++i) {
      if (empty || p[i] < min[i]) min[i] = p[i];
      if (empty || p[i] > max[i]) max[i] = p[i];
    }
    empty = false;
  }
};

// out = a * b, column-major 4x4 transforms; `out` may not alias a or b.
inline void ZUNOSceneMultiplyTransforms(const double a[16], const double b[16], double out[16]) {
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[col * 4 + k];
      out[col * 4 + row] = sum;
    }
  }
}

// The point p under the column-major transform m.
inline void ZUNOSceneTransformPoint(const double m[16], const float p[3], double out[3]) {
  for (int row = 0; row < 3; ++row) out[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
}

// World transform of nodes[index] (column-major): the product of its
// ancestors' transforms, walked up from the node. A parent index that is not
// smaller than its child's marks a damaged tree: the walk stops there rather
// than loop. Header-only, for code that holds nodes without the framework.
inline void ZUNOSceneNodeWorldTransform(const std::vector<ZUNOSceneNode>& nodes, int32_t index, double out[16]) {
  for (int i = 0; i < 16; ++i) out[i] = (i % 5 == 0) ? 1.0 : 0.0;
  int32_t current = index;
  while (current >= 0 && size_t(current) < nodes.size()) {
    const ZUNOSceneNode& node = nodes[size_t(current)];
    double product[16];
    ZUNOSceneMultiplyTransforms(node.transform, out, product);
    for (int i = 0; i < 16; ++i) out[i] = product[i];
    if (node.parent >= current) break;
    current = node.parent;
  }
}

// Fills min[3]/max[3] with the box of every mesh under its nodes' world
// transforms (meshes hanging under no node count untransformed only when no
// node shows any mesh). Returns false for a scene without triangles.
ZUNOPLEXON_API bool ZUNOSceneWorldBox(const ZUNOScene& scene, double min[3], double max[3]);

// World transform of node `index` (column-major), the product of its
// ancestors' transforms.
ZUNOPLEXON_API void ZUNOSceneWorldTransform(const ZUNOScene& scene, int32_t index, double out[16]);

// Puts every mesh that no node shows under one new root node called `name`
// (appended to the nodes); nothing changes when every mesh is shown. What
// readers do for the internal option "AddTopNodeForFreeParts".
ZUNOPLEXON_API void ZUNOSceneAddTopNodeForFreeParts(ZUNOScene& scene, const std::string& name);

// Makes the node names unique, as a model tree needs: the second and later
// nodes of one name get " (2)", " (3)" and so on (skipping names taken).
ZUNOPLEXON_API void ZUNOSceneMakeNodeNamesUnique(ZUNOScene& scene);

// A copy of `mesh` where every attribute is indexed by `indices` (corners
// that differ in any attribute become separate positions). Handy for
// writers of formats with one index per vertex.
ZUNOPLEXON_API ZUNOSceneMesh ZUNOSceneUnifyVertices(const ZUNOSceneMesh& mesh);

// The image that material `material` of `scene` draws as its base colour, or
// null when it has none (or its index points nowhere).
ZUNOPLEXON_API const ZUNOSceneImage* ZUNOSceneBaseColorImage(const ZUNOScene& scene, int32_t material);

// Largest texture accepted: each side, and the decoded size in bytes.
constexpr uint32_t kZUNOMaxTextureSide = 8192;
constexpr uint64_t kZUNOMaxTextureBytes = uint64_t(256) << 20;

// Whether a picture of this size is within those limits; false with the
// reason in `why` (without the image's name). Inline: the U3D codec uses it
// without linking the framework.
inline bool ZUNOTextureSizeAllowed(uint64_t width, uint64_t height, uint64_t channels, std::string& why) {
  if (width == 0 || height == 0 || channels == 0 || channels > 4) {
    why = "it has no pixels";
    return false;
  }
  if (width > kZUNOMaxTextureSide || height > kZUNOMaxTextureSide) {
    why = std::to_string(width) + " x " + std::to_string(height) + " pixels is more than " +
          std::to_string(kZUNOMaxTextureSide) + " x " + std::to_string(kZUNOMaxTextureSide);
    return false;
  }
  if (width * height * channels > kZUNOMaxTextureBytes) {
    why = std::to_string(width) + " x " + std::to_string(height) + " pixels would take more than " +
          std::to_string(kZUNOMaxTextureBytes >> 20) + " MiB decoded";
    return false;
  }
  return true;
}

#endif
