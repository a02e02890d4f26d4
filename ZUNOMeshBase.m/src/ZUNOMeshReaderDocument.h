#ifndef ZUNO_MESH_READER_DOCUMENT_H
#define ZUNO_MESH_READER_DOCUMENT_H

#include "ZUNOSceneDocument.h"

// A mesh file (STL, OBJ, PLY, glTF/GLB, 3MF, OFF) read as a document of the
// framework. DoLoad reads the file given by SetFileHandle into a scene, which
// the base class hands out as the Visualization representation. The internal
// option "AddTopNodeForFreeParts" puts meshes that no node shows beneath one
// top node named after the file. Every failure sets a one-line
// GetLastError() naming the file; no exception leaves the document.
class ZUNOMeshReaderDocument : public ZUNOSceneDocument {
 public:
  ZUNOMeshReaderDocument();
  ~ZUNOMeshReaderDocument() override;

  // "Mesh".
  ZUNOResult GetType(ZUNOString& type) const override;

 protected:
  ZUNOResult DoLoadHeader() override;
  ZUNOResult DoLoad() override;
  // The convention of the file's format (MeshUpAxisOf).
  bool DefaultUpAxis(ZUNOUpAxis& axis) const override;

 private:
  ZUNOResult LoadScene();
};

#endif
