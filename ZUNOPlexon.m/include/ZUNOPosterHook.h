#ifndef ZUNO_POSTER_HOOK_H
#define ZUNO_POSTER_HOOK_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct ZUNOScene;

// How the translation driver adds a poster (a still picture of the default
// view, for viewers without 3D) to the 3D PDFs it writes: it loads the
// renderer library by name, when it is installed, and calls this export.
// Without the library there is simply no poster.
namespace zuno_poster {

inline constexpr const char* kRendererLibrary = "ZUNORender";
inline constexpr const char* kAppendPosterExport = "ZUNORenderAppendPoster";
inline constexpr const char* kOpenWorkersExport = "ZUNORenderOpenPosterWorkers";
inline constexpr const char* kCloseWorkersExport = "ZUNORenderClosePosterWorkers";
inline constexpr const char* kStartDraftExport = "ZUNORenderStartPosterDraft";
inline constexpr const char* kDropDraftExport = "ZUNORenderDropPosterDraft";

// `workers`: threads kept for posters (from OpenWorkersFunction), or null to
// have the poster start its own; `draft`: the poster drawn ahead for this
// file (from StartDraftFunction), taken when it shows the file's view, or
// null; `pdf`: the complete file of the 3D PDF
// writer, open for reading and writing (the run's own staging file); `name`:
// the output path, for messages; `scene`: the model the file holds. Appends
// the poster after the file as an incremental update and returns 0. On
// failure returns a failure code, leaves the file cut back to the size it
// had, and writes a one-line message naming `name` into `error`
// (NUL-terminated, at most `errorSize` bytes).
using AppendPosterFunction = int32_t (*)(void* workers, void* draft, FILE* pdf, const char* name,
                                         const ZUNOScene* scene, char* error, size_t errorSize);

// Threads kept from one poster to the next, for one poster at a time: null
// when they cannot be had. Each one opened is closed once.
using OpenWorkersFunction = void* (*)();
using CloseWorkersFunction = void (*)(void* workers);

// Starts drawing the poster of `scene` while its file is being written, on
// the writer's background option text `background` ("" for none), on
// `workers` (or null): null when it cannot be started. `scene` and `workers`
// must stay until the draft is dropped, once, which waits for the drawing.
using StartDraftFunction = void* (*)(void* workers, const ZUNOScene* scene, const char* background);
using DropDraftFunction = void (*)(void* draft);

}  // namespace zuno_poster

#endif
