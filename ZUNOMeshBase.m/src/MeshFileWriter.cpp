/*
 * Turns a scene into the bytes of a model file and its side files, held in memory. The scene is
 * converted for assimp and given its textures before the exporter writes it into a capturing file
 * system. The caller's map is filled only after a successful export, so a failed call leaves it
 * empty.
 */
#include "MeshFileWriter.h"

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include <exception>
#include <memory>
#include <new>

#include "MeshFileFormats.h"
#include "MeshFileReader.h"
#include "MeshFileFormats.h"
#include "MeshSceneToAssimp.h"
#include "MeshTexturesToAssimp.h"

bool MeshExportScene(const ZUNOScene& scene, const MeshWriteFormat& format, const std::string& outputPath,
                     MeshCapturedFiles& files, std::string& error, std::vector<std::string>* warnings) {
  files.clear();
  try {
    MeshSceneToAssimpOptions options;
    options.bakeTransforms = format.bakeTransforms;
    options.phongMaterials = format.phongMaterials;
    ZUNOUpAxisFromZ(MeshUpAxisOf(format.extension), options.turn);
    MeshAssimpScenePtr converted = MeshSceneToAssimp(scene, options, error);
    if (converted == nullptr) return false;
    // GLB carries its pictures inside; the other formats name files beside
    // the output, written with it.
    MeshCapturedFiles textureFiles;
    std::vector<std::string> textureWarnings;
    MeshTexturesToAssimp(scene, *converted, MeshFileExtension(outputPath) == "glb", outputPath, textureFiles,
                         textureWarnings);

    // Shared with the file system, which the exporter owns, so the captured bytes do not depend on
    // the exporter's lifetime.
    auto captured = std::make_shared<MeshCapturedFiles>();
    Assimp::Exporter exporter;
    exporter.SetIOHandler(new MeshCaptureIOSystem(captured));  // the exporter deletes it
    if (exporter.Export(converted.get(), format.assimpFormat, outputPath) != aiReturn_SUCCESS) {
      const std::string reason = MeshOneLine(exporter.GetErrorString());
      error = reason.empty() ? std::string("the model could not be written as ") + format.extension : reason;
      return false;
    }
    // Success alone is not enough: the main file must have been captured under exactly this path.
    if (captured->count(outputPath) == 0) {
      error = std::string("the ") + format.extension + " writer produced no file";
      return false;
    }
    files = std::move(*captured);
    // emplace keeps an existing entry, so a file the exporter wrote wins over a texture file of
    // the same path.
    for (auto& file : textureFiles) files.emplace(file.first, std::move(file.second));
    if (warnings) warnings->insert(warnings->end(), textureWarnings.begin(), textureWarnings.end());
    return true;
  } catch (const std::bad_alloc&) {
    error = "out of memory while writing";
  } catch (const std::exception& e) {
    error = MeshOneLine(e.what());
  } catch (...) {
    error = "the mesh writer failed";
  }
  // An exception may come after the map was partly filled.
  files.clear();
  return false;
}
