#include "ZUNOTranslatorPoster.h"

#include <cstdint>
#include <utility>

#include "ZUNOPlexonLibrary.h"
#include "ZUNOPosterHook.h"
#include "ZUNOPosterWorkers.h"
#include "ZUNOResult.h"

ZUNOPosterWorkers::~ZUNOPosterWorkers() {
  if (handle_ && close_) close_(handle_);
}

void* ZUNOPosterWorkers::Open() {
  if (asked_) return handle_;
  asked_ = true;
  // A library object never unloads its library: the functions stay valid.
  ZUNOPlexonLibrary renderer(ZUNOString(zuno_poster::kRendererLibrary), ZUNOString(), ZUNOString(), true);
  void* open = nullptr;
  void* close = nullptr;
  if (!renderer.Load().IsSuccess() || !renderer.GetFunction(zuno_poster::kOpenWorkersExport, open).IsSuccess() ||
      !renderer.GetFunction(zuno_poster::kCloseWorkersExport, close).IsSuccess() || !open || !close) {
    return nullptr;
  }
  handle_ = reinterpret_cast<zuno_poster::OpenWorkersFunction>(open)();
  close_ = reinterpret_cast<zuno_poster::CloseWorkersFunction>(close);
  return handle_;
}

ZUNODraftedPoster::ZUNODraftedPoster(ZUNOPosterWorkers* workers, std::shared_ptr<const ZUNOScene> scene,
                                     const std::string& background)
    : scene_(std::move(scene)) {
  ZUNOPlexonLibrary renderer(ZUNOString(zuno_poster::kRendererLibrary), ZUNOString(), ZUNOString(), true);
  void* start = nullptr;
  void* drop = nullptr;
  if (!scene_ || !renderer.Load().IsSuccess() ||
      !renderer.GetFunction(zuno_poster::kStartDraftExport, start).IsSuccess() ||
      !renderer.GetFunction(zuno_poster::kDropDraftExport, drop).IsSuccess() || !start || !drop) {
    return;
  }
  void* threads = workers ? workers->Open() : nullptr;
  handle_ = reinterpret_cast<zuno_poster::StartDraftFunction>(start)(threads, scene_.get(), background.c_str());
  drop_ = reinterpret_cast<zuno_poster::DropDraftFunction>(drop);
}

ZUNODraftedPoster::~ZUNODraftedPoster() {
  if (handle_ && drop_) drop_(handle_);
}

std::string ZUNOAddPoster(FILE* staged, const std::string& output, const ZUNOScene& scene,
                          ZUNOPosterWorkers* workers, void* draft) {
  ZUNOPlexonLibrary renderer(ZUNOString(zuno_poster::kRendererLibrary), ZUNOString(), ZUNOString(), true);
  // Not installed (as on Windows): the file goes without a poster.
  if (!renderer.Load().IsSuccess()) {
    return renderer.GetPath().IsEmpty() ? std::string()
                                        : output + ": poster not added: the renderer cannot be loaded: " +
                                              renderer.GetError();
  }
  void* address = nullptr;
  if (!renderer.GetFunction(zuno_poster::kAppendPosterExport, address).IsSuccess() || address == nullptr) {
    return output + ": poster not added: the renderer lacks " + zuno_poster::kAppendPosterExport;
  }
  const auto append = reinterpret_cast<zuno_poster::AppendPosterFunction>(address);
  char error[512] = {};
  void* threads = workers ? workers->Open() : nullptr;
  const ZUNOResult result(
      static_cast<uint32_t>(append(threads, draft, staged, output.c_str(), &scene, error, sizeof error)));
  if (result.IsSuccess()) return std::string();
  std::string why = error[0] ? error : "the renderer gave no reason";
  if (why.compare(0, output.size() + 2, output + ": ") == 0) why.erase(0, output.size() + 2);
  return output + ": poster not added: " + why;
}
