#include "U3DCodec.h"

#include "U3DBlockFraming.h"
#include "U3DBlockTypes.h"
#include "U3DFileHeaderBlock.h"

#include <new>
#include <utility>

bool U3DHasFileHeader(const uint8_t* data, size_t size, std::string& why) {
  u3d::U3DBlockCursor cursor(data, size);
  u3d::U3DBlockView block;
  std::string error;
  if (size == 0 || data == nullptr) {
    why = "the file is empty";
    return false;
  }
  if (!cursor.Next(block, error) || block.type != u3d::kBlockFileHeader) {
    why = "it does not begin with a U3D file header block";
    return false;
  }
  u3d::U3DFileHeader header;
  if (!u3d::U3DReadFileHeader(block, header, error)) {
    why = error;
    return false;
  }
  return true;
}

void U3DLoadScene(std::vector<uint8_t> bytes, ZUNOScene& scene, std::vector<std::string>& warnings) {
  scene = ZUNOScene();
  std::string error;
  bool decoded = false;
  try {
    decoded = U3DDecodeScene(bytes.data(), bytes.size(), scene, warnings, error);
  } catch (const std::bad_alloc&) {
    error = "not enough memory to decode the U3D geometry";
  }
  if (!decoded) {
    scene = ZUNOScene();
    scene.geometryError = error.empty() ? std::string("the U3D geometry cannot be read") : error;
    warnings.push_back(scene.geometryError);
  }
  scene.originalU3D = std::move(bytes);
}
