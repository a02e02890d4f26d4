#include "MeshPlyFaces.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "ZUNOFilePath.h"

namespace {

// A header longer than this is no PLY header this reader takes.
constexpr size_t kMaxHeaderBytes = 1 << 20;
constexpr size_t kBufferBytes = 1 << 20;

enum class Format { Ascii, Little, Big };

struct Property {
  bool isList = false;
  int countSize = 0;   // bytes of a list's count; 0 for a scalar property
  int valueSize = 0;   // bytes of the value (of each item of a list)
  bool valueSigned = false;
  bool valueFloat = false;
  std::string name;
};

struct Element {
  std::string name;
  uint64_t count = 0;
  std::vector<Property> properties;
};

// Size, signedness and kind of a PLY scalar type name; false for another word.
bool ScalarType(const std::string& word, int& size, bool& isSigned, bool& isFloat) {
  struct Type {
    const char* a;
    const char* b;
    int size;
    bool isSigned;
    bool isFloat;
  };
  static const Type kTypes[] = {{"char", "int8", 1, true, false},     {"uchar", "uint8", 1, false, false},
                                {"short", "int16", 2, true, false},   {"ushort", "uint16", 2, false, false},
                                {"int", "int32", 4, true, false},     {"uint", "uint32", 4, false, false},
                                {"float", "float32", 4, true, true},  {"double", "float64", 8, true, true}};
  for (const Type& t : kTypes) {
    if (word == t.a || word == t.b) {
      size = t.size;
      isSigned = t.isSigned;
      isFloat = t.isFloat;
      return true;
    }
  }
  return false;
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// Buffered bytes and words of the file after the header.
class PlyBody {
 public:
  PlyBody(FILE* file, Format format) : file_(file), format_(format), buffer_(kBufferBytes) {}

  // One value as a signed integer (floats truncated); false at the end of
  // the file or on a word that is no number.
  bool Value(int size, bool isSigned, bool isFloat, int64_t& value) {
    if (format_ == Format::Ascii) return Word(value);
    uint8_t bytes[8];
    for (int i = 0; i < size; ++i) {
      int byte = Byte();
      if (byte < 0) return false;
      bytes[format_ == Format::Little ? i : size - 1 - i] = uint8_t(byte);
    }
    uint64_t raw = 0;
    for (int i = size - 1; i >= 0; --i) raw = (raw << 8) | bytes[i];
    if (isFloat) {
      double d = 0;
      if (size == 4) {
        float f;
        const uint32_t r32 = uint32_t(raw);
        std::memcpy(&f, &r32, 4);
        d = f;
      } else {
        std::memcpy(&d, &raw, 8);
      }
      value = (d > -9e18 && d < 9e18) ? int64_t(d) : 0;
    } else if (isSigned && size < 8 && (raw >> (size * 8 - 1)) != 0) {
      value = int64_t(raw | (~uint64_t(0) << (size * 8)));
    } else {
      value = int64_t(raw);
    }
    return true;
  }

  // Skips `bytes` bytes of a binary body.
  bool Skip(uint64_t bytes) {
    const uint64_t buffered = end_ - pos_;
    if (bytes <= buffered) {
      pos_ += size_t(bytes);
      return true;
    }
    bytes -= buffered;
    pos_ = end_ = 0;
    while (bytes > 0) {
      const size_t step = bytes < buffer_.size() ? size_t(bytes) : buffer_.size();
      if (std::fread(buffer_.data(), 1, step, file_) != step) return false;
      bytes -= step;
    }
    return true;
  }

 private:
  int Byte() {
    if (pos_ == end_) {
      end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
      pos_ = 0;
      if (end_ == 0) return -1;
    }
    return buffer_[pos_++];
  }

  bool Word(int64_t& value) {
    int c = Byte();
    while (c == ' ' || c == '\t' || c == '\r' || c == '\n') c = Byte();
    if (c < 0) return false;
    char word[64];
    size_t n = 0;
    while (c >= 0 && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      if (n + 1 < sizeof(word)) word[n++] = char(c);
      c = Byte();
    }
    word[n] = '\0';
    char* end = nullptr;
    const double d = std::strtod(word, &end);
    if (end == word || *end != '\0') return false;
    value = (d > -9e18 && d < 9e18) ? int64_t(d) : 0;
    return true;
  }

  FILE* file_;
  Format format_;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
};

// Reads the header; leaves `file` at the first byte after it.
bool ReadHeader(FILE* file, Format& format, std::vector<Element>& elements, std::string& error) {
  std::string header;
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    header += char(c);
    if (c == '\n' && header.size() >= 11) {
      const size_t lineStart = header.rfind('\n', header.size() - 2);
      std::string line = header.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
      if (line == "end_header") break;
    }
    if (header.size() > kMaxHeaderBytes) break;
  }
  if (c == EOF || header.size() > kMaxHeaderBytes || header.compare(0, 3, "ply") != 0) {
    error = "the PLY header is incomplete";
    return false;
  }
  std::istringstream lines(header);
  std::string line;
  bool formatSeen = false;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "format") {
      std::string name;
      words >> name;
      formatSeen = true;
      if (name == "ascii") {
        format = Format::Ascii;
      } else if (name == "binary_little_endian") {
        format = Format::Little;
      } else if (name == "binary_big_endian") {
        format = Format::Big;
      } else {
        formatSeen = false;
      }
    } else if (keyword == "element") {
      Element element;
      words >> element.name >> element.count;
      if (!words) {
        error = "the PLY header has an element without a count";
        return false;
      }
      elements.push_back(element);
    } else if (keyword == "property" && !elements.empty()) {
      Property property;
      std::string type;
      words >> type;
      int countSize = 0;
      bool countSigned = false, countFloat = false;
      if (type == "list") {
        std::string countType;
        words >> countType >> type;
        property.isList = true;
        if (!ScalarType(countType, countSize, countSigned, countFloat)) countSize = 0;
        property.countSize = countSize;
      }
      words >> property.name;
      if ((property.isList && property.countSize == 0) ||
          !ScalarType(type, property.valueSize, property.valueSigned, property.valueFloat)) {
        error = "the PLY header has a property of an unknown type";
        return false;
      }
      elements.back().properties.push_back(property);
    }
  }
  if (!formatSeen) {
    error = "the PLY header names no known format";
    return false;
  }
  return true;
}

bool IsFaceList(const Element& element, const Property& property) {
  return property.isList && (property.name == "vertex_indices" || property.name == "vertex_index") &&
         (element.name == "face" || element.name == "tristrips");
}

// Expands one strip's indices (no -1 inside) into triangles.
void AddStrip(const std::vector<int64_t>& strip, MeshPlyFaces& out) {
  for (size_t i = 2; i < strip.size(); ++i) {
    const int64_t a = strip[i - 2 + (i % 2)];
    const int64_t b = strip[i - 1 - (i % 2)];
    const int64_t c = strip[i];
    if (a == b || b == c || a == c) continue;
    ++out.declaredTriangles;
    out.faceSizes.push_back(3);
    out.corners.insert(out.corners.end(), {uint32_t(a), uint32_t(b), uint32_t(c)});
  }
}

class ElementReader {
 public:
  ElementReader(PlyBody& body, MeshPlyFaces& out) : body_(body), out_(out) {}

  bool Read(const Element& element, bool keepFaces) {
    const bool strips = element.name == "tristrips";
    std::vector<int64_t> list;
    for (uint64_t e = 0; e < element.count; ++e) {
      for (const Property& property : element.properties) {
        int64_t value = 0;
        if (!property.isList) {
          if (!body_.Value(property.valueSize, property.valueSigned, property.valueFloat, value)) return false;
          continue;
        }
        int64_t count = 0;
        if (!body_.Value(property.countSize, false, false, count) || count < 0) return false;
        const bool wanted = IsFaceList(element, property);
        list.clear();
        for (int64_t i = 0; i < count; ++i) {
          if (!body_.Value(property.valueSize, property.valueSigned, property.valueFloat, value)) return false;
          if (wanted) list.push_back(value);
        }
        if (!wanted) continue;
        if (strips) {
          StripList(list);
        } else {
          Face(list, keepFaces);
        }
      }
    }
    return true;
  }

 private:
  void Face(const std::vector<int64_t>& corners, bool keep) {
    if (corners.size() >= 3) out_.declaredTriangles += corners.size() - 2;
    if (!keep) return;
    out_.faceSizes.push_back(uint32_t(corners.size()));
    for (int64_t c : corners) out_.corners.push_back(uint32_t(c));
  }

  void StripList(const std::vector<int64_t>& indices) {
    std::vector<int64_t> strip;
    for (int64_t index : indices) {
      if (index < 0) {
        AddStrip(strip, out_);
        strip.clear();
      } else {
        strip.push_back(index);
      }
    }
    AddStrip(strip, out_);
  }

  PlyBody& body_;
  MeshPlyFaces& out_;
};

}  // namespace

bool MeshReadPlyFaces(const std::string& path, MeshPlyFaces& out, std::string& error) {
  out = MeshPlyFaces();
  std::unique_ptr<FILE, FileCloser> file(ZUNOFilePath(path.c_str()).OpenFile("rb"));
  if (file == nullptr) {
    error = "cannot open the file";
    return false;
  }
  Format format = Format::Ascii;
  std::vector<Element> elements;
  if (!ReadHeader(file.get(), format, elements, error)) return false;

  size_t last = elements.size();
  for (size_t i = 0; i < elements.size(); ++i) {
    if (elements[i].name == "vertex") out.vertexCount = elements[i].count;
    if (elements[i].name == "tristrips") out.hasStrips = true;
    if (elements[i].name == "face" || elements[i].name == "tristrips") last = i;
  }
  PlyBody body(file.get(), format);
  ElementReader reader(body, out);
  for (size_t i = 0; i < elements.size() && last < elements.size() && i <= last; ++i) {
    const Element& element = elements[i];
    bool fixed = format != Format::Ascii;
    uint64_t entryBytes = 0;
    for (const Property& p : element.properties) {
      fixed = fixed && !p.isList;
      entryBytes += uint64_t(p.valueSize);
    }
    const bool faces = element.name == "face" || element.name == "tristrips";
    if (!faces && fixed) {
      if ((entryBytes != 0 && element.count > UINT64_MAX / entryBytes) || !body.Skip(element.count * entryBytes)) {
        error = "the PLY file ends inside its " + element.name + " element";
        return false;
      }
      continue;
    }
    if (!reader.Read(element, out.hasStrips)) {
      error = "the PLY file ends inside its " + element.name + " element";
      return false;
    }
  }
  return true;
}
