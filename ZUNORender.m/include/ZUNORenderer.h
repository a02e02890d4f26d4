#ifndef ZUNO_RENDERER_H
#define ZUNO_RENDERER_H

#include <string>

#include "ZUNOImage.h"
#include "ZUNORenderCamera.h"
#include "ZUNORenderExport.h"

struct ZUNOScene;

struct ZUNORenderOptions {
  int width = 1600;
  int height = 1200;
  float background[3] = {1.0f, 1.0f, 1.0f};
  // Samples per pixel along each axis; the picture is their average.
  int supersample = 3;
};

// Draws every mesh of the scene under its nodes' transforms: depth-tested
// triangles, the materials' diffuse colours or the per-vertex colours, lit by
// a headlight (light from the camera, both sides of a triangle lit); a part
// whose colour is close to the background is lifted and rim-lit so that it
// stands out (the background stays as given). The same
// input always gives the same pixels. False with a message for a size out of
// range (1 to 16384 each way, at most 64 million samples) or when memory runs out.
ZUNORENDER_API bool ZUNORenderScene(const ZUNOScene& scene, const ZUNORenderCamera& camera,
                                    const ZUNORenderOptions& options, ZUNOImage& out, std::string& error);

#endif
