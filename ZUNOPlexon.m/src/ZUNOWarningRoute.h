#ifndef ZUNO_WARNING_ROUTE_H
#define ZUNO_WARNING_ROUTE_H

#include <string>
#include <vector>

#include "ZUNOTranslator.h"
#include "ZUNOWarningEvent.h"

// Routes every warning fired while it lives into the translator's list (and
// on to the host's sink), restoring the previous sink afterwards. While held,
// warnings are only collected; Release passes them on, or drops them from the
// sink when the step they came from failed (its one error line says it all).
class ZUNOWarningRoute {
 public:
  ZUNOWarningRoute(std::vector<std::string>& warnings, ZUNOTranslator::WarningSink sink, void* userData)
      : warnings_(warnings), sink_(sink), userData_(userData) {
    ZUNOWarningEvent::SetSink(&ZUNOWarningRoute::Receive, this, &previous_, &previousUserData_);
  }
  ~ZUNOWarningRoute() { ZUNOWarningEvent::SetSink(previous_, previousUserData_); }
  ZUNOWarningRoute(const ZUNOWarningRoute&) = delete;
  ZUNOWarningRoute& operator=(const ZUNOWarningRoute&) = delete;

  void Hold() {
    held_ = true;
    heldFrom_ = warnings_.size();
  }
  void Release(bool passOn) {
    if (!held_) return;
    held_ = false;
    if (!passOn || !sink_) return;
    for (size_t i = heldFrom_; i < warnings_.size(); ++i) sink_(warnings_[i].c_str(), userData_);
  }

 private:
  static void Receive(const char* message, void* self) {
    auto* route = static_cast<ZUNOWarningRoute*>(self);
    route->warnings_.emplace_back(message ? message : "");
    if (route->sink_ && !route->held_) route->sink_(message ? message : "", route->userData_);
  }

  std::vector<std::string>& warnings_;
  ZUNOTranslator::WarningSink sink_;
  void* userData_;
  bool held_ = false;
  size_t heldFrom_ = 0;
  ZUNOWarningEvent::Sink previous_ = nullptr;
  void* previousUserData_ = nullptr;
};

#endif
