#ifndef ZUNO_MESH_BINARY_STL_READER_H
#define ZUNO_MESH_BINARY_STL_READER_H

#include <string>

#include "MeshSceneFromAssimp.h"
#include "ZUNOScene.h"

// A reader of our own for the plainest and largest mesh files: binary STL
// without colours. The format is a fixed record per
// triangle, so reading it needs no parser that could loop or crash, and it
// runs in the host, without a reader process, assimp or a copy of the
// scene. It gives the scene that assimp's reader and our conversion give for
// such a file (one mesh under a node named after the file, each corner its
// own position with its facet's normal, assimp's default STL material). When
// a facet normal cannot shade (zero, not finite), all normals are computed
// as assimp's step does, smoothing across edges flatter than 80 degrees, but
// between corners at exactly the same position rather than within a
// tolerance taken from the model's size.

enum class MeshStlRead {
  Read,      // `out` holds the file's scene
  NotMine,   // not such a file: ASCII, colours; assimp's turn
  Failed     // the file is damaged: `error` says how (one line)
};

// Reads the STL file at `path`, whose content MeshCheckInput has accepted.
MeshStlRead MeshReadBinaryStl(const std::string& path, const MeshSceneFromAssimpOptions& options, ZUNOScene& out,
                              std::string& error);

#endif
