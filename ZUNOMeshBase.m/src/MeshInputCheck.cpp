#include "MeshInputCheck.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

#include "MeshResourceFile.h"

namespace {

// Headers of interest fit in this many leading bytes; a longer header is left
// to the reader.
constexpr size_t kHeaderBytes = 64 * 1024;
// A zip package ends with its directory record (22 bytes) and a comment of at
// most 65535 bytes.
constexpr size_t kZipTailBytes = 22 + 65535;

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

bool CheckZipPackage(const std::string& path, uint64_t size, std::string& error) {
  const size_t tail = size < kZipTailBytes ? size_t(size) : kZipTailBytes;
  std::string bytes;
  if (!ReadRange(path, size - tail, tail, bytes)) return true;
  if (bytes.rfind(std::string("PK\x05\x06", 4)) == std::string::npos) {
    error = "not a 3MF package (no zip directory found)";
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
  if (extension == "3mf") return CheckZipPackage(path, size, error);
  std::string head;
  if (!ReadRange(path, 0, kHeaderBytes, head)) return true;
  // assimp falls back on any reader that recognises the content when the one
  // of the extension refuses it, so the content decides as well.
  if (extension == "ply" || head.compare(0, 3, "ply") == 0) return CheckPly(head, size, error);
  if (extension == "off" || head.compare(0, 3, "OFF") == 0 || (head.size() > 1 && head.compare(1, 3, "OFF") == 0)) {
    return CheckOff(head, size, error);
  }
  return true;
}
