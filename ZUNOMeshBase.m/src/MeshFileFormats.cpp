#include "MeshFileFormats.h"

#include <cctype>
#include <cstring>

namespace {

const char* const kReadable[] = {"stl", "obj", "ply", "gltf", "glb", "3mf", "off"};

// Binary STL and PLY keep every coordinate bit for bit; their exporters
// ignore nodes, so the meshes go out in world space. OBJ has no tree either:
// baked, each part becomes a group named after its node. glTF's writer turns
// any shininess into a specular-glossiness extension that viewers may prefer
// over the plain colour, so glTF gets metallic-roughness alone.
const MeshWriteFormat kWritable[] = {
    {"stl", "stlb", true, true},
    {"obj", "obj", true, true},
    {"ply", "plyb", true, true},
    {"gltf", "gltf2", false, false},
    {"glb", "glb2", false, false},
};

size_t NameStart(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

std::string MeshFileExtension(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < NameStart(path)) return std::string();
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

std::string MeshFileStem(const std::string& path) {
  const size_t start = NameStart(path);
  const size_t dot = path.find_last_of('.');
  const size_t end = (dot == std::string::npos || dot < start) ? path.size() : dot;
  return path.substr(start, end - start);
}

bool MeshCanReadExtension(const std::string& extension) {
  for (const char* readable : kReadable) {
    if (extension == readable) return true;
  }
  return false;
}

ZUNOUpAxis MeshUpAxisOf(const std::string& extension) {
  const bool yUp = extension == "gltf" || extension == "glb" || extension == "obj" || extension == "ply";
  return yUp ? ZUNOUpAxis::PlusY : ZUNOUpAxis::PlusZ;
}

const MeshWriteFormat* MeshFindWriteFormat(const std::string& extension) {
  for (const MeshWriteFormat& format : kWritable) {
    if (extension == format.extension) return &format;
  }
  return nullptr;
}

std::string MeshWritableExtensions() {
  std::string list;
  for (const MeshWriteFormat& format : kWritable) {
    if (!list.empty()) list += ", ";
    list += format.extension;
  }
  return list;
}
