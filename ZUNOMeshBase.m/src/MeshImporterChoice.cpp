/*
 * Strips an assimp importer down to the readers whose own description lists a given extension.
 */
#include "MeshImporterChoice.h"

#include <assimp/BaseImporter.h>
#include <assimp/Importer.hpp>
#include <assimp/importerdesc.h>

#include <sstream>
#include <vector>

namespace {

// Compares whole words of the blank-separated list: in "gltf glb", "glb" matches but "gl" does
// not.
bool Claims(const aiImporterDesc* info, const std::string& extension) {
  if (info == nullptr || info->mFileExtensions == nullptr) return false;
  std::istringstream list(info->mFileExtensions);
  std::string claimed;
  while (list >> claimed) {
    if (claimed == extension) return true;
  }
  return false;
}

}  // namespace

bool MeshKeepOnlyReadersOf(Assimp::Importer& importer, const std::string& extension) {
  // Collected first and removed afterwards, because unregistering a reader during the loop would
  // shift the indices it counts by.
  std::vector<Assimp::BaseImporter*> others;
  size_t kept = 0;
  for (size_t i = 0; i < importer.GetImporterCount(); ++i) {
    if (Claims(importer.GetImporterInfo(i), extension)) {
      ++kept;
    } else {
      others.push_back(importer.GetImporter(i));
    }
  }
  for (Assimp::BaseImporter* reader : others) {
    // Once unregistered a reader is ours to delete.
    if (importer.UnregisterLoader(reader) == aiReturn_SUCCESS) delete reader;
  }
  return kept > 0;
}
