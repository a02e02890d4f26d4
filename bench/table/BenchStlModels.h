#ifndef ZUNO_BENCH_STL_MODELS_H
#define ZUNO_BENCH_STL_MODELS_H

#include <cstdint>
#include <string>

// Binary STL files of a known size for the bench table, each facet with its
// true unit normal (as scanners and CAD exporters write them).

// A torus of about `triangles` triangles (rounded to whole rings).
bool WriteStlTorus(const std::string& path, uint64_t triangles);

// A square grid of about `triangles` triangles over a wavy height field.
bool WriteStlWavyGrid(const std::string& path, uint64_t triangles);

// Triangle count of a binary STL file (from its header), 0 when it is not one.
uint64_t StlTriangleCount(const std::string& path);

#endif
