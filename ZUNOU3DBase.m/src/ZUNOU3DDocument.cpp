#include "ZUNOU3DDocument.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "U3DCodec.h"
#include "U3DFileBytes.h"
#include "ZUNOConverter.h"
#include "ZUNOOption.h"
#include "ZUNOOutputFile.h"
#include "ZUNORepType.h"
#include "ZUNOValue.h"
#include "ZUNOWarningEvent.h"

namespace {

const wchar_t kVisualization[] = L"Visualization";

}  // namespace

ZUNOU3DDocument::ZUNOU3DDocument(bool forReading) : forReading_(forReading) {}

ZUNOU3DDocument::~ZUNOU3DDocument() = default;

std::string ZUNOU3DDocument::FileName() const {
  return m_fileHandle.IsNull() ? std::string("(no file)") : m_fileHandle->GetPath().ToUTF8();
}

ZUNOResult ZUNOU3DDocument::Fail(const std::string& message, ZUNOResult result) {
  SetLastError(message);
  return result;
}

ZUNOResult ZUNOU3DDocument::GetType(ZUNOString& type) const {
  type = ZUNOString(L"U3D");
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNOU3DDocument::GetSupportedExportRepTypes(ZUNORepTypes& types) {
  types.Add(ZUNORepType(kVisualization));
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNOU3DDocument::GetPreferredExportRepTypes(ZUNORepTypes& types) {
  return GetSupportedExportRepTypes(types);
}

ZUNOResult ZUNOU3DDocument::GetSupportedImportRepTypes(ZUNORepTypes& offered, ZUNORepTypes& accepted) {
  const ZUNORepType visualization(kVisualization);
  if (!offered.DoesContain(visualization)) return ZUNO_FAILURE;
  accepted.Add(visualization);
  return ZUNO_SUCCESS;
}

void ZUNOU3DDocument::DecodeCarriedGeometry(ZUNOScene& scene, const std::string& file, const std::string& topName,
                                            const std::vector<std::string>& told, U3DKeptMeshesHandle kept) {
  ZUNOScene decoded;
  std::vector<std::string> warnings;
  std::string error;
  if (U3DDecodeScene(scene.originalU3D.data(), scene.originalU3D.size(), decoded, warnings, error, kept.get())) {
    if (!topName.empty()) ZUNOSceneAddTopNodeForFreeParts(decoded, topName);
    // Content left out that the measurement named already is not named again
    // by the writer that converts the scene.
    decoded.leftOut.erase(std::remove_if(decoded.leftOut.begin(), decoded.leftOut.end(),
                                         [&](const std::string& note) {
                                           return std::find(told.begin(), told.end(), note) != told.end();
                                         }),
                          decoded.leftOut.end());
    // The decoded scene with what the load put in: the bytes and the box.
    decoded.originalU3D = std::move(scene.originalU3D);
    decoded.hasMeasuredBox = scene.hasMeasuredBox;
    for (int i = 0; i < 3; ++i) {
      decoded.measuredMin[i] = scene.measuredMin[i];
      decoded.measuredMax[i] = scene.measuredMax[i];
    }
    scene = std::move(decoded);
  } else {
    scene.geometryError = error;
    warnings.push_back(error);
  }
  // What the measurement said already is not said twice.
  for (const std::string& warning : warnings) {
    if (std::find(told.begin(), told.end(), warning) == told.end()) {
      ZUNOWarningEvent::Fire("%s: %s", file.c_str(), warning.c_str());
    }
  }
}

ZUNOResult ZUNOU3DDocument::DoLoad() {
  if (loaded_) return loadResult_;
  if (m_fileHandle.IsNull()) return Fail("no U3D file was given to read", ZUNO_NULL_ARGUMENT);
  loaded_ = true;
  try {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!U3DReadFileBytes(m_fileHandle->GetPath(), bytes, error).IsSuccess()) {
      loadResult_ = Fail(error);
      return loadResult_;
    }
    // A file that is not U3D at all, or whose blocks are broken, is refused
    // here. The load only measures the model: its geometry is decoded when
    // someone asks the representation for it.
    std::string why;
    if (!U3DHasFileHeader(bytes.data(), bytes.size(), why)) {
      loadResult_ = Fail(FileName() + ": " + (bytes.empty() ? why : "not a U3D file (" + why + ")"));
      return loadResult_;
    }
    // A host that will ask for the geometry gets the progressive meshes
    // decoded once, here, and kept for the decoding of these bytes.
    ZUNOValue wantedValue;
    bool geometryWanted = false;
    if (GetInternalOption(ZUNOString(kZUNOGeometryWantedOption), wantedValue).IsSuccess()) {
      wantedValue.GetBool(geometryWanted);
    }
    U3DFileMeasure measure;
    std::vector<std::string> warnings;
    U3DKeptMeshesHandle kept;
    const bool measured = geometryWanted ? U3DMeasureFile(bytes.data(), bytes.size(), measure, warnings, why, kept)
                                         : U3DMeasureFile(bytes.data(), bytes.size(), measure, warnings, why);
    if (!measured) {
      loadResult_ = Fail(FileName() + ": " + why);
      return loadResult_;
    }
    for (const std::string& warning : warnings) {
      ZUNOWarningEvent::Fire("%s: %s", FileName().c_str(), warning.c_str());
    }
    auto scene = std::make_shared<ZUNOScene>();
    scene->originalU3D = std::move(bytes);
    scene->hasMeasuredBox = measure.hasBox;
    for (int i = 0; i < 3; ++i) {
      scene->measuredMin[i] = measure.min[i];
      scene->measuredMax[i] = measure.max[i];
    }
    if (!measure.geometryError.empty()) {
      scene->geometryError = measure.geometryError;
      ZUNOWarningEvent::Fire("%s: %s", FileName().c_str(), measure.geometryError.c_str());
    }
    visualization_.reset(new ZUNOVisualizationRepresentation(scene));
    if (!visualization_) {
      loadResult_ = Fail("not enough memory to load " + FileName());
      return loadResult_;
    }
    if (measure.geometryError.empty()) {
      ZUNOValue topNode;
      bool addTopNode = false;
      const std::string topName = GetInternalOption(ZUNOString(L"AddTopNodeForFreeParts"), topNode).IsSuccess() &&
                                          topNode.GetBool(addTopNode).IsSuccess() && addTopNode
                                      ? m_fileHandle->GetPath().GetNameWithoutExtension().ToUTF8()
                                      : std::string();
      // The kept meshes belong to the bytes now in the scene (moved, not
      // copied) and go with the callback once it has run.
      visualization_->SetPendingGeometry(
          [file = FileName(), topName, told = std::move(warnings), kept = std::move(kept)](ZUNOScene& pending) mutable {
            DecodeCarriedGeometry(pending, file, topName, told, std::move(kept));
          });
    }
    scene_ = std::move(scene);
    loadResult_ = ZUNO_SUCCESS;
  } catch (const std::exception& e) {
    loadResult_ = Fail("cannot load " + FileName() + ": " + e.what());
  }
  return loadResult_;
}

ZUNOResult ZUNOU3DDocument::GetOrvikExportRep(ZUNORepType& type, ZUNOExportRepresentation*& representation) {
  if (type != ZUNORepType(kVisualization) || !visualization_) return ZUNO_FAILURE;
  representation = visualization_.get();
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNOU3DDocument::DoGetBoundingBox(double box[6]) {
  if (!scene_ || !scene_->geometryError.empty()) return ZUNO_FAILURE;
  return ZUNOSceneWorldBox(*scene_, box, box + 3) ? ZUNO_SUCCESS : ZUNO_FAILURE;
}

ZUNOResult ZUNOU3DDocument::Import(ZUNODocument* source, ZUNORepTypes* /*types*/) {
  if (source == nullptr) return ZUNO_NULL_ARGUMENT;
  try {
    ZUNORepType type(kVisualization);
    ZUNOExportRepresentation* representation = nullptr;
    const ZUNOResult result = source->GetOrvikExportRep(type, representation);
    auto* visualization = dynamic_cast<ZUNOVisualizationRepresentation*>(representation);
    if (!result.IsSuccess() || visualization == nullptr || !visualization->GetSceneAsLoaded()) {
      ZUNOString name;
      source->GetName(name);
      return Fail("the source " + name.ToUTF8() + " has no model to write to " + FileName());
    }
    // Carried U3D bytes are copied as they are, unless they may be
    // re-encoded: only then is their geometry decoded.
    std::string bits;
    const bool decode = U3DWriteMayEncodeCarried(PositionBitsText(bits) ? &bits : nullptr);
    scene_ = decode ? visualization->GetScene() : visualization->GetSceneAsLoaded();
    return ZUNO_SUCCESS;
  } catch (const std::exception& e) {
    return Fail("cannot take the model for " + FileName() + ": " + e.what());
  }
}

ZUNOResult ZUNOU3DDocument::SetInputDocumentOptions(ZUNODocument* input) {
  if (input == nullptr) return ZUNO_NULL_ARGUMENT;
  std::string bits;
  if (forReading_ || !U3DWriteMayEncodeCarried(PositionBitsText(bits) ? &bits : nullptr)) return ZUNO_SUCCESS;
  return ZUNOTellGeometryWanted(*input);
}

bool ZUNOU3DDocument::PositionBitsText(std::string& text) const {
  const ZUNOString name(kU3DPositionBitsOption);
  ZUNOString value;
  ZUNOOption* option = nullptr;
  if (GetUserOption(name, option).IsSuccess() && option != nullptr) {
    option->GetValue(value);
  } else if (GetTranslationContext() == nullptr || !GetTranslationContext()->GetOption(name, value).IsSuccess()) {
    return false;
  }
  text = value.ToUTF8();
  return true;
}

ZUNOResult ZUNOU3DDocument::DoSave() {
  if (m_fileHandle.IsNull()) return Fail("no U3D file was given to write", ZUNO_NULL_ARGUMENT);
  if (!scene_) return Fail("nothing was imported to write to " + FileName());
  try {
    std::string bitsText;
    const bool bitsGiven = PositionBitsText(bitsText);
    std::vector<uint8_t> encoded;
    const std::vector<uint8_t>* bytes = nullptr;
    std::vector<std::string> warnings;
    std::string error;
    const bool ready = U3DBytesToWrite(*scene_, bitsGiven ? &bitsText : nullptr,
                                       m_fileHandle->GetPath().GetNameWithoutExtension().ToUTF8(), encoded, bytes,
                                       warnings, error);
    for (const std::string& warning : warnings) ZUNOWarningEvent::Fire("%s: %s", FileName().c_str(), warning.c_str());
    if (!ready) return Fail("cannot write " + FileName() + ": " + error);
    ZUNOOutputFile output;
    ZUNOResult result = output.Open(m_fileHandle->GetPath());
    if (!result.IsSuccess()) {
      return Fail(output.GetLastError().empty() ? "cannot write " + FileName() : output.GetLastError());
    }
    if (!U3DWriteAll(output.GetStream(), *bytes, FileName(), error).IsSuccess()) {
      output.Abort();
      return Fail(error);
    }
    result = output.Commit();
    if (!result.IsSuccess()) {
      return Fail(output.GetLastError().empty() ? "cannot finish writing " + FileName() : output.GetLastError());
    }
    return ZUNO_SUCCESS;
  } catch (const std::exception& e) {
    return Fail("cannot write " + FileName() + ": " + e.what());
  }
}
