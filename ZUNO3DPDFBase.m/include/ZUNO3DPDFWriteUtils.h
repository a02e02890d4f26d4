#ifndef ZUNO_3DPDF_WRITE_UTILS_H
#define ZUNO_3DPDF_WRITE_UTILS_H

#include <cstdint>
#include <cstdio>

#include "ZUNO3DPDFExport.h"
#include "ZUNOResult.h"

class ZUNO3DPDFDocument;
class ZUNOFilePath;

// Writes the plug-in's one kind of file: a fixed one-page 3D PDF around a
// zlib-compressed U3D stream, in one forward pass, with the cross-reference
// table computed from a running byte count.
//
// Every piece is written by a step: a builder (Get...) formats the piece into
// a fresh block from ZUNOMemoryManager and hands it out through `text`; the
// writer (Write...) writes it with one fwrite, adds its length to `count`
// only when every byte went out, and gives the block back. Writers return
// ZUNO_NULL_ARGUMENT for a null file and ZUNO_FAILURE for anything not fully written.
class ZUNO3DPDF_API ZUNO3DPDFWriteUtils {
 public:
  ZUNO3DPDFWriteUtils& operator=(const ZUNO3DPDFWriteUtils& other);
  ZUNO3DPDFWriteUtils& operator=(ZUNO3DPDFWriteUtils&& other);

  // Writes the whole file for `size` bytes of U3D data at `path`, safely:
  // into a new file beside it, renamed over `path` only once complete and on
  // disk. On failure the path keeps whatever it held before. `data` and
  // `document` stay the caller's; `document` supplies the box and colour.
  static ZUNOResult CreatePDFFile(unsigned char* data, uint32_t size, const ZUNOFilePath& path,
                                  ZUNO3DPDFDocument* document);

 private:
  friend class ZUNO3DPDFWriteUtilsProbe;  // test access to the single steps

  // Object 1: dictionary line, compressed data, close.
  static ZUNOResult GetDictionary(uint32_t size, char*& text);
  static ZUNOResult WriteDictionary(FILE* file, uint32_t size, uint32_t& count);
  // Room the compressed form of `size` bytes may need (zlib's worst case
  // included); the output of Deflate must have at least this many bytes.
  static uint64_t DeflateBufferSize(uint32_t size);
  static ZUNOResult Deflate(unsigned char* data, uint32_t size, int level, unsigned char* output,
                            uint64_t& compressedLength);
  static ZUNOResult WriteDeflatedData(FILE* file, unsigned char* data, uint32_t size, uint32_t& count);
  static ZUNOResult GetCloseStreamTail(char*& text);
  static ZUNOResult WriteCloseStream(FILE* file, uint32_t& count);

  // Objects 9 (default view) and 18 (projection), fitted to the model's
  // bounding sphere or fixed when it is unknown or unusable.
  static ZUNOResult CalculateBoundingSphere(float* box, float* centre, float& radius);
  static ZUNOResult GetCameraPositions(float radius, float* centre, bool fixedView, char*& text);
  static ZUNOResult WriteCameraPositions(FILE* file, ZUNO3DPDFDocument* document, bool& fixedView,
                                         float& radius, uint32_t& length, uint32_t& count);
  // The same, also handing out the centre the view was fitted to.
  static ZUNOResult WriteCameraPositionsAt(FILE* file, ZUNO3DPDFDocument* document, bool& fixedView,
                                           float& radius, float* centre, uint32_t& length, uint32_t& count);
  static ZUNOResult GetCameraAngle(float radius, bool fixedView, char*& text);
  static ZUNOResult WriteCameraAngle(FILE* file, float radius, bool fixedView, uint32_t& length,
                                     uint32_t& count);

  // Objects 12 to 17, with the named views 13 to 16 (index 0 to 3) fitted
  // like the default view: its distance, and the translation centre -
  // distance x the view's third axis. With the fixed default view they keep
  // their fixed bytes. `lengths` receives the lengths of objects 13 to 16.
  static ZUNOResult GetNamedView(int index, float radius, const float* centre, char*& text);
  static ZUNOResult WriteNamedViews(FILE* file, float radius, const float* centre, bool fixedView,
                                    uint32_t* lengths, uint32_t& count);

  // Objects 11 (background colour) and 19 (dates).
  static ZUNOResult GetBackgroundColor(ZUNO3DPDFDocument* document, char*& text);
  static ZUNOResult WriteBackGroundColor(FILE* file, ZUNO3DPDFDocument* document, uint32_t& length,
                                         uint32_t& count);
  static ZUNOResult GetCreationDate(char*& text);
  static ZUNOResult WriteCreationDate(FILE* file, uint32_t& count);

  // Cross-reference table (from object 2's offset and the lengths of objects
  // 9, 11 and 18) and the number after "startxref".
  // These count objects 13 to 16 in their fixed form; the ...WithViews
  // forms take their lengths (`namedViews`, four of them).
  static ZUNOResult GenerateXRefTable(uint32_t objectTwo, uint32_t length9, uint32_t length11,
                                      uint32_t length18, char*& text);
  static ZUNOResult WriteXRefTable(FILE* file, uint32_t objectTwo, uint32_t length9, uint32_t length11,
                                   uint32_t length18, uint32_t& count);
  static ZUNOResult GenerateXRefTableWithViews(uint32_t objectTwo, uint32_t length9, uint32_t length11,
                                               const uint32_t* namedViews, uint32_t length18, char*& text);
  static ZUNOResult WriteXRefTableWithViews(FILE* file, uint32_t objectTwo, uint32_t length9, uint32_t length11,
                                            const uint32_t* namedViews, uint32_t length18, uint32_t& count);
  static ZUNOResult GetXRefTableOffset(uint32_t offset, char*& text);
  static ZUNOResult WriteXRefTableOffset(FILE* file, uint32_t offset, uint32_t& count);

  // The fixed sections of the layout.
  static ZUNOResult WriteSectionData(FILE* file, const unsigned char* bytes, uint32_t size, uint32_t& count);
  static ZUNOResult WriteSectionDataHeader(FILE* file, uint32_t& count);
  static ZUNOResult WriteSectionDataBody_1(FILE* file, uint32_t& count);
  static ZUNOResult WriteSectionDataBodySize_Markup(FILE* file, uint32_t& count);
  static ZUNOResult WriteSectionDataBody_12(FILE* file, uint32_t& count);
  static ZUNOResult WriteSectionDataBody_2(FILE* file, uint32_t& count);
  static ZUNOResult WriteSectionDataTail_1(FILE* file, uint32_t& count);
  static ZUNOResult WriteSectionDataTail_2(FILE* file, uint32_t& count);
};

#endif
