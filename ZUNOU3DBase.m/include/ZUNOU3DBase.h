#ifndef ZUNO_U3D_BASE_H
#define ZUNO_U3D_BASE_H

#include <cstdint>

#include "ZUNOU3DBaseExport.h"

class ZUNODocument;

// The plain entry points of the U3D format plug-in (document type "U3D").
// Results are the framework's result codes as plain integers.
extern "C" {
// Nothing to set up or tear down: both return 0.
ZUNOU3DBASE_API int32_t ZUNOU3DLoader();
ZUNOU3DBASE_API int32_t ZUNOU3DUnloader();
// A new reader or writer document into *document (0). Null `document`:
// ZUNO_NULL_ARGUMENT. Out of memory: *document = null and ZUNO_NO_DOCUMENT. The caller owns
// the document and deletes it (or drops its last counted reference).
ZUNOU3DBASE_API int32_t ZUNOU3DReaderCreateDocument(ZUNODocument** document);
ZUNOU3DBASE_API int32_t ZUNOU3DWriterCreateDocument(ZUNODocument** document);
}

#endif
