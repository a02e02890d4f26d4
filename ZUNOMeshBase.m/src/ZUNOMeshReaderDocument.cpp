#include "ZUNOMeshReaderDocument.h"

#include <memory>
#include <vector>

#include "MeshDocumentGuard.h"
#include "MeshFileFormats.h"
#include "MeshFileReader.h"
#include "ZUNOWarningEvent.h"

ZUNOMeshReaderDocument::ZUNOMeshReaderDocument() : ZUNOSceneDocument("a mesh file") {}

ZUNOMeshReaderDocument::~ZUNOMeshReaderDocument() = default;

ZUNOResult ZUNOMeshReaderDocument::GetType(ZUNOString& type) const {
  type = ZUNOString(L"Mesh");
  return ZUNO_SUCCESS;
}

ZUNOResult ZUNOMeshReaderDocument::DoLoadHeader() {
  return MeshGuarded(*this, FilePath(), [this] { return ZUNOSceneDocument::DoLoadHeader(); });
}

ZUNOResult ZUNOMeshReaderDocument::DoLoad() {
  return MeshGuarded(*this, FilePath(), [this] { return LoadScene(); });
}

bool ZUNOMeshReaderDocument::DefaultUpAxis(ZUNOUpAxis& axis) const {
  axis = MeshUpAxisOf(MeshFileExtension(FilePath()));
  return true;
}

ZUNOResult ZUNOMeshReaderDocument::LoadScene() {
  if (m_fileHandle.IsNull()) return Fail("no file was given to read");
  const std::string path = FilePath();
  const std::string extension = MeshFileExtension(path);
  if (!MeshCanReadExtension(extension)) return Fail("cannot read ." + extension + " files as meshes");
  if (!m_fileHandle->GetPath().IsRegularFile()) return Fail("no such file");

  MeshSceneFromAssimpOptions options;
  options.fileStem = MeshFileStem(path);
  auto scene = std::make_shared<ZUNOScene>();
  std::vector<std::string> warnings;
  std::string error;
  if (!MeshReadFile(path, options, *scene, warnings, error)) return Fail(error);
  if (WantsTopNodeForFreeParts()) ZUNOSceneAddTopNodeForFreeParts(*scene, options.fileStem);
  for (const std::string& warning : warnings) ZUNOWarningEvent::Fire("%s: %s", path.c_str(), warning.c_str());
  return SetScene(std::move(scene));
}
