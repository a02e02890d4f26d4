#ifndef ZUNO_SCENE_DOCUMENT_H
#define ZUNO_SCENE_DOCUMENT_H

#include <memory>
#include <string>

#include "ZUNODocument.h"
#include "ZUNOPlexonExport.h"
#include "ZUNOScene.h"
#include "ZUNOUpAxis.h"
#include "ZUNOVisualizationRepresentation.h"

// A reading document whose model is a ZUNOScene: what the readers of every
// format share. A derived reader loads its file in DoLoad and hands the
// result to SetScene; this class then answers the representation queries
// (Header and Visualization), the bounding box, and the header checks of the
// input file.
//
// Ownership: the document owns its Visualization representation, valid
// while the document lives; the scene itself is shared (GetScene), so it
// outlives the document if someone keeps it.
class ZUNOPLEXON_API ZUNOSceneDocument : public ZUNODocument {
 public:
  // `fileKind` names the format in messages ("a CAD file", "a mesh file").
  explicit ZUNOSceneDocument(const std::string& fileKind);
  ~ZUNOSceneDocument() override;

  // Header, then Visualization.
  ZUNOResult GetSupportedExportRepTypes(ZUNORepTypes& types) override;
  // Visualization.
  ZUNOResult GetPreferredExportRepTypes(ZUNORepTypes& types) override;
  // Visualization once a scene is set; otherwise ZUNO_FAILURE, `representation`
  // untouched.
  ZUNOResult GetOrvikExportRep(ZUNORepType& type, ZUNOExportRepresentation*& representation) override;

  // The scene set by SetScene, or null.
  const std::shared_ptr<ZUNOScene>& GetScene() const { return scene_; }

  // The internal option "AddTopNodeForFreeParts" as a target sets it.
  bool WantsTopNodeForFreeParts() const;

 protected:
  // Refuses a missing file, a folder or a path that is no regular file
  // (each with a message naming it), then fills the file header record.
  ZUNOResult DoLoadHeader() override;
  // The world box of the scene; ZUNO_FAILURE without triangles.
  ZUNOResult DoGetBoundingBox(double box[6]) override;

  // Makes `scene` the document's model, replacing an earlier one, with its
  // meshes welded (ZUNOSceneWeld), node names unique and, for a reader that has an up axis,
  // turned onto +Z up. Null, an unknown kZUNOUpAxisOption, or running out of
  // memory gives ZUNO_FAILURE and keeps what was there.
  ZUNOResult SetScene(std::shared_ptr<ZUNOScene> scene);

  // The up axis of the reader's files when the user names none; false (the
  // default) for a reader whose scenes are +Z up and take no up option.
  virtual bool DefaultUpAxis(ZUNOUpAxis& axis) const;

  // The file's path as UTF-8, empty when no file was given.
  std::string FilePath() const;
  // Sets the last error to "<file>: <problem>" and returns ZUNO_FAILURE.
  ZUNOResult Fail(const std::string& problem);
  // The text of a user option; false when it is unset.
  bool FindOptionText(const char* name, std::string& text) const;

 private:
  std::string fileKind_;
  std::shared_ptr<ZUNOScene> scene_;
  std::unique_ptr<ZUNOVisualizationRepresentation> representation_;
};

#endif
