#ifndef ZUNO_MESH_WRITER_DOCUMENT_H
#define ZUNO_MESH_WRITER_DOCUMENT_H

#include <memory>
#include <string>

#include "ZUNODocument.h"
#include "ZUNOScene.h"

// A mesh file (STL, OBJ, PLY, glTF/GLB, chosen by the extension) written as
// the target of a translation. Import takes the source's Visualization scene
// (shared, so the source may go first); DoSave writes it to the file given by
// SetFileHandle. Output is staged beside the target and renamed only when
// complete: a failure leaves no new file behind. Every failure sets a
// one-line GetLastError() naming the file; no exception leaves the document.
class ZUNOMeshWriterDocument : public ZUNODocument {
 public:
  ZUNOMeshWriterDocument();
  ~ZUNOMeshWriterDocument() override;

  // "Mesh".
  ZUNOResult GetType(ZUNOString& type) const override;
  // Takes the source's Visualization scene; fails with the scene's own
  // reason, naming the source's file, when its geometry could not be
  // decoded, and for a scene without triangles.
  ZUNOResult Import(ZUNODocument* source, ZUNORepTypes* types) override;
  // Accepts Visualization.
  ZUNOResult GetSupportedImportRepTypes(ZUNORepTypes& offered, ZUNORepTypes& accepted) override;
  // Import takes the geometry: the source is told so before it loads.
  ZUNOResult SetInputDocumentOptions(ZUNODocument* input) override;

 protected:
  ZUNOResult DoSave() override;

 private:
  ZUNOResult ImportScene(ZUNODocument& source);
  ZUNOResult SaveScene();
  std::string FilePath() const;
  // Records "<path>: <problem>" for the host and returns ZUNO_FAILURE.
  ZUNOResult Fail(const std::string& problem);
  // The same for a problem of the source's model, naming the source's file
  // when it has one (and `reason` does not already).
  ZUNOResult FailForSource(const ZUNODocument& source, const std::string& reason);

  std::shared_ptr<ZUNOScene> scene_;
};

#endif
