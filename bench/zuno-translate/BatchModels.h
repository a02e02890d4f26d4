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

#endif
