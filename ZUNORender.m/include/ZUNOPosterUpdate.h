#ifndef ZUNO_POSTER_UPDATE_H
#define ZUNO_POSTER_UPDATE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ZUNORenderCamera.h"
#include "ZUNORenderExport.h"
#include "ZUNORenderer.h"

struct ZUNOScene;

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
