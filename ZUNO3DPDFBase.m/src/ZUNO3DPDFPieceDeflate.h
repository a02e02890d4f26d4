#ifndef ZUNO_3DPDF_PIECE_DEFLATE_H
#define ZUNO_3DPDF_PIECE_DEFLATE_H

#include <cstddef>
#include <cstdint>
#include <functional>

#include "ZUNOResult.h"

// One zlib stream made of pieces compressed side by side. The model is cut
// into pieces of a fixed size; each is compressed on its own, primed with the
// 32 KiB of model before it as its dictionary, and ended with a sync flush
// (a byte boundary and no final block), so the pieces join into one stream;
// the last piece ends the stream. The cut never depends on the number of
// threads, so neither does a single byte of the output.
namespace zuno3dpdf {

// The size of every piece but the last.
constexpr uint32_t kDeflatePiece = 1u << 20;

// The most bytes DeflateInPieces can produce for `size` bytes of model.
uint64_t PieceDeflateBound(uint32_t size);

// Takes the compressed bytes in stream order; false stops the compression.
using DeflateSink = std::function<bool(const unsigned char* bytes, size_t length)>;

// Compresses `size` bytes of `data` at `level` (32 KiB window, memory level
// 8, default strategy) and hands the stream, header and check included, to
// `sink` in order. A model of one piece gives exactly zlib's one-call output.
// `threads` 0 takes as many as this process may run on. A failure (level
// refused, memory, a refusing sink) stops before the next piece is handed on.
ZUNOResult DeflateInPieces(const unsigned char* data, uint32_t size, int level, unsigned threads,
                           const DeflateSink& sink);

}  // namespace zuno3dpdf

#endif
