#ifndef ZUNO_TRANSLATOR_POSTER_H
#define ZUNO_TRANSLATOR_POSTER_H

#include <cstdio>
#include <memory>
#include <string>

class ZUNOPosterWorkers;
struct ZUNOScene;

// Adds the poster to the 3D PDF the run staged in `staged` (complete, open for
// reading and writing) through the renderer library, loaded by name. Returns
// an empty text when the poster was added or when no renderer is installed
// (then there is no poster); otherwise a warning naming `output`, with the
// file left as the writer wrote it. The poster is drawn on `workers`' threads
// when given, else on threads of its own; `draft`, when given, is the poster
// drawn ahead for this file, taken when it shows the file's view.
std::string ZUNOAddPoster(FILE* staged, const std::string& output, const ZUNOScene& scene,
                          ZUNOPosterWorkers* workers, void* draft);

// The poster of one file drawn ahead by the renderer while the file is
// written (zuno_poster::StartDraftFunction), on the writer's background
// option text. Keeps the scene until the draft is dropped, when this goes
// (waiting for the drawing). Holds no draft without the renderer.
class ZUNODraftedPoster {
 public:
  ZUNODraftedPoster(ZUNOPosterWorkers* workers, std::shared_ptr<const ZUNOScene> scene, const std::string& background);
  ~ZUNODraftedPoster();
  ZUNODraftedPoster(const ZUNODraftedPoster&) = delete;
  ZUNODraftedPoster& operator=(const ZUNODraftedPoster&) = delete;

  void* Handle() const { return handle_; }
  const ZUNOScene& Scene() const { return *scene_; }

 private:
  std::shared_ptr<const ZUNOScene> scene_;
  void* handle_ = nullptr;
  void (*drop_)(void*) = nullptr;
};

#endif
