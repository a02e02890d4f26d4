#include "ZUNOSceneDocument.h"

#include "ZUNOFilePath.h"
#include "ZUNOOption.h"
#include "ZUNORepType.h"
#include "ZUNOSceneWeld.h"

namespace {

const ZUNORepType& VisualizationType() {
  static const ZUNORepType type("Visualization");
  return type;
}

const ZUNORepType& HeaderType() {
  static const ZUNORepType type("Header");
  return type;
}

}  // namespace

ZUNOSceneDocument::ZUNOSceneDocument(const std::string& fileKind) : fileKind_(fileKind) {}

ZUNOSceneDocument::~ZUNOSceneDocument() = default;

ZUNOResult ZUNOSceneDocument::GetSupportedExportRepTypes(ZUNORepTypes& types) {
  types.Add(HeaderType());
  types.Add(VisualizationType());
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNOSceneDocument::GetPreferredExportRepTypes(ZUNORepTypes& types) {
  types.Add(VisualizationType());
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNOSceneDocument::GetOrvikExportRep(ZUNORepType& type, ZUNOExportRepresentation*& representation) {
  if (type != VisualizationType() || !representation_) return ZUNO_FAILURE;
  representation = representation_.get();
  return ZUNO_SUCCESS;
}

bool ZUNOSceneDocument::WantsTopNodeForFreeParts() const {
  ZUNOValue value;
  bool wanted = false;
  if (GetInternalOption(ZUNOString("AddTopNodeForFreeParts"), value).IsSuccess()) value.GetBool(wanted);
  return wanted;
}

ZUNOResult ZUNOSceneDocument::DoLoadHeader() {
  if (m_fileHandle.IsNull()) {
    SetLastError("no file was given to read");
    return ZUNO_NULL_ARGUMENT;
  }
  const ZUNOFilePath& path = m_fileHandle->GetPath();
  if (path.IsDirectory()) return Fail("is a folder, not " + fileKind_);
  if (!path.Exists()) return Fail("no such file");
  if (!path.IsRegularFile()) return Fail("is not a regular file");
  const ZUNOResult result = UpdateFileHeaderInfo();
  if (result.IsFailure()) return Fail("cannot read the file's details");
  return result;
}

ZUNOResult ZUNOSceneDocument::DoGetBoundingBox(double box[6]) {
  if (!box) return ZUNO_NULL_ARGUMENT;
  double min[3], max[3];
  if (!scene_ || !ZUNOSceneWorldBox(*scene_, min, max)) return ZUNO_FAILURE;
  for (int i = 0; i < 3; ++i) {
    box[i] = min[i];
    box[i + 3] = max[i];
  }
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNOSceneDocument::SetScene(std::shared_ptr<ZUNOScene> scene) {
  if (!scene) return ZUNO_FAILURE;
  ZUNOUpAxis up = ZUNOUpAxis::PlusZ;
  if (DefaultUpAxis(up)) {
    std::string text;
    if (FindOptionText(kZUNOUpAxisOption, text) && !ZUNOParseUpAxis(text, up)) {
      return Fail(std::string("option ") + kZUNOUpAxisOption + " \"" + text + "\": expected x, y, z, -x, -y or -z");
    }
    if (up != ZUNOUpAxis::PlusZ) {
      double turn[16];
      ZUNOUpAxisToZ(up, turn);
      ZUNOSceneTurnRoots(*scene, turn);
    }
  }
  // Readers hand over corners as their formats list them; shared positions
  // keep the model small whatever the format.
  ZUNOSceneWeld(*scene);
  ZUNOSceneMakeNodeNamesUnique(*scene);
  // Memory-managed: a failed allocation yields null.
  std::unique_ptr<ZUNOVisualizationRepresentation> representation(new ZUNOVisualizationRepresentation(scene));
  if (!representation) return Fail("out of memory");
  representation_ = std::move(representation);
  scene_ = std::move(scene);
  return ZUNO_SUCCESS;
}

bool ZUNOSceneDocument::DefaultUpAxis(ZUNOUpAxis&) const { return false; }

std::string ZUNOSceneDocument::FilePath() const {
  return m_fileHandle.IsNull() ? std::string() : m_fileHandle->GetPath().ToUTF8();
}

ZUNOResult ZUNOSceneDocument::Fail(const std::string& problem) {
  const std::string path = FilePath();
  SetLastError(path.empty() ? problem : path + ": " + problem);
  return ZUNO_FAILURE;
}

bool ZUNOSceneDocument::FindOptionText(const char* name, std::string& text) const {
  ZUNOOption* option = nullptr;
  ZUNOString value;
  if (!GetUserOption(ZUNOString(name), option).IsSuccess() || !option || !option->GetValue(value).IsSuccess()) {
    return false;
  }
  text = value.ToUTF8();
  return true;
}
