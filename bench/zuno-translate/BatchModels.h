#ifndef ZUNO_BATCH_MODELS_H
#define ZUNO_BATCH_MODELS_H

#include <string>
#include <vector>

// Writes `count` small mesh files into `folder` (which must exist): spheres
// of varying detail as binary STL, OBJ, PLY and OFF in turn, and, among them,
// `damaged` files that no reader accepts. Returns the paths written, in order;
// `damagedPaths` receives the damaged ones.
std::vector<std::string> WriteBatchModels(const std::string& folder, int count, int damaged,
                                          std::vector<std::string>& damagedPaths);

// Writes a binary STL of a UV sphere with `rings` bands (4 * rings * (rings - 1)
// triangles), each facet with its unit normal. Returns the triangle count.
size_t WriteSphereStlWithNormals(const std::string& path, int rings);

#endif
