#ifndef ZUNO_MESH_OBJ_MATERIAL_CHECK_H
#define ZUNO_MESH_OBJ_MATERIAL_CHECK_H

#include <string>
#include <vector>

// Warnings about the colours an OBJ file at `path` asks for but will not get,
// which the reader itself passes over in silence: a material library
// ("mtllib") that cannot be opened beside the file, and materials used
// ("usemtl") that no library defines. Each warning is one line without the
// file's name; none when all is there or the file cannot be read.
std::vector<std::string> MeshObjMaterialWarnings(const std::string& path);

// The material libraries ("mtllib") an OBJ file at `path` names, as written
// (relative to the file's folder); none when it cannot be read.
std::vector<std::string> MeshObjMaterialLibraries(const std::string& path);

#endif
