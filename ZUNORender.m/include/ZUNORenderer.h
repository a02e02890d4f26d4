#ifndef ZUNO_RENDERER_H
#define ZUNO_RENDERER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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
// input always gives the same pixels; big pictures are drawn on several
// threads. False with a message for a size out of range (1 to 16384 each
// way, at most 64 million samples) or when memory runs out.
ZUNORENDER_API bool ZUNORenderScene(const ZUNOScene& scene, const ZUNORenderCamera& camera,
                                    const ZUNORenderOptions& options, ZUNOImage& out, std::string& error);

// One band of a picture drawn by ZUNORenderSceneInBands: pixel rows
// [firstRow, firstRow + rows), each `width` pixels of 3 bytes, rows `stride`
// bytes apart. The pixels are valid only during the call that receives them.
struct ZUNORenderBand {
  int index = 0;  // 0 for the top band
  int firstRow = 0;
  int rows = 0;
  int width = 0;
  const uint8_t* rgb = nullptr;
  size_t stride = 0;
  bool blank = false;   // no triangle reaches it: every pixel is the background
  // Pixels left of firstColumn or right of lastColumn are the background
  // (all are when firstColumn > lastColumn).
  int firstColumn = 0;
  int lastColumn = -1;
  unsigned worker = 0;  // which of the call's threads drew it (0 to threads - 1), for state kept per thread
};

// Threads kept for drawing one picture after another (the posters of a
// batch), so that a picture does not start threads of its own. Threads start
// when a drawing first asks for them and end with this object. Used by one
// drawing at a time.
class ZUNORENDER_API ZUNORenderWorkers {
 public:
  ZUNORenderWorkers();
  ~ZUNORenderWorkers();
  ZUNORenderWorkers(const ZUNORenderWorkers&) = delete;
  ZUNORenderWorkers& operator=(const ZUNORenderWorkers&) = delete;

  // The threads and their rounds, for the renderer's own use.
  struct State;
  State& Threads() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

// Takes a drawn band; false with a message stops the drawing.
using ZUNORenderBandSink = std::function<bool(const ZUNORenderBand& band, std::string& error)>;

// Draws what ZUNORenderScene draws, in bands of `bandRows` pixel rows (the
// last may be shorter), on up to `threads` threads, and hands each band to
// `sink` once it is drawn. `sink` is called from several threads at once for
// different bands, in no set order, and must not throw; the pixels of every
// band are the same whatever the number of threads. Only a band's own buffers
// are held, never the whole picture. The threads are `workers`' when given,
// else started for this call. False with a message as ZUNORenderScene, or
// with the sink's message when it stopped the drawing.
ZUNORENDER_API bool ZUNORenderSceneInBands(const ZUNOScene& scene, const ZUNORenderCamera& camera,
                                           const ZUNORenderOptions& options, int bandRows, unsigned threads,
                                           const ZUNORenderBandSink& sink, std::string& error,
                                           ZUNORenderWorkers* workers = nullptr);

// The threads worth drawing on: the processors this process may run on, 1 to 16.
ZUNORENDER_API unsigned ZUNORenderThreadsAvailable();

#endif
