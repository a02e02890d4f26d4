#ifndef ZUNO_3DPDF_BASE_H
#define ZUNO_3DPDF_BASE_H

#include <cstdint>

#include "ZUNO3DPDFExport.h"

class ZUNODocument;

// The plain entry points the framework looks up by name. Results are the
// framework's result codes as plain integers.
extern "C" {
// Nothing to set up or tear down: both return 0.
ZUNO3DPDF_API int32_t ZUNO3DPDFLoader();
ZUNO3DPDF_API int32_t ZUNO3DPDFUnloader();
// A reader document into *document, only when the environment variable
// "ZUNO_READ_3DPDF" reads as 1; otherwise ZUNO_NO_DOCUMENT and *document untouched.
// Out of memory: *document = null and ZUNO_NO_DOCUMENT. The caller owns the document.
ZUNO3DPDF_API int32_t ZUNO3DPDFReaderCreateDocument(ZUNODocument** document);
// A writer document into *document (0), or null and ZUNO_NO_DOCUMENT.
ZUNO3DPDF_API int32_t ZUNO3DPDFWriterCreateDocument(ZUNODocument** document);
// Marks the library as one of the framework's plug-ins; returns 1.
ZUNO3DPDF_API int32_t VALTERRA_QOLM_INTERNAL_ZUNO3DPDFBase();
}

#endif
