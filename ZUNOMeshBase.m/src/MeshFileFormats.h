#ifndef ZUNO_MESH_FILE_FORMATS_H
#define ZUNO_MESH_FILE_FORMATS_H

#include <string>

#include "ZUNOUpAxis.h"

// How a mesh file of one extension is written.
struct MeshWriteFormat {
  const char* extension;       // lower case, no dot
  const char* assimpFormat;    // assimp's exporter id
  bool bakeTransforms;         // the exporter ignores the node tree
  bool phongMaterials;         // write specular and shininess (glTF: base colour only)
};

// Lower-case extension of `path` without the dot; empty when there is none.
std::string MeshFileExtension(const std::string& path);

// File name of `path` without folder and extension ("parts/Gear.stl" -> "Gear").
std::string MeshFileStem(const std::string& path);

// Whether files of `extension` (as MeshFileExtension gives it) can be read.
bool MeshCanReadExtension(const std::string& extension);

// The up axis of files of `extension`: glTF's own +Y; +Y for OBJ and PLY, as
// modelling tools and scanners write them; +Z for STL, OFF (3D printing) and
// 3MF (by its definition). Readers turn from it, writers back to it.
ZUNOUpAxis MeshUpAxisOf(const std::string& extension);

// The format written for `extension`, or null when it cannot be written.
const MeshWriteFormat* MeshFindWriteFormat(const std::string& extension);

// The extensions that can be written, separated by ", ", for messages.
std::string MeshWritableExtensions();

#endif
