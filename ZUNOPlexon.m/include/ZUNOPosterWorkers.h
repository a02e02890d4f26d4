#ifndef ZUNO_POSTER_WORKERS_H
#define ZUNO_POSTER_WORKERS_H

#include "ZUNOPlexonExport.h"

// Threads kept for the posters of many translations run one after another
// (a batch): a host makes one and gives it to each ZUNOTranslator
// (SetPosterWorkers), so that a poster does not start threads of its own.
// The renderer is asked for them at the first poster; without the renderer
// there are none. Serves one translation at a time.
class ZUNOPLEXON_API ZUNOPosterWorkers {
 public:
  ZUNOPosterWorkers() = default;
  ~ZUNOPosterWorkers();
  ZUNOPosterWorkers(const ZUNOPosterWorkers&) = delete;
  ZUNOPosterWorkers& operator=(const ZUNOPosterWorkers&) = delete;

  // The renderer's handle for them, asked for on the first call; null when
  // the renderer is not installed or has none to give.
  void* Open();

 private:
  bool asked_ = false;
  void* handle_ = nullptr;
  void (*close_)(void*) = nullptr;
};

#endif
