#ifndef ZUNO_3DPDF_FILE_LAYOUT_H
#define ZUNO_3DPDF_FILE_LAYOUT_H

#include <cstddef>
#include <cstring>

// What other modules may know of the files the 3D PDF writer lays out: how to
// recognise one, and the objects that an incremental update after the file
// (a poster) reads and replaces. Header only, so that the framework's driver
// and the renderer can ask it without loading the plug-in. The writer itself
// writes these bytes from the same constants.
namespace zuno3dpdf_layout {

// The header line and the comment line with four bytes above 127.
inline constexpr char kHeader[] = "%PDF-1.7\r%\xE2\xE3\xCF\xD3\r\n";
inline constexpr size_t kHeaderSize = sizeof(kHeader) - 1;
// Object 1, the compressed U3D stream, starts right after the header with
// this text; its /Length digits follow.
inline constexpr char kObject1Start[] = "1 0 obj\r\n<</Type /3D /Length ";
inline constexpr size_t kObject1StartSize = sizeof(kObject1Start) - 1;
// How many leading bytes IsOwnFile needs to decide.
inline constexpr size_t kSignatureSize = kHeaderSize + kObject1StartSize;

// The /ID of every file the writer writes; an update after it repeats it.
inline constexpr char kFileID[] = "<76c9b00317c6627076b845021faa2b5e><76c9b00317c6627076b845021faa2b5e>";

// The objects a written file holds (0 to 23, /Size 24), and those an update
// works with: it reads the default view (9), its background (11) and its
// projection (18), and replaces the 3D annotation (6), numbering its own new
// objects from kObjectCount on.
inline constexpr int kObjectCount = 24;
inline constexpr int kAnnotationObject = 6;
inline constexpr int kDefaultViewObject = 9;
inline constexpr int kBackgroundObject = 11;
inline constexpr int kProjectionObject = 18;

// The four named views (objects 13 to 16, listed by object 8), as a viewer's
// view menu shows them: name, id, and the rotation of their /C2W as written,
// the camera's x, y and z axes in world coordinates. The camera looks along
// its z axis, from the default view's distance (/CO) off the model's centre.
struct NamedView {
  int object;
  const char* name;
  const char* id;
  const char* rotationText;
  float rotation[9];
};
inline constexpr int kNamedViewCount = 4;
inline constexpr NamedView kNamedViews[kNamedViewCount] = {
    {13, "Left", "c2f30d78-8ae1-45d8-a2cc-988053bbdd06", "0.0 1.0 0.0 0.0 0.0 1.0 1.0 0.0 0.0",
     {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f}},
    {14, "Top", "45d998f5-cef3-43b2-81a3-00cae1415f0c", "-1.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 -1.0",
     {-1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f}},
    {15, "Front", "93f6982f-16ea-43a6-9b63-f052bb7c59df", "-1.0 0.0 0.0 0.0 0.0 1.0 0.0 1.0 0.0",
     {-1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f}},
    {16, "Isometric", "a86af238-7972-4704-903a-1081da45202b",
     "0.707107 -0.707107 0.0 -0.5 -0.5 0.707107 -0.5 -0.5 -0.707107",
     {0.707107f, -0.707107f, 0.0f, -0.5f, -0.5f, 0.707107f, -0.5f, -0.5f, -0.707107f}},
};

// The cross-reference table: one subsection from object 0, each entry 20
// bytes ("oooooooooo ggggg n\r\n"), right after this text.
inline constexpr char kTableStart[] = "xref\r\n0 24\r\n";
inline constexpr size_t kTableStartSize = sizeof(kTableStart) - 1;
inline constexpr size_t kTableEntrySize = 20;
// Each object starts with "N 0 obj" and a CR, then its dictionary.
// The file ends with the startxref line, its number and this text.
inline constexpr char kStartXref[] = "startxref\r\n";
inline constexpr char kFileEnd[] = "%%EOF\r\n";

// True when `head`, the first `size` bytes of a file (all of it when the file
// is shorter), is a file of the writer: it starts with the header and the
// start of object 1. A file shorter than that which matches as far as it goes,
// header line included, is one of ours cut short, so that its own reader
// reports the damage.
inline bool IsOwnFile(const unsigned char* head, size_t size) {
  if (head == nullptr) return false;
  const size_t compared = size < kSignatureSize ? size : kSignatureSize;
  if (compared <= kHeaderSize / 2) return false;  // not even "%PDF-1.7\r": anyone's
  if (std::memcmp(head, kHeader, compared < kHeaderSize ? compared : kHeaderSize) != 0) return false;
  return compared <= kHeaderSize || std::memcmp(head + kHeaderSize, kObject1Start, compared - kHeaderSize) == 0;
}

}  // namespace zuno3dpdf_layout

#endif
