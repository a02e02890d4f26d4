#ifndef ZUNO_3DPDF_FIXED_SECTIONS_H
#define ZUNO_3DPDF_FIXED_SECTIONS_H

#include <cstdint>

#include "ZUNO3DPDFFileLayout.h"

// The parts of the written file that never change, byte for byte, and the
// lengths the cross-reference table is computed from. Readers of stored
// files rely on every one of these bytes: never edit them.
namespace zuno3dpdf {

// The header and the file identifier are what other modules recognise the
// file by (ZUNO3DPDFFileLayout.h).
inline constexpr const char (&kHeader)[sizeof(zuno3dpdf_layout::kHeader)] = zuno3dpdf_layout::kHeader;

inline constexpr char kBody1[] =
    "2 0 obj\r<</Type /Catalog /Pages 4 0 R /Outlines 3 0 R >>\rendobj\r"
    "3 0 obj\r<</Type /Outlines /Count 0>>\rendobj\r"
    "4 0 obj\r<</Type /Pages /Count 1 /Kids[5 0 R]>>\rendobj\r"
    "5 0 obj\r<</Type /Page /CropBox[0.0 0.0 792.0 612.0] /Parent 4 0 R /Rotate 0 /Annots 7 0 R "
    "/MediaBox[0.0 0.0 792.0 612.0] /Resources<</Font <</F1 17 0 R >> >>>>\rendobj\r"
    "6 0 obj\r<</Type /Annot /F 68 /Parent 5 0 R /Rect[0.0 0.0 792.0 612.0] /3DV 9 0 R /NM(3D1) "
    "/3DA<</NP true /A  /PO /DIS /I>> /Contents(3D Model) /Subtype /3D /3DD 1 0 R >>\rendobj\r"
    "7 0 obj\r[6 0 R ]\rendobj\r"
    "8 0 obj\r[13 0 R 14 0 R 15 0 R 16 0 R ]\rendobj\r";

inline constexpr char kBodySizeMarkup[] = "10 0 obj\r<</Subtype /Markup3D /3DA 6 0 R /3DV 9 0 R >>\rendobj\r";

inline constexpr char kBody12[] =
    "12 0 obj\r<</Subtype /Solid /Type /3DRenderMode>>\rendobj\r"
    "13 0 obj\r<</Type /3DView /XN(Left) /MS /M /CO 298.553 /IN(c2f30d78-8ae1-45d8-a2cc-988053bbdd06) /P 18 0 R "
    "/C2W[0.0 1.0 0.0 0.0 0.0 1.0 1.0 0.0 0.0 -308.591 -1.58547 46.355]>>\rendobj\r"
    "14 0 obj\r<</Type /3DView /XN(Top) /MS /M /CO 298.553 /IN(45d998f5-cef3-43b2-81a3-00cae1415f0c) /P 18 0 R "
    "/C2W[-1.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 -1.0 -10.0377 -1.58547 344.908]>>\rendobj\r"
    "15 0 obj\r<</Type /3DView /XN(Front) /MS /M /CO 298.553 /IN(93f6982f-16ea-43a6-9b63-f052bb7c59df) /P 18 0 R "
    "/C2W[-1.0 0.0 0.0 0.0 0.0 1.0 0.0 1.0 0.0 -10.0377 -300.138 46.355]>>\rendobj\r"
    "16 0 obj\r<</Type /3DView /XN(Isometric) /MS /M /CO 298.553 /IN(a86af238-7972-4704-903a-1081da45202b) "
    "/P 18 0 R /C2W[0.707107 -0.707107 0.0 -0.5 -0.5 0.707107 -0.5 -0.5 -0.707107 139.239 147.691 257.464]>>"
    "\rendobj\r"
    "17 0 obj\r<</Type /Font /Subtype /Type1 /Name /F1 /BaseFont /Helvetica /Encoding /MacRomanEncoding>>"
    "\rendobj\r";

inline constexpr char kBody2[] =
    "20 0 obj\r<</Type /3DLightingScheme /Subtype /CAD>>>\rendobj\r"
    "21 0 obj\r<</Type /XObject /Subtype /Form /FormType 1 /BBox[0.0 0.0 20.0 18.0] "
    "/Matrix[1.0 0.0 0.0 1.0 0.0 0.0]>>\rendobj\r"
    "22 0 obj\r<</Type /3DAnimationStyle /TM 1.0 /PC -1 /Subtype /Linear>>\rendobj\r"
    "23 0 obj\r[]\rendobj\r\n";

inline constexpr char kTail1[] =
    "trailer\r\n<</Size 24/Root 2 0 R "
    "/ID[<76c9b00317c6627076b845021faa2b5e><76c9b00317c6627076b845021faa2b5e>]>>\r\nstartxref\r\n";

inline constexpr char kTail2[] = "\r\n%%EOF\r\n";

inline constexpr char kCloseStream[] = "endstream\r\nendobj\r\n";

// Lengths without the terminating NUL.
inline constexpr uint32_t kHeaderSize = sizeof(kHeader) - 1;
inline constexpr uint32_t kBody1Size = sizeof(kBody1) - 1;
inline constexpr uint32_t kBodySizeMarkupSize = sizeof(kBodySizeMarkup) - 1;
inline constexpr uint32_t kBody12Size = sizeof(kBody12) - 1;
inline constexpr uint32_t kBody2Size = sizeof(kBody2) - 1;
inline constexpr uint32_t kTail1Size = sizeof(kTail1) - 1;
inline constexpr uint32_t kTail2Size = sizeof(kTail2) - 1;
inline constexpr uint32_t kCloseStreamSize = sizeof(kCloseStream) - 1;

static_assert(kHeaderSize == 16, "header section");
static_assert(kHeaderSize == zuno3dpdf_layout::kHeaderSize, "header section");
static_assert(kBody1Size == 576, "objects 2 to 8");
static_assert(kBodySizeMarkupSize == 62, "object 10");
static_assert(kBody12Size == 925, "objects 12 to 17");
static_assert(kBody2Size == 275, "objects 20 to 23");
static_assert(kTail1Size == 119, "trailer and startxref");
static_assert(kTail2Size == 9, "end of file");
static_assert(kCloseStreamSize == 19, "end of object 1");

// True when `text` holds `part` (both NUL-terminated): the fixed sections
// must carry the marks that ZUNO3DPDFFileLayout.h tells other modules.
constexpr bool Holds(const char* text, const char* part) {
  for (; *text; ++text) {
    size_t i = 0;
    while (part[i] && text[i] == part[i]) ++i;
    if (!part[i]) return true;
  }
  return false;
}
static_assert(Holds(kTail1, zuno3dpdf_layout::kFileID), "the trailer carries the file identifier");
static_assert(Holds(kTail1, "/Size 24/"), "the trailer counts the objects of the layout");
static_assert(Holds(kTail1, zuno3dpdf_layout::kStartXref), "the trailer ends with startxref");
static_assert(Holds(kTail2, zuno3dpdf_layout::kFileEnd), "the file ends with the end mark");

// Object 19 is not measured while writing: the table counts on this length.
inline constexpr uint32_t kDatesObjectSize = 92;

// Where objects start inside their sections.
inline constexpr uint32_t kBody1Positions[] = {0, 64, 108, 162, 329, 506, 530};      // objects 2 to 8
inline constexpr uint32_t kBody2Positions[] = {0, 59, 179, 255};                     // objects 20 to 23
// Objects 13 to 16 in their fixed form (written beside the fixed default view).
inline constexpr uint32_t kFixedNamedViewSizes[] = {182, 184, 184, 212};
inline constexpr uint32_t kRenderModeSize = 56;   // object 12, before the named views
inline constexpr uint32_t kFontObjectSize = 107;  // object 17, after them
static_assert(kRenderModeSize + 182 + 184 + 184 + 212 + kFontObjectSize == kBody12Size, "objects 12 to 17 in parts");


}  // namespace zuno3dpdf

#endif
