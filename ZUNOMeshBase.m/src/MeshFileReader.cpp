#include "MeshFileReader.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include "MeshBinaryStlReader.h"
#include "MeshConfinedIOSystem.h"
#include "MeshCoordinateCheck.h"
#include "MeshDeclaredFaces.h"
#include "MeshFileFormats.h"
#include "MeshImporterChoice.h"
#include "MeshInputCheck.h"
#include "MeshObjMaterialCheck.h"
#include "MeshReadResultBytes.h"
#include "MeshTexturesFromAssimp.h"
#include "ZUNOChildProcess.h"

namespace {

// Where the pictures a model names are looked for: its own folder, or for
// OBJ the folder of each material library (map_Kd paths are relative to it).
std::vector<std::string> TextureFolders(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::vector<std::string> folders;
  if (MeshFileExtension(path) == "obj") {
    for (const std::string& library : MeshObjMaterialLibraries(path)) {
      const size_t cut = library.find_last_of('/');
      const std::string where = folder + (cut == std::string::npos ? std::string() : library.substr(0, cut + 1));
      if (std::find(folders.begin(), folders.end(), where) == folders.end()) folders.push_back(where);
    }
  }
  if (folders.empty()) folders.push_back(folder);
  return folders;
}

// Creases sharper than this keep separate normals when normals are computed.
constexpr float kSmoothingAngleDegrees = 80.0f;

// Post-processing that leaves every triangle in place: no degenerate or
// duplicate removal, no merging of meshes, no change to the node tree. It
// runs in three rounds: the file as read and checked; polygons split once
// each mesh says truly what its faces are; normals made once the file's own
// have been looked at. Vertices are not joined here: the scene document
// welds every reader's meshes by exact position when it takes them.
constexpr unsigned kReadSteps = aiProcess_ValidateDataStructure;
constexpr unsigned kSplitSteps = aiProcess_Triangulate | aiProcess_SortByPType;
constexpr unsigned kFinishSteps = aiProcess_GenSmoothNormals;

// Some readers (PLY) misstate which kinds of faces a mesh holds, and the
// triangulation asserts on that; the faces themselves say it. A face without
// any corner (which the checks let through) makes the file unusable: false.
bool RestatePrimitiveTypes(aiScene& scene) {
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    aiMesh* mesh = scene.mMeshes[m];
    if (mesh == nullptr || mesh->mFaces == nullptr) continue;
    unsigned types = 0;
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const unsigned n = mesh->mFaces[f].mNumIndices;
      if (n == 0 || mesh->mFaces[f].mIndices == nullptr) return false;
      types |= n == 1 ? aiPrimitiveType_POINT
               : n == 2 ? aiPrimitiveType_LINE
               : n == 3 ? aiPrimitiveType_TRIANGLE
                        : aiPrimitiveType_POLYGON;
    }
    mesh->mPrimitiveTypes = types;
  }
  return true;
}

// Every position must be a finite number within the bound; the first that
// is not is named.
bool CheckCoordinates(const aiScene& scene, std::string& error) {
  static_assert(sizeof(aiVector3D) == 3 * sizeof(float), "assimp's positions are three floats");
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    const aiMesh* mesh = scene.mMeshes[m];
    if (mesh == nullptr || mesh->mVertices == nullptr) continue;
    const std::string name = mesh->mName.length > 0 ? "\"" + std::string(mesh->mName.C_Str()) + "\""
                                                    : std::to_string(m + 1);
    if (!MeshCheckCoordinates(&mesh->mVertices[0].x, mesh->mNumVertices, name, error)) return false;
  }
  return true;
}

bool IsUsableNormal(const aiVector3D& n) {
  return std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z) && n.SquareLength() > 0.0f;
}

// Many STL writers leave every facet normal at zero. Normals that cannot
// shade anything are dropped so that they get computed like missing ones.
void DropUnusableNormals(aiScene& scene) {
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    aiMesh* mesh = scene.mMeshes[m];
    if (mesh == nullptr || mesh->mNormals == nullptr) continue;
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
      if (IsUsableNormal(mesh->mNormals[v])) continue;
      delete[] mesh->mNormals;
      mesh->mNormals = nullptr;
      break;
    }
  }
}

// The reader gets time, memory and room for its result in proportion to the
// bytes it works through (MeshInputWorkBytes): assimp reads several megabytes
// a second even with normals to compute, and measured on STL, OBJ, PLY and
// glTF files of up to 50 MB its peak stays within 10 times those bytes plus
// some tens of MiB; the budget is 512 MiB + 24 bytes per byte, and a scene
// takes a few times the bytes of its file.
ZUNOChildLimits LimitsFor(const std::string& path) {
  const uint64_t work = std::min<uint64_t>(MeshInputWorkBytes(path, MeshFileExtension(path)), uint64_t(1) << 34);
  ZUNOChildLimits limits;
  limits.seconds = unsigned(std::min<uint64_t>(15 + (work >> 20), 3600));
  limits.addressSpace = (uint64_t(512) << 20) + work * 24;
  limits.maxOutput = (uint64_t(64) << 20) + work * 64;
  return limits;
}

// Files our own reader takes (MeshReadBinaryStl), after the checks every
// file gets: true when it took the file, with `ok` telling how that went.
bool ReadOurselves(const std::string& path, const MeshSceneFromAssimpOptions& options, ZUNOScene& out,
                   std::string& error, bool& ok) {
  ok = false;
  if (!MeshCheckInput(path, MeshFileExtension(path), error)) return true;
  if (MeshFileExtension(path) != "stl") return false;
  const MeshStlRead read = MeshReadBinaryStl(path, options, out, error);
  ok = read == MeshStlRead::Read;
  return read != MeshStlRead::NotMine;
}

}  // namespace

std::string MeshOneLine(const std::string& text) {
  std::string line;
  for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

bool MeshReadFileInProcess(const std::string& path, const MeshSceneFromAssimpOptions& options, ZUNOScene& out,
                           std::vector<std::string>& warnings, std::string& error) {
  try {
    bool ok = false;
    if (ReadOurselves(path, options, out, error, ok)) return ok;
  } catch (const std::bad_alloc&) {
    error = "out of memory while reading";
    return false;
  }
  return MeshReadFileWithAssimp(path, options, out, warnings, error);
}

bool MeshReadFileWithAssimp(const std::string& path, const MeshSceneFromAssimpOptions& options, ZUNOScene& out,
                            std::vector<std::string>& warnings, std::string& error) {
  try {
    if (!MeshCheckInput(path, MeshFileExtension(path), error)) return false;
    const MeshDeclaredFaces declared = MeshReadDeclaredFaces(path, MeshFileExtension(path));
    Assimp::Importer importer;
    // The importer owns its file system; the refusals stay readable while it lives.
    MeshConfinedIOSystem* files = new MeshConfinedIOSystem(path);
    importer.SetIOHandler(files);
    // The content was checked against the extension: that format's reader alone reads it.
    if (!MeshKeepOnlyReadersOf(importer, MeshFileExtension(path))) {
      error = "no reader for ." + MeshFileExtension(path) + " files";
      return false;
    }
    importer.SetPropertyFloat(AI_CONFIG_PP_GSN_MAX_SMOOTHING_ANGLE, kSmoothingAngleDegrees);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_NO_SKELETON_MESHES, true);
    // The importer lets its scene be changed between rounds of steps.
    const aiScene* scene = importer.ReadFile(path, kReadSteps);
    if (scene != nullptr) {
      if (!CheckCoordinates(*scene, error)) return false;
      if (!MeshPutPlyFaces(*const_cast<aiScene*>(scene), declared.ply, error)) return false;
      if (!RestatePrimitiveTypes(*const_cast<aiScene*>(scene))) {
        error = "the file has a face without any corner";
        return false;
      }
      scene = importer.ApplyPostProcessing(kSplitSteps);
    }
    if (scene != nullptr) {
      DropUnusableNormals(*const_cast<aiScene*>(scene));
      scene = importer.ApplyPostProcessing(kFinishSteps);
    }
    if (scene == nullptr) {
      // A refused resource explains a failure better than the reader's
      // "cannot open" does.
      const std::string reason = MeshOneLine(importer.GetErrorString());
      error = !files->Refusals().empty() ? files->Refusals().front()
              : reason.empty()           ? std::string("not a mesh file that can be read")
                                         : reason;
      return false;
    }
    if ((scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0) {
      error = "the file holds no complete model";
      return false;
    }
    if (!MeshSceneFromAssimp(*scene, options, out, warnings, error) ||
        !MeshCheckArrivedFaces(declared, out, warnings, error)) {
      return false;
    }
    MeshTexturesFromAssimp(*scene, path, TextureFolders(path), out, warnings);
    if (MeshFileExtension(path) == "obj") {
      // The material check names what the reader looked for and missed.
      const std::vector<std::string> materialWarnings = MeshObjMaterialWarnings(path);
      warnings.insert(warnings.end(), materialWarnings.begin(), materialWarnings.end());
    } else {
      for (const std::string& refusal : files->Refusals()) warnings.push_back(refusal + ": not read");
    }
    return true;
  } catch (const std::bad_alloc&) {
    error = "out of memory while reading";
  } catch (const std::exception& e) {
    error = MeshOneLine(e.what());
  } catch (...) {
    error = "the mesh reader failed";
  }
  return false;
}

bool MeshReadFile(const std::string& path, const MeshSceneFromAssimpOptions& options, ZUNOScene& out,
                  std::vector<std::string>& warnings, std::string& error) {
  try {
    // Our own reader needs no reader process.
    bool ok = false;
    if (ReadOurselves(path, options, out, error, ok)) return ok;
    std::string bytes;
    std::string why;
    const ZUNOChildOutcome outcome = ZUNOChildProcess::Run(
        [&]() {
          MeshReadResult result;
          result.ok = MeshReadFileInProcess(path, options, result.scene, result.warnings, result.error);
          return MeshEncodeReadResult(result);
        },
        LimitsFor(path), bytes, why);
    // Without a child (none could be made here) the reader runs in this
    // process, as it would on a platform without them.
    if (outcome == ZUNOChildOutcome::NotStarted) return MeshReadFileInProcess(path, options, out, warnings, error);
    if (outcome != ZUNOChildOutcome::Finished) {
      error = "the mesh reader " + why;
      return false;
    }
    MeshReadResult result;
    if (!MeshDecodeReadResult(bytes, result)) {
      error = "the mesh reader gave an incomplete result";
      return false;
    }
    warnings.insert(warnings.end(), result.warnings.begin(), result.warnings.end());
    if (!result.ok) {
      error = result.error;
      return false;
    }
    out = std::move(result.scene);
    return true;
  } catch (const std::bad_alloc&) {
    error = "out of memory while reading";
  } catch (const std::exception& e) {
    error = MeshOneLine(e.what());
  }
  return false;
}
