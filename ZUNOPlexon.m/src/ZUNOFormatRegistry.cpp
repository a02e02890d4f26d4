#include "ZUNOFormatRegistry.h"

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(const std::string& text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

}  // namespace

const std::vector<ZUNOFormatEntry>& ZUNOFormatRegistry::Entries() {
  static const std::vector<ZUNOFormatEntry> entries = {
      {"pdf", "ZUNO3DPDFBase", "3D PDF (U3D model)", true, true},
      {"u3d", "ZUNOU3DBase", "Universal 3D", true, true},
      {"stl", "ZUNOMeshBase", "STL mesh", true, true},
      {"obj", "ZUNOMeshBase", "Wavefront OBJ (with MTL colours)", true, true},
      {"ply", "ZUNOMeshBase", "Stanford PLY", true, true},
      {"gltf", "ZUNOMeshBase", "glTF 2.0", true, true},
      {"glb", "ZUNOMeshBase", "glTF 2.0 binary", true, true},
      {"3mf", "ZUNOMeshBase", "3D Manufacturing Format", true, false},
      {"off", "ZUNOMeshBase", "Object File Format", true, false},
      {"step", "ZUNOCadBase", "STEP (AP203, AP214, AP242)", true, false},
      {"stp", "ZUNOCadBase", "STEP (AP203, AP214, AP242)", true, false},
      {"iges", "ZUNOCadBase", "IGES", true, false},
      {"igs", "ZUNOCadBase", "IGES", true, false},
      {"brep", "ZUNOCadBase", "OpenCASCADE BREP", true, false},
      {"brp", "ZUNOCadBase", "OpenCASCADE BREP", true, false},
      {"png", "ZUNORender", "PNG preview picture", false, true},
  };
  return entries;
}

const ZUNOFormatEntry* ZUNOFormatRegistry::Find(const std::string& extension) {
  std::string wanted = Lower(extension);
  if (!wanted.empty() && wanted[0] == '.') wanted.erase(0, 1);
  if (wanted.empty()) return nullptr;
  for (const ZUNOFormatEntry& entry : Entries()) {
    if (wanted == entry.extension) return &entry;
  }
  return nullptr;
}

std::string ZUNOFormatRegistry::ExtensionOf(const std::string& path) {
  size_t nameStart = path.find_last_of("/\\");
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  size_t dot = path.find_last_of('.');
  // A name's leading dot (".profile") starts no extension.
  if (dot == std::string::npos || dot <= nameStart) return std::string();
  return Lower(path.substr(dot + 1));
}

std::string ZUNOFormatRegistry::PrefixOf(const std::string& library) {
  static const char kSuffix[] = "Base";
  const size_t suffixLength = sizeof(kSuffix) - 1;
  if (library.size() > suffixLength && library.compare(library.size() - suffixLength, suffixLength, kSuffix) == 0) {
    return library.substr(0, library.size() - suffixLength);
  }
  return library;
}
