#ifndef ZUNO_VISUALIZATION_REPRESENTATION_H
#define ZUNO_VISUALIZATION_REPRESENTATION_H

#include <functional>
#include <memory>
#include <mutex>
#include <new>

#include "ZUNOExportRepresentation.h"
#include "ZUNOMemoryManager.h"
#include "ZUNOResult.h"
#include "ZUNOScene.h"

// The internal option (a bool) a host sets on a reader before it loads when
// it will ask for the scene's geometry (GetScene) afterwards. A reader that
// would otherwise leave its decoding pending may then do the work once, at
// load, rather than part of it twice. Without it readers behave as before.
constexpr const char* kZUNOGeometryWantedOption = "GeometryWanted";

class ZUNODocument;
// Sets that option on `reader`: for hosts, and for writers whose Import
// always takes the geometry (from SetInputDocumentOptions).
ZUNOPLEXON_API ZUNOResult ZUNOTellGeometryWanted(ZUNODocument& reader);

// The Visualization representation: a scene, shared with the document that
// made it (the pointer stays valid after the document goes).
class ZUNOPLEXON_API ZUNOVisualizationRepresentation : public ZUNOExportRepresentation {
  ZUNO_MEMORY_MANAGED
 public:
  // `new (std::nothrow)` goes to the memory manager too (its new never throws).
  static void* operator new(size_t size, const std::nothrow_t&) noexcept { return ZUNOMemoryManager::Allocate(size); }
  static void operator delete(void* block, const std::nothrow_t&) noexcept { ZUNOMemoryManager::Deallocate(block); }

  explicit ZUNOVisualizationRepresentation(std::shared_ptr<ZUNOScene> scene) : scene_(std::move(scene)) {}
  ~ZUNOVisualizationRepresentation() override;

  // The scene with its geometry: a decoding left pending (below) runs first.
  const std::shared_ptr<ZUNOScene>& GetScene() const;
  // The scene as its reader loaded it, without running a pending decoding:
  // for users that need only what the reader measured and carried (the U3D
  // bytes, the box, the view and background), which is far quicker.
  const std::shared_ptr<ZUNOScene>& GetSceneAsLoaded() const { return scene_; }
  // Lets the owner of the representation hand out a new scene through the
  // same object, so pointers to the representation stay valid. A pending
  // decoding is dropped.
  void SetScene(std::shared_ptr<ZUNOScene> scene);
  // A reader that can measure its file without decoding the geometry leaves
  // the decoding here: it fills the scene (its meshes, or geometryError)
  // the first time GetScene is called. It runs within the reader's module,
  // so it lives no longer than the representation, which the document owns.
  void SetPendingGeometry(std::function<void(ZUNOScene&)> decode);

 private:
  std::shared_ptr<ZUNOScene> scene_;
  mutable std::mutex pendingLock_;
  mutable std::function<void(ZUNOScene&)> pending_;
};

#endif
