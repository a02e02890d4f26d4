#include "ZUNOVisualizationRepresentation.h"

#include "ZUNODocument.h"

ZUNOResult ZUNOTellGeometryWanted(ZUNODocument& reader) {
  return reader.SetInternalOption(ZUNOString(kZUNOGeometryWantedOption), ZUNOValue(true));
}

// The base class's destructor lives in ZUNOExportRepresentation.cpp.
ZUNOVisualizationRepresentation::~ZUNOVisualizationRepresentation() = default;

const std::shared_ptr<ZUNOScene>& ZUNOVisualizationRepresentation::GetScene() const {
  std::lock_guard<std::mutex> hold(pendingLock_);
  if (pending_) {
    std::function<void(ZUNOScene&)> decode = std::move(pending_);
    pending_ = nullptr;
    if (scene_) decode(*scene_);
  }
  return scene_;
}

void ZUNOVisualizationRepresentation::SetScene(std::shared_ptr<ZUNOScene> scene) {
  std::lock_guard<std::mutex> hold(pendingLock_);
  pending_ = nullptr;
  scene_ = std::move(scene);
}

void ZUNOVisualizationRepresentation::SetPendingGeometry(std::function<void(ZUNOScene&)> decode) {
  std::lock_guard<std::mutex> hold(pendingLock_);
  pending_ = std::move(decode);
}
