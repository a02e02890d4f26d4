#ifndef ZUNO_POSTER_UPDATE_H
#define ZUNO_POSTER_UPDATE_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ZUNORenderCamera.h"
#include "ZUNORenderExport.h"
#include "ZUNORenderer.h"

struct ZUNOScene;
class ZUNOPosterDraft;

struct ZUNOPosterOptions {
  // The picture's size in pixels: twice the page's 792 x 612 points, so a
  // viewer that shows the page at its size averages four pixels into one.
  // Drawing more samples than the picture keeps would only cost time.
  int width = 1584;
  int height = 1224;
  int jpegQuality = 85;
  int supersample = 1;
  // Threads that draw and compress the picture; 0: as many as are worth it.
  unsigned threads = 0;
  // Kept threads to draw on (null: threads are started for this poster).
  ZUNORenderWorkers* workers = nullptr;
  // The poster drawn ahead while the file was written, taken when it shows
  // the file's view on the file's background (null: drawn now).
  ZUNOPosterDraft* draft = nullptr;
  // Filled in by ZUNOAppendPoster: the size of the JPEG it embedded.
  size_t* posterBytes = nullptr;
};

// Gives a 3D PDF that our writer produced a still picture of its default
// view, for viewers without 3D. The picture is appended as an incremental
// update after the file's "%%EOF": the image, a form that draws it over the
// page, and the 3D annotation again with that form as its normal appearance,
// with a cross-reference section whose trailer points back with /Prev. The
// bytes before the update stay exactly as they were.
//
// `pdf` is the file, open for reading and writing (a host's staging file: the
// update goes into it in place, nothing is copied); `name` names it in
// messages. The view and background are read from the file's own objects, so
// the picture shows what the default view shows. On any failure the file is
// cut back to the size it had and the result is false with a one-line message.
ZUNORENDER_API bool ZUNOAppendPoster(FILE* pdf, const std::string& name, const ZUNOScene& scene,
                                     const ZUNOPosterOptions& options, std::string& error);

// A poster drawn ahead, while its 3D PDF is still being written: from the
// scene's default view as our writer states it, on `background` (the
// writer's option text, "r g b" from 0 to 1; empty for its black), with the
// default ZUNOPosterOptions. Drawing starts at once on a thread of its own
// (and `workers`' threads, when given). ZUNOAppendPoster takes the picture
// only when the file's view and background are exactly those it was drawn
// for, and otherwise draws the poster from the file; either way the bytes
// are the same. `scene` and `workers` must outlive the draft; the destructor
// waits for the drawing.
class ZUNORENDER_API ZUNOPosterDraft {
 public:
  ZUNOPosterDraft(const ZUNOScene& scene, const std::string& background, ZUNORenderWorkers* workers);
  ~ZUNOPosterDraft();
  ZUNOPosterDraft(const ZUNOPosterDraft&) = delete;
  ZUNOPosterDraft& operator=(const ZUNOPosterDraft&) = delete;

  // Waits for the drawing. True, with the picture in `jpeg`, when it was
  // drawn with this camera, background and options.
  bool Take(const ZUNORenderCamera& camera, const float background[3], const ZUNORenderOptions& options, int quality,
            std::vector<uint8_t>& jpeg);

  struct Drawing;

 private:
  std::unique_ptr<Drawing> drawing_;
};

// The picture as ZUNOAppendPoster embeds it: drawn in bands on up to
// `threads` threads (0: as many as are worth it; `workers`' when given), each
// band compressed by the thread that drew it, into one baseline JPEG with a
// restart marker between bands. Its bytes are the same whatever the number
// of threads. False with a message when the picture cannot be drawn or
// compressed.
ZUNORENDER_API bool ZUNODrawPosterJPEG(const ZUNOScene& scene, const ZUNORenderCamera& camera,
                                       const ZUNORenderOptions& options, int quality, unsigned threads,
                                       std::vector<uint8_t>& jpeg, std::string& error,
                                       ZUNORenderWorkers* workers = nullptr);

#endif
