#ifndef ZUNO_MESH_FILE_WRITER_H
#define ZUNO_MESH_FILE_WRITER_H

#include <string>
#include <vector>

#include "MeshCaptureIOSystem.h"
#include "MeshFileFormats.h"
#include "ZUNOScene.h"

// Exports `scene` in `format` as if to `outputPath`, without touching the
// disk: `files` receives every file the exporter produced, keyed by path
// (`outputPath` itself, and side files such as a glTF buffer or an OBJ
// material library beside it). Returns false with a one-line `error`
// (assimp's message where it has one) when the scene cannot be written.
// Never throws. What the file cannot hold (a texture without its picture
// file, a clamped texture in OBJ) goes to `warnings` when given.
bool MeshExportScene(const ZUNOScene& scene, const MeshWriteFormat& format, const std::string& outputPath,
                     MeshCapturedFiles& files, std::string& error, std::vector<std::string>* warnings = nullptr);

#endif
