#include "MeshFileContent.h"

#include <cstring>

namespace {

bool StartsWith(const std::string& text, size_t at, const char* prefix, size_t length) {
  return text.size() >= at + length && std::memcmp(text.data() + at, prefix, length) == 0;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return StartsWith(text, 0, prefix, std::strlen(prefix));
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Where the text starts: after a UTF-8 byte order mark and blanks.
size_t TextStart(const std::string& head) {
  size_t at = StartsWith(head, "\xEF\xBB\xBF") ? 3 : 0;
  while (at < head.size() && IsBlank(head[at])) ++at;
  return at;
}

bool HasNul(const std::string& head) { return head.find('\0') != std::string::npos; }

uint32_t LittleEndian32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(bytes[at + size_t(i)]);
  return v;
}

// Formats with a fixed signature at the start.
struct Signature {
  const char* bytes;
  size_t length;
  MeshContent kind;
  const char* what;
};

const Signature kSignatures[] = {
    {"glTF", 4, MeshContent::Glb, "GLB"},
    {"PK\x03\x04", 4, MeshContent::ThreeMf, "a zip package"},
    {"%PDF-", 5, MeshContent::Other, "a PDF document"},
    {"U3D\0", 4, MeshContent::Other, "U3D"},
    {"ISO-10303-21", 12, MeshContent::Other, "STEP"},
    {"\x89PNG", 4, MeshContent::Other, "a PNG image"},
    {"\xFF\xD8\xFF", 3, MeshContent::Other, "a JPEG image"},
    {"\x1F\x8B", 2, MeshContent::Other, "gzip data"},
    {"Kaydara FBX Binary", 18, MeshContent::Other, "FBX"},
    {"<?xml", 5, MeshContent::Other, "XML"},
};

// The first word of each of the first lines that are not blank or comments.
template <typename WordHandler>
void ForLeadingWords(const std::string& head, size_t at, size_t lines, WordHandler handle) {
  while (at < head.size() && lines > 0) {
    size_t end = head.find('\n', at);
    if (end == std::string::npos) end = head.size();
    size_t start = at;
    while (start < end && IsBlank(head[start])) ++start;
    if (start < end && head[start] != '#') {
      size_t stop = start;
      while (stop < end && !IsBlank(head[stop])) ++stop;
      handle(head.substr(start, stop - start));
      --lines;
    }
    at = end + 1;
  }
}

bool IsObjKeyword(const std::string& word) {
  static const char* const kKeywords[] = {"v",      "vt",     "vn",   "vp",   "f",     "l",    "p",    "g",
                                          "o",      "s",      "mtllib", "usemtl", "cstype", "deg", "bmat", "step",
                                          "curv",   "curv2",  "surf", "parm", "trim",  "hole", "scrv", "sp",
                                          "end",    "con",    "mg",   "lod",  "usemap", "maplib", "shadow_obj",
                                          "trace_obj", "bevel", "c_interp", "d_interp", "ctech", "stech", "call",
                                          "csh"};
  for (const char* keyword : kKeywords) {
    if (word == keyword) return true;
  }
  return false;
}

bool IsCount(const std::string& word) {
  if (word.empty()) return false;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// IGES: fixed 80-column records with the section letter in column 73.
bool LooksIges(const std::string& head) {
  const size_t end = head.find_first_of("\r\n");
  return end == 80 && (head[72] == 'S' || head[72] == 'G');
}

MeshContentGuess Guess(MeshContent kind, const char* what) { return MeshContentGuess{kind, what}; }

MeshContentGuess GuessText(const std::string& head, size_t at) {
  if (at >= head.size()) return Guess(MeshContent::Other, "blank text");
  if (head[at] == '{') return Guess(MeshContent::Gltf, "glTF");
  if (StartsWith(head, at, "solid", 5)) return Guess(MeshContent::Stl, "STL");
  if (LooksIges(head)) return Guess(MeshContent::Other, "IGES");
  size_t objLines = 0;
  size_t otherLines = 0;
  bool first = true;
  bool offHeader = false;
  bool countsFirst = false;
  ForLeadingWords(head, at, 32, [&](const std::string& word) {
    if (first) {
      offHeader = word.size() >= 3 && word.compare(word.size() - 3, 3, "OFF") == 0;
      countsFirst = IsCount(word);
      first = false;
    }
    (IsObjKeyword(word) ? objLines : otherLines) += 1;
  });
  if (offHeader) return Guess(MeshContent::Off, "OFF");
  if (objLines > 0 && objLines >= otherLines) return Guess(MeshContent::Obj, "OBJ");
  // An OFF file may leave out its keyword and start with the counts.
  if (countsFirst) return Guess(MeshContent::Off, "OFF");
  if (first) return Guess(MeshContent::Obj, "OBJ");  // nothing but comments: an empty OBJ
  return Guess(MeshContent::Other, "text of no mesh format");
}

}  // namespace

bool MeshStlLooksAscii(const std::string& head, uint64_t size) {
  size_t at = 0;
  while (at < head.size() && IsBlank(head[at])) ++at;
  if (!StartsWith(head, at, "solid", 5)) return false;
  if (size < 500) return true;
  for (size_t i = at; i < at + 500 && i < head.size(); ++i) {
    if (uint8_t(head[i]) > 127) return false;
  }
  return true;
}

MeshContentGuess MeshGuessContent(const std::string& head, uint64_t size) {
  if (size == 0) return Guess(MeshContent::Other, "nothing (the file is empty)");
  for (const Signature& s : kSignatures) {
    if (StartsWith(head, 0, s.bytes, s.length)) return Guess(s.kind, s.what);
  }
  if (head.size() >= 4 && Lower(head[0]) == 'p' && Lower(head[1]) == 'l' && Lower(head[2]) == 'y' &&
      (head[3] == '\n' || head[3] == '\r')) {
    return Guess(MeshContent::Ply, "PLY");
  }
  // A binary STL: a free 80-byte header, the triangle count, 50 bytes each.
  if (size >= 84 && head.size() >= 84 && 84 + 50 * uint64_t(LittleEndian32(head, 80)) == size) {
    return Guess(MeshContent::Stl, "STL");
  }
  const size_t text = TextStart(head);
  if (HasNul(head)) {
    // An STL whose count does not fit its size still shows its binary
    // layout: the reader's own check then names the counts.
    if (StartsWith(head, text, "solid", 5)) return Guess(MeshContent::Stl, "STL");
    return Guess(MeshContent::Other, "binary data of no mesh format");
  }
  return GuessText(head, text);
}

MeshContent MeshContentOfExtension(const std::string& extension) {
  if (extension == "stl") return MeshContent::Stl;
  if (extension == "obj") return MeshContent::Obj;
  if (extension == "ply") return MeshContent::Ply;
  if (extension == "gltf") return MeshContent::Gltf;
  if (extension == "glb") return MeshContent::Glb;
  if (extension == "3mf") return MeshContent::ThreeMf;
  if (extension == "off") return MeshContent::Off;
  return MeshContent::Other;
}

const char* MeshContentName(MeshContent kind) {
  switch (kind) {
    case MeshContent::Stl: return "STL";
    case MeshContent::Obj: return "OBJ";
    case MeshContent::Ply: return "PLY";
    case MeshContent::Gltf: return "glTF";
    case MeshContent::Glb: return "GLB";
    case MeshContent::ThreeMf: return "3MF";
    case MeshContent::Off: return "OFF";
    case MeshContent::Other: break;
  }
  return "a mesh";
}
