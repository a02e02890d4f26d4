#ifndef ZUNO_PNG_WRITER_DOCUMENT_H
#define ZUNO_PNG_WRITER_DOCUMENT_H

#include <memory>
#include <string>

#include "ZUNODocument.h"
#include "ZUNOScene.h"

// A PNG preview written as the target of a translation: Import takes the
// source's Visualization scene (shared, so the source may go first); DoSave
// draws it with the camera, size and background of the user options (see
// ZUNORenderPlugin.h) and writes the picture, staged beside the file and
// renamed over it only when complete. Every failure sets a one-line
// GetLastError() naming the file; no exception leaves the document.
class ZUNOPngWriterDocument : public ZUNODocument {
 public:
  // "Picture".
  ZUNOResult GetType(ZUNOString& type) const override;
  // Accepts Visualization.
  ZUNOResult GetSupportedImportRepTypes(ZUNORepTypes& offered, ZUNORepTypes& accepted) override;
  // Import takes the geometry: the source is told so before it loads.
  ZUNOResult SetInputDocumentOptions(ZUNODocument* input) override;
  // Takes the source's scene; fails, naming the source's file, when its
  // geometry could not be decoded or it has no triangles to draw.
  ZUNOResult Import(ZUNODocument* source, ZUNORepTypes* types) override;

 protected:
  ZUNOResult DoSave() override;

 private:
  ZUNOResult Draw();
  std::string FilePath() const;
  std::string Option(const char* name) const;
  // Records "<file>: <problem>" for the host and returns ZUNO_FAILURE.
  ZUNOResult Fail(const std::string& file, const std::string& problem);

  std::shared_ptr<ZUNOScene> scene_;
  std::string sourcePath_;
};

#endif
