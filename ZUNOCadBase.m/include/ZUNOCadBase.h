#ifndef ZUNOCAD_BASE_H
#define ZUNOCAD_BASE_H

#include <cstdint>

#include "ZUNOCadExport.h"

class ZUNODocument;

// Entry points of the CAD format plug-in (STEP, IGES, BREP), looked up by
// these plain names. Results are ZUNOResult codes as plain integers.
extern "C" {
// Nothing to set up or tear down; both return 0.
ZUNOCAD_API int32_t ZUNOCadLoader();
ZUNOCAD_API int32_t ZUNOCadUnloader();
// Makes a reader document; the caller owns it (release with LowerReference).
// ZUNO_NULL_ARGUMENT when `document` is null, ZUNO_NO_DOCUMENT when it cannot be made.
ZUNOCAD_API int32_t ZUNOCadReaderCreateDocument(ZUNODocument** document);
// The plug-in writes no CAD files: always ZUNO_NO_DOCUMENT (and *document = null).
ZUNOCAD_API int32_t ZUNOCadWriterCreateDocument(ZUNODocument** document);
}

#endif
