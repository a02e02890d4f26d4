#ifndef ZUNO_3DPDF_READ_UTILS_H
#define ZUNO_3DPDF_READ_UTILS_H

#include "ZUNO3DPDFExport.h"
#include "ZUNO3DPDFFileLayout.h"
#include "ZUNOMemoryManager.h"
#include "ZUNOResult.h"

class ZUNODefaultTxtBuffer;

// Reading steps for files laid out the way ZUNO3DPDFWriteUtils writes them.
// Static functions only; no state. Everything read from the file is treated
// as untrusted: a value that does not fit the file is refused, never used.
class ZUNO3DPDF_API ZUNO3DPDFReadUtils {
 public:
  ZUNO3DPDFReadUtils& operator=(const ZUNO3DPDFReadUtils& other);
  ZUNO3DPDFReadUtils& operator=(ZUNO3DPDFReadUtils&& other);

  // The /Length digits of object 1 start at this byte of every written file;
  // the bytes before them are the header and this fixed text.
  static constexpr unsigned int kLengthOffset = zuno3dpdf_layout::kSignatureSize;
  static constexpr const char* kObject1Start = zuno3dpdf_layout::kObject1Start;
  static constexpr unsigned int kObject1StartOffset = zuno3dpdf_layout::kHeaderSize;
  // "endstream\r\nendobj\r\n" lies between object 1's data and object 2.
  static constexpr unsigned int kStreamCloseLength = 19;
  // No inflated U3D stream may be larger than this (2 GiB).
  static constexpr unsigned int kMaxInflatedCapacity = 0x80000000u;

  // From the buffer's position: finds the first line that is exactly
  // "startxref", follows its number to the cross-reference table and takes
  // the offsets of object 1, of the end of object 1's data (entry 2 minus 19),
  // of object 9 and of object 11. Every offset is checked against the file:
  // the table must start with "xref", each entry must be readable and lie in
  // the file, and "endstream" must stand at the end of the data.
  // Results: ZUNO_NULL_ARGUMENT for a null buffer; ZUNO_FAILURE when the search reaches
  // the end of the file or a check fails. The outputs change only on success.
  // The buffer is left wherever the reading stopped.
  static ZUNOResult GetU3dBufferOffset(ZUNODefaultTxtBuffer* buffer, unsigned int& streamObjectOffset,
                                       unsigned int& streamEnd, unsigned int& viewObjectOffset,
                                       unsigned int& backgroundObjectOffset);

  // Checks the /Length number of object 1 (the size of the data before
  // compression) against what `compressedSize` bytes of a real model can
  // inflate to: a negative number, or one above ZUNOInflateLimit (64 times
  // the compressed size, at least 8 MiB) or kMaxInflatedCapacity, is refused
  // with ZUNO_FAILURE.
  // On success `capacity` holds the number.
  static ZUNOResult CheckInflatedCapacity(int lengthNumber, unsigned int compressedSize, unsigned int& capacity);

  // Inflates `compressedSize` bytes of zlib data (RFC 1950) into `output`, a
  // block from ZUNOMemoryManager that grows with the data, up to
  // `inflatedCapacity` bytes; whatever `output` held before is given back.
  // `inflatedLength` gets the number of bytes produced, also on failure (the
  // bytes before the damage). 0 when the stream ends cleanly within the
  // capacity and uses every input byte; ZUNO_FAILURE when zlib cannot be
  // started (nothing produced, the length untouched), when the data is
  // damaged, ends early, is followed by more bytes, would exceed the capacity,
  // or memory runs out.
  static ZUNOResult Inflate(const unsigned char* compressed, unsigned int compressedSize, ZUNOScopedBlock& output,
                            unsigned int& inflatedLength, unsigned int inflatedCapacity);
};

#endif
