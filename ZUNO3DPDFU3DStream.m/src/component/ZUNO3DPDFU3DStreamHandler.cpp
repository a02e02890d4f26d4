#include "ZUNO3DPDFU3DStreamHandler.h"

#include <cmath>
#include <exception>
#include <utility>

#include "U3DCodec.h"
#include "U3DFileBytes.h"
#include "ZUNOConverter.h"
#include "ZUNODocument.h"
#include "ZUNOFileHandle.h"
#include "ZUNORepType.h"
#include "ZUNOTemporaryFile.h"
#include "ZUNOWarningEvent.h"

namespace {

// Runs `operation`, turning any exception into a failure: nothing may cross
// the component's boundary.
template <typename Operation>
ZUNOResult Guarded(Operation&& operation) {
  try {
    return operation();
  } catch (const std::exception& e) {
    ZUNOWarningEvent::Fire("U3D stream: %s", e.what());
  } catch (...) {
    ZUNOWarningEvent::Fire("%s", "U3D stream: unexpected error");
  }
  return ZUNO_FAILURE;
}

bool AllFinite(const float* values, int count) {
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

uint64_t TriangleCount(const ZUNOScene& scene) {
  uint64_t count = 0;
  for (const ZUNOSceneMesh& mesh : scene.meshes) count += mesh.TriangleCount();
  return count;
}

}  // namespace

ZUNO3DPDFU3DHeaderRepresentation::~ZUNO3DPDFU3DHeaderRepresentation() = default;

ZUNO3DPDFU3DStreamHandler::ZUNO3DPDFU3DStreamHandler() = default;

ZUNO3DPDFU3DStreamHandler::~ZUNO3DPDFU3DStreamHandler() = default;

void ZUNO3DPDFU3DStreamHandler::Warn(const std::string& message) const {
  if (sourceName_.empty()) {
    ZUNOWarningEvent::Fire("U3D stream: %s", message.c_str());
  } else {
    ZUNOWarningEvent::Fire("U3D stream (%s): %s", sourceName_.c_str(), message.c_str());
  }
}

ZUNOResult ZUNO3DPDFU3DStreamHandler::SetTranslationContext(ZUNOConverter* context) {
  context_ = context;
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNO3DPDFU3DStreamHandler::SetStreamFile(ZUNOTemporaryFile* file) {
  if (m_streamFile != file) delete m_streamFile;
  m_streamFile = file;
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNO3DPDFU3DStreamHandler::Adopt(std::shared_ptr<ZUNOScene> scene) {
  if (!visualization_) visualization_.reset(new ZUNOVisualizationRepresentation(nullptr));
  if (!header_) header_.reset(new ZUNO3DPDFU3DHeaderRepresentation());
  if (!visualization_ || !header_) {
    Warn("not enough memory for the model's representations");
    return ZUNO_FAILURE;
  }
  scene_ = std::move(scene);
  visualization_->SetScene(scene_);
  header_->byteCount = scene_->originalU3D.size();
  header_->geometryDecoded = scene_->HasGeometry();
  header_->nodeCount = static_cast<uint32_t>(scene_->nodes.size());
  header_->meshCount = static_cast<uint32_t>(scene_->meshes.size());
  header_->triangleCount = TriangleCount(*scene_);
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNO3DPDFU3DStreamHandler::Import(ZUNODocument* source, ZUNORepTypes* /*types*/) {
  if (source == nullptr) return ZUNO_NULL_ARGUMENT;
  return Guarded([&]() -> ZUNOResult {
    ZUNOString name;
    source->GetName(name);
    sourceName_ = name.ToUTF8();
    ZUNORepType type(L"Visualization");
    ZUNOExportRepresentation* representation = nullptr;
    const ZUNOResult result = source->GetOrvikExportRep(type, representation);
    auto* visualization = dynamic_cast<ZUNOVisualizationRepresentation*>(representation);
    if (!result.IsSuccess() || visualization == nullptr || !visualization->GetSceneAsLoaded()) {
      Warn("the source has no Visualization representation to write");
      return result.IsFailure() ? result : ZUNOResult(ZUNO_FAILURE);
    }
    // Carried U3D bytes need only the reader's measurement, unless they may
    // be re-encoded.
    std::string bits;
    const bool decode = U3DWriteMayEncodeCarried(PositionBitsText(bits) ? &bits : nullptr);
    return Adopt(decode ? visualization->GetScene() : visualization->GetSceneAsLoaded());
  });
}

ZUNOResult ZUNO3DPDFU3DStreamHandler::WriteBytes(const std::vector<uint8_t>& bytes) {
  const std::string name = m_streamFile->GetPath().ToUTF8();
  std::string error;
  FILE* stream = m_streamFile->Open("wb");
  ZUNOResult result = U3DWriteAll(stream, bytes, name, error);
  const ZUNOResult closed = m_streamFile->Close();
  if (result.IsSuccess() && !closed.IsSuccess()) {
    error = "cannot finish writing " + name + " (flush or close failed; the disk may be full)";
    result = ZUNO_FAILURE;
  }
  if (!result.IsSuccess()) Warn(error);
  return result;
}

bool ZUNO3DPDFU3DStreamHandler::PositionBitsText(std::string& text) const {
  ZUNOString value;
  if (context_ == nullptr || !context_->GetOption(ZUNOString(kU3DPositionBitsOption), value).IsSuccess()) return false;
  text = value.ToUTF8();
  return true;
}

ZUNOResult ZUNO3DPDFU3DStreamHandler::WriteStreamFile() {
  return Guarded([&]() -> ZUNOResult {
    if (m_streamFile == nullptr || !m_streamFile->HasFile()) {
      Warn("no stream file to write the U3D data to");
      return ZUNO_FAILURE;
    }
    if (!scene_) {
      Warn("no model was imported");
      return ZUNO_FAILURE;
    }
    std::string bitsText;
    const bool bitsGiven = PositionBitsText(bitsText);
    std::vector<uint8_t> encoded;
    const std::vector<uint8_t>* bytes = nullptr;
    std::vector<std::string> warnings;
    std::string error;
    const bool ready = U3DBytesToWrite(*scene_, bitsGiven ? &bitsText : nullptr, partName_.ToUTF8(), encoded, bytes,
                                       warnings, error);
    for (const std::string& warning : warnings) Warn(warning);
    if (!ready) {
      Warn(error);
      return ZUNO_FAILURE;
    }
    return WriteBytes(*bytes);
  });
}

void ZUNO3DPDFU3DStreamHandler::SetPartName(const ZUNOString& name) { partName_ = name; }

ZUNOResult ZUNO3DPDFU3DStreamHandler::GetModelBoundingBox(float* box) {
  if (box == nullptr) return ZUNO_NULL_ARGUMENT;
  if (!scene_) return ZUNO_FAILURE;
  if (!scene_->geometryError.empty()) {
    Warn("the default view cannot be fitted to the model: " + scene_->geometryError);
    return ZUNO_FAILURE;
  }
  double min[3];
  double max[3];
  if (!ZUNOSceneWorldBox(*scene_, min, max)) return ZUNO_FAILURE;
  float corners[6];
  for (int i = 0; i < 3; ++i) {
    corners[i] = static_cast<float>(min[i]);
    corners[3 + i] = static_cast<float>(max[i]);
  }
  if (!AllFinite(corners, 6)) return ZUNO_FAILURE;
  for (int i = 0; i < 6; ++i) box[i] = corners[i];
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNO3DPDFU3DStreamHandler::Load(ZUNOFileHandle& file) {
  if (file.IsNull()) {
    Warn("no U3D file to load");
    return ZUNO_FAILURE;
  }
  return Guarded([&]() -> ZUNOResult {
    ZUNOFilePath path;
    if (!file->GetFilePath(path).IsSuccess()) {
      Warn("the U3D file has no valid path");
      return ZUNO_FAILURE;
    }
    sourceName_ = path.ToUTF8();
    std::vector<uint8_t> bytes;
    std::string error;
    if (!U3DReadFileBytes(path, bytes, error).IsSuccess()) {
      Warn(error);
      return ZUNO_FAILURE;
    }
    std::shared_ptr<ZUNOScene> scene = std::make_shared<ZUNOScene>();
    std::vector<std::string> warnings;
    U3DLoadScene(std::move(bytes), *scene, warnings);
    for (const std::string& warning : warnings) Warn(warning);
    return Adopt(std::move(scene));
  });
}

ZUNOResult ZUNO3DPDFU3DStreamHandler::GetOrvikExportRep(ZUNORepType& type,
                                                        ZUNOExportRepresentation*& representation) {
  if (!scene_) return ZUNO_FAILURE;
  if (type == ZUNORepType(L"Visualization") && visualization_) {
    representation = visualization_.get();
    return ZUNO_SUCCESS;
  }
  if (type == ZUNORepType(L"Header") && header_) {
    representation = header_.get();
    return ZUNO_SUCCESS;
  }
  return ZUNO_FAILURE;
}

ZUNOResult ZUNO3DPDFU3DStreamHandler::FinishLoad() {
  return scene_ && visualization_ && header_ ? ZUNO_SUCCESS : ZUNO_FAILURE;
}

ZUNOResult ZUNO3DPDFU3DStreamHandler::ApplyViewSphere(float* target, float radius) {
  if (target == nullptr) return ZUNO_NULL_ARGUMENT;
  if (!scene_) return ZUNO_FAILURE;
  if (!AllFinite(target, 3) || !std::isfinite(radius) || radius < 0) {
    Warn("the view read back from the PDF is not usable; it is left out");
    return ZUNO_FAILURE;
  }
  scene_->hasView = true;
  for (int i = 0; i < 3; ++i) scene_->viewTarget[i] = target[i];
  scene_->viewRadius = radius;
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNO3DPDFU3DStreamHandler::ApplyBackgroundColor(float* colour) {
  if (colour == nullptr) return ZUNO_NULL_ARGUMENT;
  if (!scene_) return ZUNO_FAILURE;
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(colour[i]) || colour[i] < 0.0f || colour[i] > 1.0f) {
      Warn("the background colour read back from the PDF is not usable; it is left out");
      return ZUNO_FAILURE;
    }
  }
  scene_->hasBackground = true;
  for (int i = 0; i < 3; ++i) scene_->background[i] = colour[i];
  return ZUNO_SUCCESS;
}
