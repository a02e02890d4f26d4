#ifndef ZUNO_TESTS_3DPDF_READ_PDF_LAYOUT_H
#define ZUNO_TESTS_3DPDF_READ_PDF_LAYOUT_H

#include <cstdint>
#include <string>
#include <vector>

// Files in the plug-in's layout, assembled here independently of the writer so
// that the reader can be fed exact byte positions and chosen damage.
namespace pdflayout {

// The pieces that vary from file to file; everything else is the fixed text.
struct Pieces {
  int64_t lengthField = 0;   // printed after /Length (may be anything, even negative)
  std::string data;          // the bytes between "stream\r\n" and "endstream"
  std::string object9;       // default view
  std::string object11;      // background
  std::string object18;      // projection
  std::string object19;      // dates
};

// Object texts as the writer lays them out.
std::string FixedView();  // 290 bytes
std::string ComputedView(double co, double tx, double ty, double tz);
std::string Background(double red, double green, double blue);
std::string PerspectiveProjection();  // 50 bytes
std::string Dates();                  // 92 bytes

// The whole file, with the cross-reference table computed from the pieces.
// `offsets` (when given) receives the 24 table entries and `startxref` the
// table's offset.
std::string Assemble(const Pieces& pieces, std::vector<uint32_t>* offsets = nullptr, uint32_t* startxref = nullptr);

// zlib data of `model`, at the default level.
std::string Deflate(const std::string& model);
// A model of `size` bytes whose zlib form is exactly `compressedSize` bytes
// (found by mixing random and constant bytes); empty when none was found.
std::string ModelWithCompressedSize(size_t size, size_t compressedSize, std::string& compressed);

// `size` bytes, half pseudo-random, half repetitive.
std::string SampleModel(size_t size, uint32_t seed = 7);

// A complete, loadable file for `model` with the fixed view and a black
// background.
std::string SimpleFile(const std::string& model);

}  // namespace pdflayout

#endif
