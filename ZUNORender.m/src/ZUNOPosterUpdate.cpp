#include "ZUNOPosterUpdate.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ZUNO3DPDFFileLayout.h"
#include "ZUNOFileIO.h"
#include "ZUNOJpegBands.h"
#include "ZUNORenderer.h"

namespace {

namespace layout = zuno3dpdf_layout;

// What the update needs from the original file: its size, where its table
// starts, and the text of the objects the update reads or replaces.
struct OwnLayout {
  uint64_t size = 0;
  uint64_t xref = 0;
  std::string annotation, view, background, projection;
};

// "N 0 obj" and the CR and "<<" that open each object's dictionary.
std::string ObjectStart(int object) { return std::to_string(object) + " 0 obj\r<<"; }

bool ReadAt(FILE* stream, uint64_t offset, size_t count, std::string& out) {
  out.assign(count, '\0');
  if (ZUNOFileIO::Seek(stream, static_cast<int64_t>(offset), SEEK_SET).IsFailure()) return false;
  const size_t got = fread(&out[0], 1, count, stream);
  out.resize(got);
  return got == count;
}

// An object's text from its first byte up to and including "endobj", read
// from at most 1024 bytes.
bool ReadObject(FILE* stream, uint64_t size, uint64_t offset, const std::string& header, std::string& out) {
  if (offset >= size) return false;
  const size_t count = static_cast<size_t>(std::min<uint64_t>(1024, size - offset));
  std::string text;
  if (!ReadAt(stream, offset, count, text)) return false;
  if (text.compare(0, header.size(), header) != 0) return false;
  const size_t end = text.find("endobj");
  if (end == std::string::npos) return false;
  out = text.substr(0, end + 6);
  return true;
}

bool ReadLayout(FILE* stream, OwnLayout& layout, std::string& why) {
  if (ZUNOFileIO::Measure(stream, layout.size).IsFailure() || layout.size < 64) {
    why = "is too short to be a 3D PDF of ours";
    return false;
  }
  std::string tail;
  const size_t tailSize = static_cast<size_t>(std::min<uint64_t>(40, layout.size));
  if (!ReadAt(stream, layout.size - tailSize, tailSize, tail)) {
    why = "cannot be read";
    return false;
  }
  const size_t endSize = std::strlen(layout::kFileEnd);
  const size_t mark = tail.rfind(layout::kStartXref);
  if (mark == std::string::npos || tail.size() < endSize ||
      tail.compare(tail.size() - endSize, endSize, layout::kFileEnd) != 0) {
    why = "does not end the way our 3D PDF files end";
    return false;
  }
  const char* digits = tail.data() + mark + std::strlen(layout::kStartXref);
  auto parsed = std::from_chars(digits, tail.data() + tail.size(), layout.xref);
  if (parsed.ec != std::errc() || layout.xref >= layout.size) {
    why = "has an unreadable cross-reference offset";
    return false;
  }
  std::string table;
  const size_t tableSize = layout::kTableStartSize + layout::kTableEntrySize * layout::kObjectCount;
  if (!ReadAt(stream, layout.xref, tableSize, table) ||
      table.compare(0, layout::kTableStartSize, layout::kTableStart) != 0) {
    why = "has no cross-reference table of our layout";
    return false;
  }
  auto entry = [&](int object, uint64_t& offset) {
    const char* at = table.data() + layout::kTableStartSize + layout::kTableEntrySize * object;
    return std::from_chars(at, at + 10, offset).ec == std::errc();
  };
  uint64_t annotation = 0, view = 0, background = 0, projection = 0;
  if (!entry(layout::kAnnotationObject, annotation) || !entry(layout::kDefaultViewObject, view) ||
      !entry(layout::kBackgroundObject, background) || !entry(layout::kProjectionObject, projection) ||
      !ReadObject(stream, layout.size, annotation, ObjectStart(layout::kAnnotationObject), layout.annotation) ||
      !ReadObject(stream, layout.size, view, ObjectStart(layout::kDefaultViewObject), layout.view) ||
      !ReadObject(stream, layout.size, background, ObjectStart(layout::kBackgroundObject), layout.background) ||
      !ReadObject(stream, layout.size, projection, ObjectStart(layout::kProjectionObject), layout.projection)) {
    why = "does not hold the objects of our 3D PDF layout";
    return false;
  }
  return true;
}

// The background of the default view, "[r g b]" after /C in its object.
void ReadBackground(const std::string& object, float colour[3]) {
  const size_t at = object.find("/C[");
  if (at == std::string::npos) return;
  const char* p = object.data() + at + 3;
  const char* end = object.data() + object.size();
  float parsed[3];
  for (float& value : parsed) {
    while (p < end && *p == ' ') ++p;
    double number = 0;
    auto result = std::from_chars(p, end, number);
    if (result.ec != std::errc()) return;
    value = static_cast<float>(number < 0 ? 0 : number > 1 ? 1 : number);
    p = result.ptr;
  }
  for (int i = 0; i < 3; ++i) colour[i] = parsed[i];
}

std::string Format(const char* format, uint64_t a, uint64_t b = 0, uint64_t c = 0, uint64_t d = 0) {
  char buffer[256];
  const int n = snprintf(buffer, sizeof buffer, format, a, b, c, d);
  return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

// Everything the update appends after the file's `size` bytes, given the
// picture: the image, the form that draws it over the page, the annotation
// again with that form as its appearance, and a table whose trailer points
// back to the file's own.
bool BuildUpdate(const OwnLayout& layout, int width, int height, const std::vector<uint8_t>& jpeg,
                 std::string& update, std::string& why) {
  const size_t close = layout.annotation.rfind(">>");
  const size_t dictStart = layout.annotation.find("<<");
  if (close == std::string::npos || dictStart == std::string::npos || dictStart > close) {
    why = "the 3D annotation has an unexpected form";
    return false;
  }
  // The update's own objects: the picture, and the form that draws it.
  const uint64_t imageObject = layout::kObjectCount, formObject = layout::kObjectCount + 1;
  const std::string drawing = "q 792 0 0 612 0 0 cm /Im0 Do Q\n";
  uint64_t offset = layout.size;
  const uint64_t imageAt = offset;
  update = Format("%" PRIu64 " 0 obj\n<</Type /XObject /Subtype /Image /Width %" PRIu64 " /Height %" PRIu64
                  " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length %" PRIu64 ">>\nstream\n",
                  imageObject, static_cast<uint64_t>(width), static_cast<uint64_t>(height), jpeg.size());
  update.append(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
  update += "\nendstream\nendobj\n";
  const uint64_t formAt = offset + update.size();
  update += Format("%" PRIu64 " 0 obj\n<</Type /XObject /Subtype /Form /FormType 1 /BBox [0 0 792 612] "
                   "/Matrix [1 0 0 1 0 0] /Resources <</XObject <</Im0 %" PRIu64 " 0 R>> >> /Length %" PRIu64
                   ">>\nstream\n",
                   formObject, imageObject, drawing.size()) +
            drawing + "endstream\nendobj\n";
  const uint64_t annotationAt = offset + update.size();
  update += std::to_string(layout::kAnnotationObject) + " 0 obj\n" +
            layout.annotation.substr(dictStart, close - dictStart) +
            Format("/AP <</N %" PRIu64 " 0 R>> >>\nendobj\n", formObject);
  const uint64_t xrefAt = offset + update.size();
  update += "xref\n0 1\n0000000000 65535 f\r\n" +
            Format("%" PRIu64 " 1\n%010" PRIu64 " 00000 n\r\n", layout::kAnnotationObject, annotationAt) +
            Format("%" PRIu64 " 2\n", imageObject) +
            Format("%010" PRIu64 " 00000 n\r\n%010" PRIu64 " 00000 n\r\n", imageAt, formAt);
  update += Format("trailer\n<</Size %" PRIu64 " /Root 2 0 R /Prev %" PRIu64 " /ID[", formObject + 1, layout.xref) +
            layout::kFileID + "]>>\nstartxref\n" + Format("%" PRIu64 "\n%%%%EOF\n", xrefAt);
  return true;
}

// Pixel rows a thread draws and compresses at a time: a multiple of the
// JPEG's 16-row blocks, and small enough that a band's buffers stay in the
// cache and the bands share out evenly between threads.
constexpr int kPosterBandRows = 16;

// At most this many threads draw a poster: beyond it, starting them costs
// about what they save.
constexpr unsigned kPosterThreads = 8;

// Cuts the file back to `size` bytes after a failed append.
void CutBack(FILE* pdf, uint64_t size) {
  (void)ZUNOFileIO::Truncate(pdf, size);
  (void)ZUNOFileIO::Seek(pdf, static_cast<int64_t>(size), SEEK_SET);
}

}  // namespace

bool ZUNODrawPosterJPEG(const ZUNOScene& scene, const ZUNORenderCamera& camera, const ZUNORenderOptions& options,
                        int quality, unsigned threads, std::vector<uint8_t>& jpeg, std::string& error,
                        ZUNORenderWorkers* workers) {
  if (threads == 0) {
    // With one or two cores the writer is busy on one of them while the
    // poster is drawn: a thread more than the cores gets the poster a larger
    // share of them, so it is ready sooner.
    const unsigned cores = ZUNORenderThreadsAvailable();
    threads = cores <= 2 ? cores + 1 : std::min(cores, kPosterThreads);
  }
  try {
    ZUNOJpegBands bands(options.width, options.height, kPosterBandRows, quality, threads);
    auto compress = [&](const ZUNORenderBand& band, std::string& why) {
      return bands.Add(band.index, band.rgb, band.stride, band.blank ? 1 : band.firstColumn,
                       band.blank ? 0 : band.lastColumn, band.worker, why);
    };
    return ZUNORenderSceneInBands(scene, camera, options, kPosterBandRows, threads, compress, error, workers) &&
           bands.Finish(jpeg, error);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  }
}

bool ZUNOAppendPoster(FILE* pdf, const std::string& name, const ZUNOScene& scene, const ZUNOPosterOptions& options,
                      std::string& error) {
  if (pdf == nullptr || fflush(pdf) != 0) {
    error = name + ": the file to add the poster to is not open";
    return false;
  }
  OwnLayout layout;
  std::string why;
  if (!ReadLayout(pdf, layout, why)) {
    error = name + ": " + why;
    return false;
  }
  ZUNORenderCamera camera;
  if (!ZUNORenderCameraFromOwnPDF("\r" + layout.view + "\r" + layout.projection, camera)) {
    error = name + ": the file has no view fitted to the model, so no poster is drawn";
    return false;
  }
  ZUNORenderOptions render;
  render.width = options.width;
  render.height = options.height;
  render.supersample = options.supersample;
  render.background[0] = render.background[1] = render.background[2] = 0.0f;
  ReadBackground(layout.background, render.background);
  std::vector<uint8_t> jpeg;
  const bool drafted = options.draft && options.draft->Take(camera, render.background, render, options.jpegQuality, jpeg);
  if (!drafted &&
      !ZUNODrawPosterJPEG(scene, camera, render, options.jpegQuality, options.threads, jpeg, why, options.workers)) {
    error = name + ": the poster could not be drawn: " + why;
    return false;
  }
  if (options.posterBytes) *options.posterBytes = jpeg.size();
  std::string update;
  if (!BuildUpdate(layout, render.width, render.height, jpeg, update, why)) {
    error = name + ": " + why;
    return false;
  }
  // Appended in place: the file before it stays byte for byte as it was.
  const bool written = ZUNOFileIO::Seek(pdf, 0, SEEK_END).IsSuccess() &&
                       fwrite(update.data(), 1, update.size(), pdf) == update.size() && fflush(pdf) == 0;
  if (!written) {
    CutBack(pdf, layout.size);
    error = name + ": the poster could not be written (disk full?)";
    return false;
  }
  return true;
}
