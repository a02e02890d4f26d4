#ifndef ZUNO_U3D_DOCUMENT_H
#define ZUNO_U3D_DOCUMENT_H

#include <memory>
#include <string>
#include <vector>

#include "U3DCodec.h"
#include "ZUNODocument.h"
#include "ZUNOScene.h"
#include "ZUNOVisualizationRepresentation.h"

// A plain .u3d file as a document.
//
// Reading: DoLoad reads the whole file, keeps its bytes in the scene and
// measures it (U3DMeasureFile: every block checked, the box taken from the
// positions). An empty file, one that does not begin with a U3D file header,
// or one whose blocks are broken or cut short fails the load, naming the
// block. The geometry is decoded only when the representation's GetScene is
// called (a 3D PDF carrying the bytes needs only the box); when it cannot be
// decoded the scene says why in geometryError and a warning is fired. With
// the internal option kZUNOGeometryWantedOption set, the load decodes the
// progressive meshes whole (with their normals) and keeps them for that
// decoding, which then does not decode them again; the results, warnings
// included, are the same.
// "AddTopNodeForFreeParts" puts meshes shown by no node under one top node
// named after the file.
//
// Writing: Import takes the source's Visualization representation; DoSave
// writes the carried U3D bytes unchanged, or else the encoded scene, through
// a staging file that replaces the output only once it is complete.
// "*.Writer.U3DPositionBits" = 8..24 asks for a compact progressive encoding,
// also of a scene that carries bytes (when its geometry can be read).
//
// The Visualization representation handed out belongs to the document and
// stays valid while the document lives; its scene is shared.
class ZUNOU3DDocument : public ZUNODocument {
 public:
  explicit ZUNOU3DDocument(bool forReading);
  ~ZUNOU3DDocument() override;

  ZUNOResult GetType(ZUNOString& type) const override;
  ZUNOResult Import(ZUNODocument* source, ZUNORepTypes* types) override;
  ZUNOResult GetSupportedExportRepTypes(ZUNORepTypes& types) override;
  ZUNOResult GetSupportedImportRepTypes(ZUNORepTypes& offered, ZUNORepTypes& accepted) override;
  ZUNOResult GetPreferredExportRepTypes(ZUNORepTypes& types) override;
  ZUNOResult GetOrvikExportRep(ZUNORepType& type, ZUNOExportRepresentation*& representation) override;
  // A writer that may encode carried bytes again (its position bits option,
  // here or in the translation context) tells its source that Import will
  // take the geometry.
  ZUNOResult SetInputDocumentOptions(ZUNODocument* input) override;

  bool IsReader() const { return forReading_; }

 protected:
  ZUNOResult DoLoad() override;
  ZUNOResult DoSave() override;
  ZUNOResult DoGetBoundingBox(double box[6]) override;

 private:
  // Records `message` (prefixed with the file's name) for the host.
  ZUNOResult Fail(const std::string& message, ZUNOResult result = ZUNO_FAILURE);
  std::string FileName() const;
  // Fills `scene` (loaded with the file's bytes) with their geometry, or its
  // geometryError; warnings not in `told` go to the host, naming `file`.
  // `kept`: meshes the load decoded from those bytes already, or null.
  static void DecodeCarriedGeometry(ZUNOScene& scene, const std::string& file, const std::string& topName,
                                    const std::vector<std::string>& told, U3DKeptMeshesHandle kept);
  // The text of "*.Writer.U3DPositionBits" from the document's own options
  // or the translation context; false when neither has it.
  bool PositionBitsText(std::string& text) const;

  bool forReading_;
  bool loaded_ = false;
  ZUNOResult loadResult_ = ZUNO_SUCCESS;
  std::shared_ptr<ZUNOScene> scene_;
  std::unique_ptr<ZUNOVisualizationRepresentation> visualization_;
};

#endif
