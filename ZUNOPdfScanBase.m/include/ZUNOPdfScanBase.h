#ifndef ZUNO_PDF_SCAN_BASE_H
#define ZUNO_PDF_SCAN_BASE_H

#include <cstdint>

#include "ZUNOPdfScanBaseExport.h"

class ZUNODocument;

// The general 3D PDF reader: finds the U3D models of any PDF (3D
// annotations, rich media annotations, embedded files) through qpdf. The
// framework uses it for PDF files that the 3D PDF plug-in's own reader does
// not recognise. It reads only, and like that plug-in it reads only when the
// environment variable ZUNO_READ_3DPDF is 1.
extern "C" {
ZUNOPDFSCAN_API int32_t ZUNOPdfScanLoader();
ZUNOPDFSCAN_API int32_t ZUNOPdfScanUnloader();
// 0 with a new reader document in *document, or ZUNO_NO_DOCUMENT (reading not
// enabled, or out of memory) with *document untouched.
ZUNOPDFSCAN_API int32_t ZUNOPdfScanReaderCreateDocument(ZUNODocument** document);
// Always ZUNO_NO_DOCUMENT: this plug-in writes nothing.
ZUNOPDFSCAN_API int32_t ZUNOPdfScanWriterCreateDocument(ZUNODocument** document);
}

#endif
