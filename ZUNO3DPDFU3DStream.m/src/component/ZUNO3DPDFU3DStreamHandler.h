#ifndef ZUNO3DPDF_U3D_STREAM_HANDLER_H
#define ZUNO3DPDF_U3D_STREAM_HANDLER_H

#include <memory>
#include <string>
#include <vector>

#include "ZUNO3DPDFStreamHandler.h"
#include "ZUNO3DPDFU3DStream.h"
#include "ZUNOMemoryManager.h"
#include "ZUNOScene.h"
#include "ZUNOString.h"
#include "ZUNOVisualizationRepresentation.h"

// The component's handler, for reading and for writing. It keeps one scene:
// the one taken from the source document by Import (writing) or the one made
// from the U3D file by Load (reading). No operation throws.
class ZUNO3DPDFU3DStreamHandler : public ZUNO3DPDFStreamHandler {
  ZUNO_MEMORY_MANAGED
 public:
  ZUNO3DPDFU3DStreamHandler();
  ~ZUNO3DPDFU3DStreamHandler() override;
  ZUNO3DPDFU3DStreamHandler(const ZUNO3DPDFU3DStreamHandler&) = delete;
  ZUNO3DPDFU3DStreamHandler& operator=(const ZUNO3DPDFU3DStreamHandler&) = delete;

  // The context is borrowed; it must outlive the handler's use of it.
  ZUNOResult SetTranslationContext(ZUNOConverter* context) override;
  // Takes ownership of `file`; a file set before is deleted (and with it
  // removed from the disk) unless it is the same object.
  ZUNOResult SetStreamFile(ZUNOTemporaryFile* file) override;
  // Takes the Visualization representation of `source`. The scene is shared
  // with the source, which must not change it until WriteStreamFile.
  ZUNOResult Import(ZUNODocument* source, ZUNORepTypes* types) override;
  // The carried U3D bytes when the scene has them, otherwise the encoded
  // scene, into the stream file (flushed and closed, each checked). With
  // "*.Writer.U3DPositionBits" set to 8..24 in the translation context, a
  // scene with readable geometry is encoded compactly even when it carries
  // bytes.
  ZUNOResult WriteStreamFile() override;
  // Names the model when it is encoded: nodes without a name, and the models
  // of meshes under no node, are called after it.
  void SetPartName(const ZUNOString& name) override;
  // The world box of the scene's meshes; a failure for an empty scene or one
  // whose geometry could not be decoded.
  ZUNOResult GetModelBoundingBox(float* box) override;
  // Reads the whole file; decodes it when the decoder can (a file whose
  // geometry cannot be decoded still loads, with a warning, and keeps its
  // bytes). A failure only when the file cannot be read.
  ZUNOResult Load(ZUNOFileHandle& file) override;
  ZUNOResult GetOrvikExportRep(ZUNORepType& type, ZUNOExportRepresentation*& representation) override;
  // A success after a successful Load (or Import); a failure otherwise.
  ZUNOResult FinishLoad() override;
  // Stored beside the scene; the carried U3D bytes are kept.
  ZUNOResult ApplyViewSphere(float* target, float radius) override;
  ZUNOResult ApplyBackgroundColor(float* colour) override;

  const ZUNOString& GetPartName() const { return partName_; }

 private:
  ZUNOResult WriteBytes(const std::vector<uint8_t>& bytes);
  // The text of "*.Writer.U3DPositionBits" in the translation context;
  // false when it is not set.
  bool PositionBitsText(std::string& text) const;
  // Makes `scene` (not null) the handler's scene, behind both representations.
  ZUNOResult Adopt(std::shared_ptr<ZUNOScene> scene);
  // A warning for the host, naming what the handler works on.
  void Warn(const std::string& message) const;

  ZUNOConverter* context_ = nullptr;
  ZUNOString partName_;
  std::string sourceName_;  // the file or document the scene came from, for messages
  std::shared_ptr<ZUNOScene> scene_;
  std::unique_ptr<ZUNOVisualizationRepresentation> visualization_;
  std::unique_ptr<ZUNO3DPDFU3DHeaderRepresentation> header_;
};

#endif
