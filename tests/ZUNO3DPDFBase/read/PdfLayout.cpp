/*
 * Builds complete PDF files in memory from a few variable pieces and the fixed text blocks of
 * zuno3dpdf. Assemble joins them in object order and notes the offset of each object on the way,
 * then prints the cross-reference table from those notes. The small text functions supply the
 * usual pieces, Deflate the stream data, and SimpleFile combines them for tests that just need a
 * loadable file. Random content comes from fixed seeds, so each run gives the same bytes.
 */
#include "PdfLayout.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "ZUNO3DPDFFixedSections.h"

namespace pdflayout {

namespace {

// A format with three conversions, as in Background, ignores the fourth value. Output beyond 511
// characters would be cut off, and the decimal sign follows the current C locale, so texts must be
// made while that locale uses a point.
std::string Format(const char* format, double a, double b, double c, double d = 0.0) {
  char text[512];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

}  // namespace

std::string FixedView() {
  return "9 0 obj\r<</Type /3DView /CO 898.472 /XN(Default) /SA 23 0 R /LS 20 0 R /NA[] /NR true /P 18 0 R "
         "/RM 12 0 R /BG 11 0 R /IN(0879d927-87eb-417d-9365-0f68ad7a4617) /C2W[0.251755 -0.651806 0.71538 "
         "0.653526 0.659697 0.371084 -0.713809 0.374097 0.592054 665.432 -330.109 -556.616] /MS /M>>\rendobj\r";
}

// The rotation is constant and its last three numbers are the viewing direction. The view
// therefore looks at (tx, ty, tz) + co * (0.906923, 0.366421, -0.207912), each argument being
// rounded to three decimals first.
std::string ComputedView(double co, double tx, double ty, double tz) {
  return Format(
      "9 0 obj\r<</Type /3DView /CO %.3f /XN(Default) /SA 23 0 R /LS 20 0 R /NA[] /NR true /P 18 0 R /RM 12 0 R "
      "/BG 11 0 R /IN(0879d927-87eb-417d-9365-0f68ad7a4617) /C2W[-0.374607 0.927184 0.00000000000000479971 "
      "0.192772 0.0778851 0.978148 0.906923 0.366421 -0.207912 %.3f %.3f %.3f] /MS /M>>\rendobj\r",
      co, tx, ty, tz);
}

std::string Background(double red, double green, double blue) {
  return Format("11 0 obj\r<</Subtype /SC /C[%.3f %.3f %.3f]>>\rendobj\r", red, green, blue);
}

std::string PerspectiveProjection() { return "18 0 obj\r<</Subtype /P /FOV 30.0/PS /Min>>\rendobj\r"; }

std::string Dates() {
  return "19 0 obj\r<</CreationDate(D:20240102030405-00'00')/ModDate(D:20240102030405-00'00')>>\rendobj\r";
}

std::string Assemble(const Pieces& pieces, std::vector<uint32_t>* offsets, uint32_t* startxref) {
  std::string file(zuno3dpdf::kHeader);
  file += "1 0 obj\r\n<</Type /3D /Length " + std::to_string(pieces.lengthField) +
          " /AN 22 0 R /VA 0 0 R  /Filter /FlateDecode /Subtype /U3D>>stream\r\n";
  file += pieces.data;
  file += zuno3dpdf::kCloseStream;

  std::vector<uint32_t> entries(24, 0);
  entries[1] = 16;
  const uint32_t bodyStart = static_cast<uint32_t>(file.size());
  // Distances of objects 2 to 8 from the start of kBody1; with the block at 4136, object 3 is at
  // 4200. These numbers, like inBody12 and inBody2 below, must be changed together with the text
  // of their block, or the table points into the middle of objects.
  const uint32_t inBody1[] = {0, 64, 108, 162, 329, 506, 530};
  for (int n = 2; n <= 8; ++n) entries[n] = bodyStart + inBody1[n - 2];
  file += zuno3dpdf::kBody1;
  entries[9] = static_cast<uint32_t>(file.size());
  file += pieces.object9;
  entries[10] = static_cast<uint32_t>(file.size());
  file += zuno3dpdf::kBodySizeMarkup;
  entries[11] = static_cast<uint32_t>(file.size());
  file += pieces.object11;
  const uint32_t body12Start = static_cast<uint32_t>(file.size());
  const uint32_t inBody12[] = {0, 56, 238, 422, 606, 818};
  for (int n = 12; n <= 17; ++n) entries[n] = body12Start + inBody12[n - 12];
  file += zuno3dpdf::kBody12;
  entries[18] = static_cast<uint32_t>(file.size());
  file += pieces.object18;
  entries[19] = static_cast<uint32_t>(file.size());
  file += pieces.object19;
  const uint32_t body2Start = static_cast<uint32_t>(file.size());
  const uint32_t inBody2[] = {0, 59, 179, 255};
  for (int n = 20; n <= 23; ++n) entries[n] = body2Start + inBody2[n - 20];
  file += zuno3dpdf::kBody2;

  const uint32_t table = static_cast<uint32_t>(file.size());
  file += "xref\r\n0 24\r\n0000000000 65535 f\r\n";
  for (int n = 1; n < 24; ++n) {
    char entry[32];
    // Ten digits, five digits, the letter, two blanks and the line end make exactly 20 bytes, so
    // entry n starts 12 + 20 * n bytes after the table does.
    std::snprintf(entry, sizeof entry, "%010u 00000 n\r\n", entries[n]);
    file += entry;
  }
  file += zuno3dpdf::kTail1;
  file += std::to_string(table);
  file += zuno3dpdf::kTail2;
  if (offsets != nullptr) *offsets = entries;
  if (startxref != nullptr) *startxref = table;
  return file;
}

std::string Deflate(const std::string& model) {
  // compressBound gives the largest size the result can have, so the buffer is big enough even for
  // random data. compress2 then replaces room with the real size, to which the string is cut.
  uLongf room = compressBound(static_cast<uLong>(model.size()));
  std::string out(room, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &room, reinterpret_cast<const Bytef*>(model.data()),
            static_cast<uLong>(model.size()), Z_DEFAULT_COMPRESSION);
  out.resize(room);
  return out;
}

std::string ModelWithCompressedSize(size_t size, size_t compressedSize, std::string& compressed) {
  std::mt19937 random(11);
  std::string noise(size, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  // More random bytes give a longer stream, about one byte each.
  size_t low = 0, high = size;
  while (low <= high) {
    const size_t mid = (low + high) / 2;
    std::string model = noise.substr(0, mid) + std::string(size - mid, 'z');
    compressed = Deflate(model);
    if (compressed.size() == compressedSize) return model;
    if (compressed.size() < compressedSize) {
      low = mid + 1;
    } else {
      // high is unsigned, so subtracting 1 from a mid of 0 would wrap around and keep the loop
      // going. For 4000 bytes out of 10000 the first probe has 5000 random bytes and is too long,
      // the next has 2499 and is too short.
      if (mid == 0) break;
      high = mid - 1;
    }
  }
  // Not monotonic at this spot: look around where the search ended.
  for (size_t mid = low > 64 ? low - 64 : 0; mid <= std::min(size, low + 64); ++mid) {
    std::string model = noise.substr(0, mid) + std::string(size - mid, 'z');
    compressed = Deflate(model);
    if (compressed.size() == compressedSize) return model;
  }
  compressed.clear();
  return std::string();
}

std::string SampleModel(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  std::mt19937 random(seed);
  // The first half is random and the rest cycles through a to g. A model of 3 bytes is one random
  // byte followed by "bc"; a model of 1 byte is just "a", because 1 / 2 is 0.
  for (size_t i = 0; i < size; ++i) bytes[i] = i < size / 2 ? static_cast<char>(random()) : static_cast<char>('a' + i % 7);
  return bytes;
}

std::string SimpleFile(const std::string& model) {
  Pieces pieces;
  // The length field carries the size of the model before compression, not the number of stream
  // bytes.
  pieces.lengthField = static_cast<int64_t>(model.size());
  pieces.data = Deflate(model);
  pieces.object9 = FixedView();
  pieces.object11 = Background(0, 0, 0);
  pieces.object18 = PerspectiveProjection();
  pieces.object19 = Dates();
  return Assemble(pieces);
}

}  // namespace pdflayout
