#include "ZUNOMeshWriterDocument.h"

#include "ZUNOWarningEvent.h"

#include "MeshDocumentGuard.h"
#include "MeshFileFormats.h"
#include "MeshFileWriter.h"
#include "MeshOutputFiles.h"
#include "ZUNORepType.h"
#include "ZUNOVisualizationRepresentation.h"
#include "ZUNOWarningEvent.h"

namespace {

const ZUNORepType& VisualizationType() {
  static const ZUNORepType type("Visualization");
  return type;
}

}  // namespace

ZUNOMeshWriterDocument::ZUNOMeshWriterDocument() = default;

ZUNOMeshWriterDocument::~ZUNOMeshWriterDocument() = default;

ZUNOResult ZUNOMeshWriterDocument::GetType(ZUNOString& type) const {
  type = ZUNOString(L"Mesh");
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNOMeshWriterDocument::GetSupportedImportRepTypes(ZUNORepTypes& offered, ZUNORepTypes& accepted) {
  return MeshGuarded(*this, FilePath(), [&]() -> ZUNOResult {
    if (!offered.DoesContain(VisualizationType())) return ZUNO_FAILURE;
    (void)accepted.Add(VisualizationType());
    return ZUNO_SUCCESS;
  });
}

ZUNOResult ZUNOMeshWriterDocument::SetInputDocumentOptions(ZUNODocument* input) {
  return input == nullptr ? ZUNOResult(ZUNO_NULL_ARGUMENT) : ZUNOTellGeometryWanted(*input);
}

std::string ZUNOMeshWriterDocument::FilePath() const {
  return m_fileHandle.IsNull() ? std::string() : m_fileHandle->GetPath().ToUTF8();
}

ZUNOResult ZUNOMeshWriterDocument::Fail(const std::string& problem) {
  const std::string path = FilePath();
  SetLastError(path.empty() ? problem : path + ": " + problem);
  return ZUNO_FAILURE;
}

ZUNOResult ZUNOMeshWriterDocument::FailForSource(const ZUNODocument& source, const std::string& reason) {
  // The fault lies with the input: its name leads the message, once.
  ZUNOFileHandle file;
  const std::string sourcePath =
      source.GetFileHandle(file).IsSuccess() && !file.IsNull() ? file->GetPath().ToUTF8() : std::string();
  if (sourcePath.empty()) return Fail(reason);
  SetLastError(reason.find(sourcePath) != std::string::npos ? reason : sourcePath + ": " + reason);
  return ZUNO_FAILURE;
}

ZUNOResult ZUNOMeshWriterDocument::Import(ZUNODocument* source, ZUNORepTypes* types) {
  if (source == nullptr) {
    Fail("no model to write was given");
    return ZUNO_NULL_ARGUMENT;
  }
  return MeshGuarded(*this, FilePath(), [&]() -> ZUNOResult {
    if (types != nullptr && !types->DoesContain(VisualizationType())) {
      return Fail("the source offers no model that a mesh file can hold");
    }
    return ImportScene(*source);
  });
}

ZUNOResult ZUNOMeshWriterDocument::ImportScene(ZUNODocument& source) {
  ZUNORepType type = VisualizationType();
  ZUNOExportRepresentation* representation = nullptr;
  const ZUNOResult result = source.GetOrvikExportRep(type, representation);
  auto* visualization = dynamic_cast<ZUNOVisualizationRepresentation*>(representation);
  if (!result.IsSuccess() || visualization == nullptr || visualization->GetScene() == nullptr) {
    return Fail("the source holds no model to write");
  }
  const std::shared_ptr<ZUNOScene>& scene = visualization->GetScene();
  if (!scene->geometryError.empty()) return FailForSource(source, scene->geometryError);
  if (!scene->HasGeometry()) return Fail("the model holds no triangles to write");
  scene_ = scene;
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNOMeshWriterDocument::DoSave() {
  return MeshGuarded(*this, FilePath(), [this] { return SaveScene(); });
}

ZUNOResult ZUNOMeshWriterDocument::SaveScene() {
  if (m_fileHandle.IsNull()) return Fail("no file was given to write");
  if (scene_ == nullptr) return Fail("no model was imported to write");
  const std::string path = FilePath();
  const std::string extension = MeshFileExtension(path);
  const MeshWriteFormat* format = MeshFindWriteFormat(extension);
  if (format == nullptr) {
    return Fail("cannot write ." + extension + " files (mesh files are written as " + MeshWritableExtensions() + ")");
  }
  MeshCapturedFiles files;
  std::string error;
  std::vector<std::string> warnings;
  if (!MeshExportScene(*scene_, *format, path, files, error, &warnings)) return Fail(error);
  for (const std::string& warning : warnings) ZUNOWarningEvent::Fire("%s: %s", path.c_str(), warning.c_str());
  if (!MeshWriteCapturedFiles(files, path, error)) {
    SetLastError(error);
    return ZUNO_FAILURE;
  }
  // Converted from the scene: what its reader left out is missing here.
  for (const std::string& note : scene_->leftOut) {
    ZUNOWarningEvent::Fire("%s: %s", m_fileHandle->GetPath().GetName().ToUTF8().c_str(), note.c_str());
  }
  return ZUNO_SUCCESS;
}
