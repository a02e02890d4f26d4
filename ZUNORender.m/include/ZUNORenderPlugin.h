#ifndef ZUNO_RENDER_PLUGIN_H
#define ZUNO_RENDER_PLUGIN_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "ZUNORenderExport.h"

class ZUNODocument;
struct ZUNOScene;

// The renderer as the framework loads it by name: a format plug-in that writes
// PNG previews (it reads nothing), and the poster export of ZUNOPosterHook.h.
// Plain, undecorated names for the host.
extern "C" {

// Nothing to set up or tear down; both return 0.
ZUNORENDER_API int32_t ZUNORenderLoader();
ZUNORENDER_API int32_t ZUNORenderUnloader();

// No reader: *document is set to null and ZUNO_NO_DOCUMENT is returned (ZUNO_NULL_ARGUMENT
// for a null `document`).
ZUNORENDER_API int32_t ZUNORenderReaderCreateDocument(ZUNODocument** document);
// A document that draws the imported model into a PNG file. The caller owns
// *document. Returns 0, ZUNO_NULL_ARGUMENT for a null `document`, ZUNO_NO_DOCUMENT when out of
// memory. User options: "*.Writer.View" (iso, front, top, left or default, the
// 3D PDF's default view), "*.Writer.PreviewSize" ("WxH", default 1600x1200),
// "*.Writer.BackgroundColor" (default white).
ZUNORENDER_API int32_t ZUNORenderWriterCreateDocument(ZUNODocument** document);

// See zuno_poster::AppendPosterFunction, OpenWorkersFunction, CloseWorkersFunction,
// StartDraftFunction and DropDraftFunction.
ZUNORENDER_API int32_t ZUNORenderAppendPoster(void* workers, void* draft, FILE* pdf, const char* name,
                                              const ZUNOScene* scene, char* error, size_t errorSize);
ZUNORENDER_API void* ZUNORenderOpenPosterWorkers();
ZUNORENDER_API void ZUNORenderClosePosterWorkers(void* workers);
ZUNORENDER_API void* ZUNORenderStartPosterDraft(void* workers, const ZUNOScene* scene, const char* background);
ZUNORENDER_API void ZUNORenderDropPosterDraft(void* draft);
}

#endif
