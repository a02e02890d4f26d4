#include "MeshInputCheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

#include "MeshFileContent.h"
#include "MeshResourceFile.h"
#include "MeshZipDirectory.h"
#include "ZUNOInflateLimit.h"

namespace {


bool ReadRange(const std::string& path, uint64_t offset, size_t length, std::string& out) {
  std::string error;
  MeshResourceFileHandle file = MeshOpenModelFile(path, error);
  if (file == nullptr) return false;
  if (offset > 0 && ::fseeko(file.get(), off_t(offset), SEEK_SET) != 0) return false;
  out.resize(length);
  out.resize(std::fread(&out[0], 1, length, file.get()));
  return true;
}

// Next whitespace-separated word, skipping '#' comments to the end of their
// line; false at the end of `text`.
bool NextWord(std::istringstream& text, std::string& word) {
  while (text >> word) {
    if (word[0] != '#') return true;
    std::string rest;
    std::getline(text, rest);
  }
  return false;
}

bool ParseCount(const std::string& word, uint64_t& value) {
  if (word.empty() || word.size() > 19) return false;
  value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + uint64_t(c - '0');
  }
  return true;
}

// OFF: an optional keyword ending in "OFF", then the vertex, face and edge
// counts. Each vertex takes at least six bytes ("0 0 0\n"), each face two.
bool CheckOff(const std::string& head, uint64_t size, std::string& error) {
  std::istringstream text(head);
  std::string word;
  if (!NextWord(text, word)) return true;
  if (word.size() >= 3 && word.compare(word.size() - 3, 3, "OFF") == 0 && !NextWord(text, word)) return true;
  uint64_t vertices = 0;
  uint64_t faces = 0;
  std::string facesWord;
  if (!ParseCount(word, vertices) || !NextWord(text, facesWord) || !ParseCount(facesWord, faces)) {
    // assimp would take whatever number it makes of these for the counts.
    error = "the OFF header has no vertex and face counts";
    return false;
  }
  if (vertices > size / 6 || faces > size / 2 || vertices * 6 + faces * 2 > size) {
    error = "the header declares " + std::to_string(vertices) + " vertices and " + std::to_string(faces) +
            " faces, more than the file holds";
    return false;
  }
  return true;
}

// PLY: the header must end (within kHeaderBytes), and every element's declared
// count times its number of properties, each of which takes at least one
// byte, must fit in the file.
bool CheckPly(const std::string& head, uint64_t size, std::string& error) {
  std::istringstream text(head);
  std::string line;
  struct Element {
    std::string name;
    uint64_t count;
    uint64_t properties;
  };
  std::vector<Element> elements;
  bool ended = false;
  while (std::getline(text, line)) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "end_header") {
      ended = true;
      break;
    }
    if (keyword == "element") {
      std::string name, countWord;
      uint64_t count = 0;
      words >> name >> countWord;
      // assimp's header parser does not return from a malformed element line.
      if (!ParseCount(countWord, count)) {
        error = "the PLY header has an element without a count";
        return false;
      }
      elements.push_back({name, count, 0});
    } else if (keyword == "property" && !elements.empty()) {
      ++elements.back().properties;
    }
  }
  if (!ended) {
    // assimp's reader never returns from a header without its end.
    error = "the PLY header has no end_header line";
    return false;
  }
  uint64_t needed = 0;
  for (const Element& e : elements) {
    const uint64_t each = e.properties == 0 ? 1 : e.properties;
    if (e.count > size / each || needed > size - e.count * each) {
      error = "the header declares " + std::to_string(e.count) + " " + e.name + " entries, more than the file holds";
      return false;
    }
    needed += e.count * each;
  }
  return true;
}

// A binary STL must hold the triangles its header counts (assimp would read
// past the end otherwise); an ASCII STL is left to the reader.
bool CheckBinaryStl(const std::string& head, uint64_t size, std::string& error) {
  if (MeshStlLooksAscii(head, size)) return true;
  if (size < 84 || head.size() < 84) {
    error = "the file is too short for a binary STL (" + std::to_string(size) + " bytes)";
    return false;
  }
  uint32_t count = 0;
  for (int i = 3; i >= 0; --i) count = (count << 8) | uint8_t(head[80 + size_t(i)]);
  if (84 + 50 * uint64_t(count) > size) {
    error = "the header declares " + std::to_string(count) + " triangles, more than the file holds (" +
            std::to_string((size - 84) / 50) + ")";
    return false;
  }
  return true;
}

// GLB: the header's version and total length, which the chunks are read against.
bool CheckGlb(const std::string& head, uint64_t size, std::string& error) {
  if (head.size() < 12) {
    error = "the file is too short for a GLB header";
    return false;
  }
  uint32_t version = 0;
  uint32_t length = 0;
  for (int i = 3; i >= 0; --i) {
    version = (version << 8) | uint8_t(head[4 + size_t(i)]);
    length = (length << 8) | uint8_t(head[8 + size_t(i)]);
  }
  if (version != 1 && version != 2) {
    error = "the GLB header has version " + std::to_string(version) + " (1 or 2 can be read)";
    return false;
  }
  if (length > size) {
    error = "the GLB header declares " + std::to_string(length) + " bytes, more than the file holds (" +
            std::to_string(size) + ")";
    return false;
  }
  return true;
}

// A 3MF package must have a zip directory, and its entries may not inflate
// beyond ZUNOInflateLimit of its size (64 times, 8 MiB at least, 2 GiB at most): a bomb fails here, before a byte is
// inflated.
bool CheckZipPackage(const std::string& path, uint64_t size, std::string& error) {
  MeshResourceFileHandle file = MeshOpenModelFile(path, error);
  if (file == nullptr) return false;
  MeshZipSummary summary;
  if (!MeshReadZipSummary(file.get(), size, summary, error)) return false;
  const uint64_t limit = ZUNOInflateLimit(size);
  if (summary.inflatedBytes > limit) {
    error = "the package inflates too far: its entries hold " + std::to_string(summary.inflatedBytes) +
            " bytes, more than the " + std::to_string(limit) + " allowed for its " + std::to_string(size) +
            " bytes";
    return false;
  }
  return true;
}

}  // namespace

bool MeshCheckInput(const std::string& path, const std::string& extension, std::string& error) {
  MeshResourceFileHandle opened = MeshOpenModelFile(path, error);
  if (opened == nullptr) return false;
  struct stat status;
  if (::fstat(::fileno(opened.get()), &status) != 0) return true;  // the reader reports what is wrong
  const uint64_t size = uint64_t(status.st_size);
  opened.reset();
  if (size == 0) {
    error = "the file is empty";
    return false;
  }
  std::string head;
  if (!ReadRange(path, 0, MeshContentHeadBytes, head)) return true;
  const MeshContent expected = MeshContentOfExtension(extension);
  MeshContentGuess guess = MeshGuessContent(head, size);
  // Binary data under an STL name is taken as a binary STL whose count the
  // check below weighs against the size.
  if (expected == MeshContent::Stl && guess.kind == MeshContent::Other && size >= 84 &&
      head.find('\0') != std::string::npos) {
    guess.kind = MeshContent::Stl;
  }
  if (guess.kind != expected) {
    error = "the content is " + guess.what + ", not " + MeshContentName(expected);
    return false;
  }
  switch (expected) {
    case MeshContent::Stl: return CheckBinaryStl(head, size, error);
    case MeshContent::Ply: return CheckPly(head, size, error);
    case MeshContent::Off: return CheckOff(head, size, error);
    case MeshContent::Glb: return CheckGlb(head, size, error);
    case MeshContent::ThreeMf: return CheckZipPackage(path, size, error);
    default: return true;
  }
}

uint64_t MeshInputWorkBytes(const std::string& path, const std::string& extension) {
  std::string error;
  MeshResourceFileHandle file = MeshOpenModelFile(path, error);
  struct stat status;
  if (file == nullptr || ::fstat(::fileno(file.get()), &status) != 0) return 0;
  const uint64_t size = uint64_t(status.st_size);
  MeshZipSummary summary;
  if (MeshContentOfExtension(extension) != MeshContent::ThreeMf ||
      !MeshReadZipSummary(file.get(), size, summary, error)) {
    return size;
  }
  return std::max(size, std::min(summary.inflatedBytes, ZUNOInflateLimit(size)));
}
