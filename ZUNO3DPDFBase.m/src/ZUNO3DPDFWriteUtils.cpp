#include "ZUNO3DPDFWriteUtils.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <ctime>

#include "ZUNO3DPDFDocument.h"
#include "ZUNO3DPDFFixedSections.h"
#include "ZUNO3DPDFPieceDeflate.h"
#include "ZUNODate.h"
#include "ZUNOFileHandle.h"
#include "ZUNOFilePath.h"
#include "ZUNOMemoryManager.h"
#include "ZUNOOutputFile.h"
#include "ZUNOPointf.h"
#include "ZUNOVectorf.h"

using namespace zuno3dpdf;

namespace {

// Text buffer sizes of the builders.
constexpr size_t kDictionaryBuffer = 125;
constexpr size_t kCloseStreamBuffer = 20;
constexpr size_t kCameraPositionsBuffer = 400;
constexpr size_t kBackgroundColorBuffer = 100;
constexpr size_t kCameraAngleBuffer = 150;
constexpr size_t kNamedViewBuffer = 400;
constexpr size_t kCreationDateBuffer = 125;
constexpr size_t kXRefTableBuffer = 512;
constexpr size_t kXRefOffsetBuffer = 11;

// The largest model accepted: sizes in the file are 32-bit, and the
// compression buffers are twice the model.
constexpr uint32_t kLargestModel = 0x7FFFFFFFu;

// The camera looks along this direction; it is the third row of the view's
// rotation and the reader inverts the translation with it.
constexpr float kViewX = 0.906923f;
constexpr float kViewY = 0.366421f;
constexpr float kViewZ = -0.207912f;

const char kFixedView[] =
    "9 0 obj\r<</Type /3DView /CO 898.472 /XN(Default) /SA 23 0 R /LS 20 0 R /NA[] /NR true /P 18 0 R /RM 12 0 R "
    "/BG 11 0 R /IN(0879d927-87eb-417d-9365-0f68ad7a4617) /C2W[0.251755 -0.651806 0.71538 0.653526 0.659697 "
    "0.371084 -0.713809 0.374097 0.592054 665.432 -330.109 -556.616] /MS /M>>\rendobj\r";
static_assert(sizeof(kFixedView) - 1 == 290, "fixed default view");

const char kFittedViewFormat[] =
    "9 0 obj\r<</Type /3DView /CO %.3f /XN(Default) /SA 23 0 R /LS 20 0 R /NA[] /NR true /P 18 0 R /RM 12 0 R "
    "/BG 11 0 R /IN(0879d927-87eb-417d-9365-0f68ad7a4617) /C2W[-0.374607 0.927184 0.00000000000000479971 "
    "0.192772 0.0778851 0.978148 0.906923 0.366421 -0.207912 %.3f %.3f %.3f] /MS /M>>\rendobj\r";

// A named view fitted to the model: object number, name, distance, id,
// rotation text, translation.
const char kNamedViewFormat[] =
    "%d 0 obj\r<</Type /3DView /XN(%s) /MS /M /CO %.3f /IN(%s) /P 18 0 R /C2W[%s %.3f %.3f %.3f]>>\rendobj\r";

const char kPerspectiveProjection[] = "18 0 obj\r<</Subtype /P /FOV 30.0/PS /Min>>\rendobj\r";
static_assert(sizeof(kPerspectiveProjection) - 1 == 50, "perspective projection");

const char kOrthographicFormat[] = "18 0 obj\r<</FOV %.3f/OB/Min/OS %.6f/Subtype/O>>\rendobj\r";

const char kBackgroundFormat[] = "11 0 obj\r<</Subtype /SC /C[%.3f %.3f %.3f]>>\rendobj\r";

const char kDatesFormat[] =
    "19 0 obj\r<</CreationDate(D:%d%02d%02d%02d%02d%02d-00'00')/ModDate(D:%d%02d%02d%02d%02d%02d-00'00')>>"
    "\rendobj\r";

constexpr char kXRefHead[] = "xref\r\n0 24\r\n0000000000 65535 f\r\n0000000016 00000 n\r\n";
static_assert(zuno3dpdf::Holds(kXRefHead, zuno3dpdf_layout::kTableStart), "the table of the layout");

// The staging file the host opened for `path`, the document's own file, or
// null when the host stages nothing (or the output was renamed to .pdf).
ZUNOOutputFile* HostStagedOutput(ZUNO3DPDFDocument* document, const ZUNOFilePath& path) {
  ZUNOFileHandle handle;
  if (!document->GetFileHandle(handle).IsSuccess() || handle.IsNull()) return nullptr;
  ZUNOOutputFile* staged = handle->GetStagedOutput();
  if (staged == nullptr || staged->GetStream() == nullptr || !(handle->GetPath() == path)) return nullptr;
  return staged;
}

// A zero-filled text block of `size` bytes from the memory manager.
ZUNOScopedBlock NewText(size_t size) {
  ZUNOScopedBlock block(size);
  if (block.Get() != nullptr) memset(block.Get(), 0, size);
  return block;
}

// Formats into `block` (of `size` bytes). False when the text would not fit
// whole: a cut object would put every later offset off.
template <typename... Args>
bool FormatWhole(const ZUNOScopedBlock& block, size_t size, const char* format, Args... args) {
  const int written = snprintf(block.As<char>(), size, format, args...);
  return written >= 0 && static_cast<size_t>(written) < size;
}

// Hands a built text out through `text`.
ZUNOResult HandOut(ZUNOScopedBlock& block, char*& text) {
  text = static_cast<char*>(block.Release());
  return ZUNO_SUCCESS;
}

// The writer half of every step: one fwrite of the whole piece; `count`
// (and `length`, when given) change only when every byte went out.
ZUNOResult WriteWhole(FILE* file, const void* bytes, size_t size, uint32_t& count, uint32_t* length = nullptr) {
  if (fwrite(bytes, 1, size, file) != size) return ZUNO_FAILURE;
  count += static_cast<uint32_t>(size);
  if (length != nullptr) *length = static_cast<uint32_t>(size);
  return ZUNO_SUCCESS;
}

// Writes a built text and gives its block back, whatever the outcome.
ZUNOResult WriteText(FILE* file, char* text, uint32_t& count, uint32_t* length = nullptr) {
  const ZUNOResult result = WriteWhole(file, text, strlen(text), count, length);
  ZUNOMemoryManager::Deallocate(text);
  return result;
}

bool AllFinite(std::initializer_list<float> values) {
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Whether the fitted view and orthographic projection of this sphere can be
// written as PDF numbers: everything derived must be finite, and the scale
// must not print as zero.
// The translation of a view looking along `axis` from `distance` off
// `centre`: single precision, each product rounded before subtracting.
void ViewTranslation(const float* centre, float distance, const float* axis, float* translation) {
  const float products[3] = {distance * axis[0], distance * axis[1], distance * axis[2]};
  for (int i = 0; i < 3; ++i) translation[i] = centre[i] - products[i];
}

bool FittedViewIsWritable(const float* centre, float radius) {
  const float distance = radius + radius;
  const float tx = centre[0] - distance * kViewX;
  const float ty = centre[1] - distance * kViewY;
  const float tz = centre[2] - distance * kViewZ;
  const float scale = 1.0f / distance;
  const float fieldOfView = 28.64f / scale;
  if (!AllFinite({centre[0], centre[1], centre[2], radius, distance, tx, ty, tz, scale, fieldOfView})) return false;
  for (const zuno3dpdf_layout::NamedView& view : zuno3dpdf_layout::kNamedViews) {
    float t[3];
    ViewTranslation(centre, distance, view.rotation + 6, t);
    if (!AllFinite({t[0], t[1], t[2]})) return false;
  }
  // As "%.6f" prints it: some digit must be non-zero (whatever the separator).
  char printed[64];
  snprintf(printed, sizeof(printed), "%.6f", static_cast<double>(scale));
  return strpbrk(printed, "123456789") != nullptr;
}

// The largest file the layout can give for `size` bytes of model: the
// compressed pieces never exceed their bound, and the computed objects never exceed their buffers.
uint64_t LargestOutput(uint32_t size) {
  const uint64_t computed = (kDictionaryBuffer - 1) + (kCameraPositionsBuffer - 1) + (kBackgroundColorBuffer - 1) +
                            (kCameraAngleBuffer - 1) + kDatesObjectSize + (kXRefOffsetBuffer - 1) +
                            zuno3dpdf_layout::kNamedViewCount * (kNamedViewBuffer - 1);
  const uint64_t fixed = kHeaderSize + kCloseStreamSize + kBody1Size + kBodySizeMarkupSize + kBody12Size +
                         kBody2Size + 492 + kTail1Size + kTail2Size;
  return PieceDeflateBound(size) + computed + fixed;
}

}  // namespace

ZUNO3DPDFWriteUtils& ZUNO3DPDFWriteUtils::operator=(const ZUNO3DPDFWriteUtils&) { return *this; }
ZUNO3DPDFWriteUtils& ZUNO3DPDFWriteUtils::operator=(ZUNO3DPDFWriteUtils&&) { return *this; }

// ---- Assembly -------------------------------------------------------------

ZUNOResult ZUNO3DPDFWriteUtils::CreatePDFFile(unsigned char* data, uint32_t size, const ZUNOFilePath& path,
                                              ZUNO3DPDFDocument* document) {
  if (data == nullptr || document == nullptr) return ZUNO_NULL_ARGUMENT;
  // Refused before anything is written: the table holds 32-bit offsets.
  if (size > kLargestModel || LargestOutput(size) > 0xFFFFFFFFu) return ZUNO_FAILURE;

  // The host's staging file when it stages this output itself (to add a
  // poster before the file replaces the target); otherwise the file is
  // staged here and renamed over the output once complete.
  ZUNOOutputFile own;
  ZUNOOutputFile* output = HostStagedOutput(document, path);
  if (output == nullptr) {
    if (!own.Open(path).IsSuccess()) return ZUNO_FAILURE;
    output = &own;
  }
  FILE* file = output->GetStream();

  uint32_t count = 0;
  uint32_t objectTwo = 0;
  uint32_t length9 = 0;
  uint32_t length11 = 0;
  uint32_t length18 = 0;
  uint32_t namedViews[zuno3dpdf_layout::kNamedViewCount] = {0, 0, 0, 0};
  uint32_t xref = 0;
  bool fixedView = false;
  float radius = 1.0f;
  float centre[3] = {0.0f, 0.0f, 0.0f};

  ZUNOResult result = WriteSectionDataHeader(file, count);
  if (!result.IsFailure()) result = WriteDictionary(file, size, count);
  if (!result.IsFailure()) result = WriteDeflatedData(file, data, size, count);
  if (!result.IsFailure()) result = WriteCloseStream(file, count);
  objectTwo = count;
  if (!result.IsFailure()) result = WriteSectionDataBody_1(file, count);
  if (!result.IsFailure()) result = WriteCameraPositionsAt(file, document, fixedView, radius, centre, length9, count);
  if (!result.IsFailure()) result = WriteSectionDataBodySize_Markup(file, count);
  if (!result.IsFailure()) result = WriteBackGroundColor(file, document, length11, count);
  if (!result.IsFailure()) result = WriteNamedViews(file, radius, centre, fixedView, namedViews, count);
  if (!result.IsFailure()) result = WriteCameraAngle(file, radius, fixedView, length18, count);
  if (!result.IsFailure()) result = WriteCreationDate(file, count);
  if (!result.IsFailure()) result = WriteSectionDataBody_2(file, count);
  xref = count;
  if (!result.IsFailure())
    result = WriteXRefTableWithViews(file, objectTwo, length9, length11, namedViews, length18, count);
  if (!result.IsFailure()) result = WriteSectionDataTail_1(file, count);
  if (!result.IsFailure()) result = WriteXRefTableOffset(file, xref, count);
  if (!result.IsFailure()) result = WriteSectionDataTail_2(file, count);

  if (result.IsFailure()) {
    if (output == &own) own.Abort();
    return result;
  }
  // The host commits its own staging file; every byte must have reached it.
  if (output != &own) return fflush(file) == 0 && !ferror(file) ? result : ZUNOResult(ZUNO_FAILURE);
  // Only a file that is complete and on disk replaces the output.
  if (!own.Commit().IsSuccess()) return ZUNO_FAILURE;
  return result;
}

// ---- Object 1 -------------------------------------------------------------

ZUNOResult ZUNO3DPDFWriteUtils::GetDictionary(uint32_t size, char*& text) {
  ZUNOScopedBlock block = NewText(kDictionaryBuffer);
  if (block.Get() == nullptr) return ZUNO_FAILURE;
  if (!FormatWhole(block, kDictionaryBuffer,
                   "1 0 obj\r\n<</Type /3D /Length %u /AN 22 0 R /VA 0 0 R  /Filter /FlateDecode /Subtype /U3D>>"
                   "stream\r\n",
                   static_cast<unsigned>(size)))
    return ZUNO_FAILURE;
  return HandOut(block, text);
}

ZUNOResult ZUNO3DPDFWriteUtils::WriteDictionary(FILE* file, uint32_t size, uint32_t& count) {
  if (file == nullptr) return ZUNO_NULL_ARGUMENT;
  char* text = nullptr;
  if (!GetDictionary(size, text).IsSuccess()) return ZUNO_FAILURE;
  return WriteText(file, text, count);
}

uint64_t ZUNO3DPDFWriteUtils::DeflateBufferSize(uint32_t size) {
  const uint64_t doubled = 2 * static_cast<uint64_t>(size);
  const uint64_t worst = PieceDeflateBound(size);
  const uint64_t room = doubled > worst ? doubled : worst;
  return room == 0 ? 1 : room;
}

ZUNOResult ZUNO3DPDFWriteUtils::Deflate(unsigned char* data, uint32_t size, int level, unsigned char* output,
                                        uint64_t& compressedLength) {
  // The output never goes past the room the caller was told to provide.
  const uint64_t capacity = DeflateBufferSize(size);
  uint64_t produced = 0;
  const ZUNOResult result =
      DeflateInPieces(data, size, level, 0, [&](const unsigned char* bytes, size_t length) {
        if (length > capacity - produced) return false;
        memcpy(output + produced, bytes, length);
        produced += length;
        return true;
      });
  if (!result.IsSuccess()) return ZUNO_FAILURE;
  compressedLength = produced;
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNO3DPDFWriteUtils::WriteDeflatedData(FILE* file, unsigned char* data, uint32_t size, uint32_t& count) {
  if (file == nullptr) return ZUNO_NULL_ARGUMENT;
  // Each piece goes to the file as soon as it is its turn, so the compressed
  // stream is never held whole; the count moves only once all of it is out.
  uint64_t written = 0;
  const ZUNOResult result =
      DeflateInPieces(data, size, Z_DEFAULT_COMPRESSION, 0, [&](const unsigned char* bytes, size_t length) {
        if (fwrite(bytes, 1, length, file) != length) return false;
        written += length;
        return true;
      });
  if (!result.IsSuccess()) return ZUNO_FAILURE;
  count += static_cast<uint32_t>(written);
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNO3DPDFWriteUtils::GetCloseStreamTail(char*& text) {
  ZUNOScopedBlock block = NewText(kCloseStreamBuffer);
  if (block.Get() == nullptr) return ZUNO_FAILURE;
  memcpy(block.Get(), kCloseStream, kCloseStreamSize);
  return HandOut(block, text);
}

ZUNOResult ZUNO3DPDFWriteUtils::WriteCloseStream(FILE* file, uint32_t& count) {
  if (file == nullptr) return ZUNO_NULL_ARGUMENT;
  char* text = nullptr;
  if (!GetCloseStreamTail(text).IsSuccess()) return ZUNO_FAILURE;
  return WriteText(file, text, count);
}

// ---- Objects 9 and 18 -----------------------------------------------------

ZUNOResult ZUNO3DPDFWriteUtils::CalculateBoundingSphere(float* box, float* centre, float& radius) {
  const ZUNOPointf first(box[0], box[1], box[2]);
  const ZUNOPointf second(box[3], box[4], box[5]);
  const ZUNOVectorf d = second - first;
  const float length = sqrtf((d.y * d.y + d.x * d.x) + d.z * d.z);
  radius = length * 0.5f;
  centre[0] = (second.x + first.x) * 0.5f;
  centre[1] = (second.y + first.y) * 0.5f;
  centre[2] = (second.z + first.z) * 0.5f;
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNO3DPDFWriteUtils::GetCameraPositions(float radius, float* centre, bool fixedView, char*& text) {
  ZUNOScopedBlock block = NewText(kCameraPositionsBuffer);
  if (block.Get() == nullptr) return ZUNO_FAILURE;
  if (fixedView) {
    memcpy(block.Get(), kFixedView, sizeof(kFixedView) - 1);
    return HandOut(block, text);
  }
  // Single precision throughout, each product rounded before subtracting.
  const float distance = radius + radius;
  const float pz = distance * kViewZ;
  const float py = distance * kViewY;
  const float px = distance * kViewX;
  const float tz = centre[2] - pz;
  const float ty = centre[1] - py;
  const float tx = centre[0] - px;
  if (!FormatWhole(block, kCameraPositionsBuffer, kFittedViewFormat, static_cast<double>(distance),
                   static_cast<double>(tx), static_cast<double>(ty), static_cast<double>(tz)))
    return ZUNO_FAILURE;
  return HandOut(block, text);
}

ZUNOResult ZUNO3DPDFWriteUtils::WriteCameraPositions(FILE* file, ZUNO3DPDFDocument* document, bool& fixedView,
                                                     float& radius, uint32_t& length, uint32_t& count) {
  float centre[3];
  return WriteCameraPositionsAt(file, document, fixedView, radius, centre, length, count);
}

ZUNOResult ZUNO3DPDFWriteUtils::WriteCameraPositionsAt(FILE* file, ZUNO3DPDFDocument* document, bool& fixedView,
                                                       float& radius, float* centreOut, uint32_t& length,
                                                       uint32_t& count) {
  if (file == nullptr || document == nullptr) return ZUNO_NULL_ARGUMENT;
  length = 0;
  float box[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  float centre[3] = {0.0f, 0.0f, 0.0f};
  float sphereRadius = 1.0f;
  const ZUNOResult boxResult = document->GetBoundingbox(box);
  if (boxResult.IsSuccess()) {
    CalculateBoundingSphere(box, centre, sphereRadius);
    // A box of zero size is a point: show it at the preset radius.
    if (sphereRadius == 0.0f) sphereRadius = 1.0f;
  }
  if (boxResult.IsFailure() || !FittedViewIsWritable(centre, sphereRadius)) {
    // Unknown box, or one whose view has no PDF number form: fixed view.
    fixedView = true;
  } else {
    radius = sphereRadius;
  }
  if (centreOut != nullptr) memcpy(centreOut, centre, sizeof(centre));
  char* text = nullptr;
  if (!GetCameraPositions(sphereRadius, centre, fixedView, text).IsSuccess()) return ZUNO_FAILURE;
  return WriteText(file, text, count, &length);
}

ZUNOResult ZUNO3DPDFWriteUtils::GetCameraAngle(float radius, bool fixedView, char*& text) {
  ZUNOScopedBlock block = NewText(kCameraAngleBuffer);
  if (block.Get() == nullptr) return ZUNO_FAILURE;
  if (fixedView) {
    memcpy(block.Get(), kPerspectiveProjection, sizeof(kPerspectiveProjection) - 1);
    return HandOut(block, text);
  }
  const float scale = 1.0f / (radius + radius);
  const float fieldOfView = 28.64f / scale;
  if (!FormatWhole(block, kCameraAngleBuffer, kOrthographicFormat, static_cast<double>(fieldOfView),
                   static_cast<double>(scale)))
    return ZUNO_FAILURE;
  return HandOut(block, text);
}

ZUNOResult ZUNO3DPDFWriteUtils::WriteCameraAngle(FILE* file, float radius, bool fixedView, uint32_t& length,
                                                 uint32_t& count) {
  if (file == nullptr) return ZUNO_NULL_ARGUMENT;
  length = 0;
  char* text = nullptr;
  if (!GetCameraAngle(radius, fixedView, text).IsSuccess()) return ZUNO_FAILURE;
  return WriteText(file, text, count, &length);
}

// ---- Objects 12 to 17 -----------------------------------------------------

ZUNOResult ZUNO3DPDFWriteUtils::GetNamedView(int index, float radius, const float* centre, char*& text) {
  if (index < 0 || index >= zuno3dpdf_layout::kNamedViewCount || centre == nullptr) return ZUNO_NULL_ARGUMENT;
  ZUNOScopedBlock block = NewText(kNamedViewBuffer);
  if (block.Get() == nullptr) return ZUNO_FAILURE;
  const zuno3dpdf_layout::NamedView& view = zuno3dpdf_layout::kNamedViews[index];
  const float distance = radius + radius;
  float t[3];
  ViewTranslation(centre, distance, view.rotation + 6, t);
  if (!FormatWhole(block, kNamedViewBuffer, kNamedViewFormat, view.object, view.name, static_cast<double>(distance),
                   view.id, view.rotationText, static_cast<double>(t[0]), static_cast<double>(t[1]),
                   static_cast<double>(t[2])))
    return ZUNO_FAILURE;
  return HandOut(block, text);
}

ZUNOResult ZUNO3DPDFWriteUtils::WriteNamedViews(FILE* file, float radius, const float* centre, bool fixedView,
                                                uint32_t* lengths, uint32_t& count) {
  if (file == nullptr || lengths == nullptr || centre == nullptr) return ZUNO_NULL_ARGUMENT;
  if (fixedView) {
    const ZUNOResult result = WriteSectionDataBody_12(file, count);
    if (result.IsSuccess()) memcpy(lengths, kFixedNamedViewSizes, sizeof(kFixedNamedViewSizes));
    return result;
  }
  // Every text is built before the first byte goes out, so a failed
  // allocation writes nothing; the count moves only when all went out.
  struct Texts {
    char* text[zuno3dpdf_layout::kNamedViewCount] = {nullptr, nullptr, nullptr, nullptr};
    ~Texts() {
      for (char* t : text) ZUNOMemoryManager::Deallocate(t);
    }
  } views;
  for (int i = 0; i < zuno3dpdf_layout::kNamedViewCount; ++i) {
    if (!GetNamedView(i, radius, centre, views.text[i]).IsSuccess()) return ZUNO_FAILURE;
  }
  uint32_t written = 0;
  uint32_t measured[zuno3dpdf_layout::kNamedViewCount] = {0, 0, 0, 0};
  if (!WriteWhole(file, kBody12, kRenderModeSize, written).IsSuccess()) return ZUNO_FAILURE;
  for (int i = 0; i < zuno3dpdf_layout::kNamedViewCount; ++i) {
    if (!WriteWhole(file, views.text[i], strlen(views.text[i]), written, &measured[i]).IsSuccess())
      return ZUNO_FAILURE;
  }
  if (!WriteWhole(file, kBody12 + kBody12Size - kFontObjectSize, kFontObjectSize, written).IsSuccess())
    return ZUNO_FAILURE;
  memcpy(lengths, measured, sizeof(measured));
  count += written;
  return ZUNO_SUCCESS;
}

// ---- Objects 11 and 19 ----------------------------------------------------

ZUNOResult ZUNO3DPDFWriteUtils::GetBackgroundColor(ZUNO3DPDFDocument* document, char*& text) {
  if (document == nullptr) return ZUNO_NULL_ARGUMENT;
  ZUNOScopedBlock block = NewText(kBackgroundColorBuffer);
  if (block.Get() == nullptr) return ZUNO_FAILURE;
  float colour[3] = {0.0f, 0.0f, 0.0f};
  document->GetBackgroundColor(colour);
  if (!FormatWhole(block, kBackgroundColorBuffer, kBackgroundFormat, static_cast<double>(colour[0]),
                   static_cast<double>(colour[1]), static_cast<double>(colour[2])))
    return ZUNO_FAILURE;
  return HandOut(block, text);
}

ZUNOResult ZUNO3DPDFWriteUtils::WriteBackGroundColor(FILE* file, ZUNO3DPDFDocument* document, uint32_t& length,
                                                     uint32_t& count) {
  if (file == nullptr || document == nullptr) return ZUNO_NULL_ARGUMENT;
  length = 0;
  char* text = nullptr;
  if (!GetBackgroundColor(document, text).IsSuccess()) return ZUNO_FAILURE;
  return WriteText(file, text, count, &length);
}

ZUNOResult ZUNO3DPDFWriteUtils::GetCreationDate(char*& text) {
  ZUNOScopedBlock block = NewText(kCreationDateBuffer);
  if (block.Get() == nullptr) return ZUNO_FAILURE;
  std::tm local;
  memset(&local, 0, sizeof(local));
  if (!ZUNODate::ToLocalTime(ZUNODate::Now(), local).IsSuccess()) return ZUNO_FAILURE;
  const int year = local.tm_year + 1900;
  const int month = local.tm_mon + 1;
  const int written = snprintf(block.As<char>(), kCreationDateBuffer, kDatesFormat, year, month, local.tm_mday,
                               local.tm_hour, local.tm_min, local.tm_sec, year, month, local.tm_mday,
                               local.tm_hour, local.tm_min, local.tm_sec);
  // The table counts on exactly this many bytes (a four-digit year).
  if (written != static_cast<int>(kDatesObjectSize)) return ZUNO_FAILURE;
  return HandOut(block, text);
}

ZUNOResult ZUNO3DPDFWriteUtils::WriteCreationDate(FILE* file, uint32_t& count) {
  if (file == nullptr) return ZUNO_NULL_ARGUMENT;
  char* text = nullptr;
  if (!GetCreationDate(text).IsSuccess()) return ZUNO_FAILURE;
  return WriteText(file, text, count);
}

// ---- Cross-reference table and startxref ----------------------------------

ZUNOResult ZUNO3DPDFWriteUtils::GenerateXRefTable(uint32_t objectTwo, uint32_t length9, uint32_t length11,
                                                  uint32_t length18, char*& text) {
  return GenerateXRefTableWithViews(objectTwo, length9, length11, kFixedNamedViewSizes, length18, text);
}

ZUNOResult ZUNO3DPDFWriteUtils::GenerateXRefTableWithViews(uint32_t objectTwo, uint32_t length9, uint32_t length11,
                                                           const uint32_t* views, uint32_t length18, char*& text) {
  if (views == nullptr) return ZUNO_NULL_ARGUMENT;
  ZUNOScopedBlock block = NewText(kXRefTableBuffer);
  if (block.Get() == nullptr) return ZUNO_FAILURE;
  // Offsets of objects 2 to 23, from object 2's offset, the measured object
  // lengths and the fixed sections between them.
  const uint32_t afterView = objectTwo + length9;
  const uint32_t afterBackground = afterView + length11;
  const uint32_t body12 = afterBackground + kBody1Size + kBodySizeMarkupSize;
  uint32_t offsets[22];
  size_t n = 0;
  for (uint32_t position : kBody1Positions) offsets[n++] = objectTwo + position;       // 2 to 8
  offsets[n++] = objectTwo + kBody1Size;                                               // 9
  offsets[n++] = afterView + kBody1Size;                                               // 10
  offsets[n++] = afterView + kBody1Size + kBodySizeMarkupSize;                         // 11
  uint32_t at = body12;
  offsets[n++] = at;                                                                   // 12
  at += kRenderModeSize;
  for (int i = 0; i < zuno3dpdf_layout::kNamedViewCount; ++i) {                        // 13 to 16
    offsets[n++] = at;
    at += views[i];
  }
  offsets[n++] = at;                                                                   // 17
  at += kFontObjectSize;
  offsets[n++] = at;                                                                   // 18
  at += length18;
  offsets[n++] = at;                                                                   // 19
  const uint32_t body2 = at + kDatesObjectSize;
  for (uint32_t position : kBody2Positions) offsets[n++] = body2 + position;           // 20 to 23

  char* out = block.As<char>();
  size_t used = strlen(kXRefHead);
  memcpy(out, kXRefHead, used);
  for (uint32_t offset : offsets) {
    const int written =
        snprintf(out + used, kXRefTableBuffer - used, "%010u 00000 n\r\n", static_cast<unsigned>(offset));
    if (written != static_cast<int>(zuno3dpdf_layout::kTableEntrySize)) return ZUNO_FAILURE;
    used += zuno3dpdf_layout::kTableEntrySize;
  }
  return HandOut(block, text);
}

ZUNOResult ZUNO3DPDFWriteUtils::WriteXRefTable(FILE* file, uint32_t objectTwo, uint32_t length9, uint32_t length11,
                                               uint32_t length18, uint32_t& count) {
  return WriteXRefTableWithViews(file, objectTwo, length9, length11, kFixedNamedViewSizes, length18, count);
}

ZUNOResult ZUNO3DPDFWriteUtils::WriteXRefTableWithViews(FILE* file, uint32_t objectTwo, uint32_t length9,
                                                        uint32_t length11, const uint32_t* namedViews,
                                                        uint32_t length18, uint32_t& count) {
  if (file == nullptr) return ZUNO_NULL_ARGUMENT;
  char* text = nullptr;
  if (!GenerateXRefTableWithViews(objectTwo, length9, length11, namedViews, length18, text).IsSuccess())
    return ZUNO_FAILURE;
  return WriteText(file, text, count);
}

ZUNOResult ZUNO3DPDFWriteUtils::GetXRefTableOffset(uint32_t offset, char*& text) {
  ZUNOScopedBlock block = NewText(kXRefOffsetBuffer);
  if (block.Get() == nullptr) return ZUNO_FAILURE;
  if (!FormatWhole(block, kXRefOffsetBuffer, "%u", static_cast<unsigned>(offset))) return ZUNO_FAILURE;
  return HandOut(block, text);
}

ZUNOResult ZUNO3DPDFWriteUtils::WriteXRefTableOffset(FILE* file, uint32_t offset, uint32_t& count) {
  if (file == nullptr) return ZUNO_NULL_ARGUMENT;
  char* text = nullptr;
  if (!GetXRefTableOffset(offset, text).IsSuccess()) return ZUNO_FAILURE;
  return WriteText(file, text, count);
}

// ---- Fixed sections -------------------------------------------------------

ZUNOResult ZUNO3DPDFWriteUtils::WriteSectionData(FILE* file, const unsigned char* bytes, uint32_t size,
                                                 uint32_t& count) {
  if (file == nullptr) return ZUNO_NULL_ARGUMENT;
  return WriteWhole(file, bytes, size, count);
}

namespace {
const unsigned char* Bytes(const char* text) { return reinterpret_cast<const unsigned char*>(text); }
}  // namespace

ZUNOResult ZUNO3DPDFWriteUtils::WriteSectionDataHeader(FILE* file, uint32_t& count) {
  return WriteSectionData(file, Bytes(kHeader), kHeaderSize, count);
}

ZUNOResult ZUNO3DPDFWriteUtils::WriteSectionDataBody_1(FILE* file, uint32_t& count) {
  return WriteSectionData(file, Bytes(kBody1), kBody1Size, count);
}

ZUNOResult ZUNO3DPDFWriteUtils::WriteSectionDataBodySize_Markup(FILE* file, uint32_t& count) {
  return WriteSectionData(file, Bytes(kBodySizeMarkup), kBodySizeMarkupSize, count);
}

ZUNOResult ZUNO3DPDFWriteUtils::WriteSectionDataBody_12(FILE* file, uint32_t& count) {
  return WriteSectionData(file, Bytes(kBody12), kBody12Size, count);
}

ZUNOResult ZUNO3DPDFWriteUtils::WriteSectionDataBody_2(FILE* file, uint32_t& count) {
  return WriteSectionData(file, Bytes(kBody2), kBody2Size, count);
}

ZUNOResult ZUNO3DPDFWriteUtils::WriteSectionDataTail_1(FILE* file, uint32_t& count) {
  return WriteSectionData(file, Bytes(kTail1), kTail1Size, count);
}

ZUNOResult ZUNO3DPDFWriteUtils::WriteSectionDataTail_2(FILE* file, uint32_t& count) {
  return WriteSectionData(file, Bytes(kTail2), kTail2Size, count);
}
