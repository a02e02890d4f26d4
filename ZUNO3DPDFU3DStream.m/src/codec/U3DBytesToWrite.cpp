// The one place that decides between carrying a scene's U3D bytes and
// encoding the scene, and that reads the position bits option, for every
// writer of U3D.
#include <string>
#include <vector>

#include "U3DCodec.h"

namespace {

// The option's text as a progressivePositionBits value: a decimal number,
// blanks around it allowed. False for anything else and for numbers outside
// 0 or 8 to 24.
bool ParsePositionBits(const std::string& text, uint32_t& bits) {
  const size_t begin = text.find_first_not_of(" \t");
  const size_t end = text.find_last_not_of(" \t");
  if (begin == std::string::npos) return false;
  uint32_t value = 0;
  for (size_t i = begin; i <= end; ++i) {
    if (text[i] < '0' || text[i] > '9' || value > 1000) return false;
    value = value * 10 + uint32_t(text[i] - '0');
  }
  if (!U3DValidPositionBits(value)) return false;
  bits = value;
  return true;
}

}  // namespace

bool U3DBytesToWrite(const ZUNOScene& scene, const std::string* positionBitsText, const std::string& modelName,
                     std::vector<uint8_t>& encoded, const std::vector<uint8_t>*& bytes,
                     std::vector<std::string>& warnings, std::string& error) {
  bytes = nullptr;
  U3DEncodeOptions options;
  options.modelName = modelName;
  if (positionBitsText != nullptr && !ParsePositionBits(*positionBitsText, options.progressivePositionBits)) {
    error = std::string(kU3DPositionBitsOption) + " must be 0 (exact) or a number of bits from 8 to 24, not \"" +
            *positionBitsText + "\"";
    return false;
  }
  const bool compact = options.progressivePositionBits != 0;
  if (!scene.originalU3D.empty() && !(compact && scene.HasGeometry())) {
    if (compact) warnings.push_back("the U3D geometry cannot be read, so it is carried as it is, not re-encoded");
    bytes = &scene.originalU3D;
    return true;
  }
  if (!scene.geometryError.empty()) {
    error = scene.geometryError;
    return false;
  }
  if (!U3DEncodeScene(scene, options, encoded, warnings, error)) return false;
  // Encoded from the scene: what the scene left out of its source is lost now.
  warnings.insert(warnings.end(), scene.leftOut.begin(), scene.leftOut.end());
  bytes = &encoded;
  return true;
}

bool U3DWriteMayEncodeCarried(const std::string* positionBitsText) {
  uint32_t bits = 0;
  return positionBitsText != nullptr && (!ParsePositionBits(*positionBitsText, bits) || bits != 0);
}
