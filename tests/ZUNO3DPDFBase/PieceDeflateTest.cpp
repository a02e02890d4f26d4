#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "ZUNO3DPDFPieceDeflate.h"

using zuno3dpdf::DeflateInPieces;
using zuno3dpdf::kDeflatePiece;

namespace {

// Random blocks that come back at distances below the window, so the pieces
// compress well only when each is primed with the bytes before it.
std::vector<uint8_t> RepeatingModel(size_t size) {
  std::mt19937 random(11);
  std::vector<uint8_t> block(20000);
  for (uint8_t& b : block) b = static_cast<uint8_t>(random());
  std::vector<uint8_t> model(size);
  for (size_t i = 0; i < size; ++i) model[i] = static_cast<uint8_t>(block[i % block.size()] + (i / 100000));
  return model;
}

struct Outcome {
  ZUNOResult result;
  std::vector<uint8_t> bytes;
  int calls = 0;
};

Outcome Compress(const std::vector<uint8_t>& model, unsigned threads, int level = -1, int refuseCall = 0) {
  Outcome out;
  out.result = DeflateInPieces(model.data(), static_cast<uint32_t>(model.size()), level, threads,
                               [&](const unsigned char* bytes, size_t length) {
                                 if (++out.calls == refuseCall) return false;
                                 out.bytes.insert(out.bytes.end(), bytes, bytes + length);
                                 return true;
                               });
  return out;
}

TEST(PieceDeflate, OneStreamWhateverTheThreads) {
  // Around the piece boundaries: one piece, one more byte, whole pieces
  // (no empty piece after them) and a short last piece.
  const size_t sizes[] = {kDeflatePiece, kDeflatePiece + 1, 2 * size_t(kDeflatePiece),
                          3 * size_t(kDeflatePiece) + 12345};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> model = RepeatingModel(size);
    const Outcome one = Compress(model, 1);
    ASSERT_EQ(one.result, 0u);
    for (unsigned threads : {2u, 3u, 8u}) {
      SCOPED_TRACE(threads);
      const Outcome many = Compress(model, threads);
      ASSERT_EQ(many.result, 0u);
      EXPECT_TRUE(many.bytes == one.bytes);
    }
    // zlib reads it as one stream, check included.
    std::vector<uint8_t> back(size + 1);
    uLongf backLength = static_cast<uLongf>(back.size());
    ASSERT_EQ(uncompress(back.data(), &backLength, one.bytes.data(), static_cast<uLong>(one.bytes.size())), Z_OK);
    back.resize(backLength);
    EXPECT_TRUE(back == model);
    // Hardly larger than one-call compression: the priming keeps matches
    // across the cuts.
    uLongf plainLength = compressBound(static_cast<uLong>(size));
    std::vector<uint8_t> plain(plainLength);
    ASSERT_EQ(compress2(plain.data(), &plainLength, model.data(), static_cast<uLong>(size), 6), Z_OK);
    EXPECT_LE(one.bytes.size(), plainLength + plainLength / 1000 + 16);
    if (size == kDeflatePiece) {
      EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + plainLength, one.bytes.begin()));
    }
    EXPECT_LE(one.bytes.size(), zuno3dpdf::PieceDeflateBound(static_cast<uint32_t>(size)));
  }
}

TEST(PieceDeflate, StopsAtARefusingSinkOrABadLevel) {
  const std::vector<uint8_t> model = RepeatingModel(4 * size_t(kDeflatePiece));
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    // The header, then the first piece refused: nothing more is handed on.
    const Outcome refused = Compress(model, threads, -1, 2);
    EXPECT_EQ(refused.result, ZUNO_FAILURE);
    EXPECT_EQ(refused.calls, 2);
    const Outcome badLevel = Compress(model, threads, 42);
    EXPECT_EQ(badLevel.result, ZUNO_FAILURE);
    EXPECT_EQ(badLevel.calls, 0);
  }
}

}  // namespace
