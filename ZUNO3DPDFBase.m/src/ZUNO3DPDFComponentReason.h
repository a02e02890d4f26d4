#ifndef ZUNO_3DPDF_COMPONENT_REASON_H
#define ZUNO_3DPDF_COMPONENT_REASON_H

#include <string>
#include <vector>

#include "ZUNOResult.h"
#include "ZUNOWarningEvent.h"

// The model stream component says why an operation failed only as a warning
// (its interface returns bare results). While one of these lives, the
// warnings fired are held back; Finish hands them on to the host's sink, but
// when the operation failed its last warning (the component's reason) is
// returned instead, for the document's last error, so the user reads it once,
// in the error line.
class ZUNO3DPDFComponentReason {
 public:
  ZUNO3DPDFComponentReason() { ZUNOWarningEvent::SetSink(&Hold, this, &previous_, &previousUserData_); }
  ~ZUNO3DPDFComponentReason() { Finish(ZUNO_SUCCESS); }
  ZUNO3DPDFComponentReason(const ZUNO3DPDFComponentReason&) = delete;
  ZUNO3DPDFComponentReason& operator=(const ZUNO3DPDFComponentReason&) = delete;

  // Restores the host's sink and passes the held warnings on; returns the
  // last one instead of passing it on when `result` is a failure (empty when
  // the component gave no reason). Later calls return nothing.
  std::string Finish(const ZUNOResult& result) {
    if (finished_) return std::string();
    finished_ = true;
    ZUNOWarningEvent::SetSink(previous_, previousUserData_);
    std::string reason;
    if (result.IsFailure() && !held_.empty()) {
      reason = held_.back();
      held_.pop_back();
    }
    for (const std::string& message : held_) ZUNOWarningEvent::Fire("%s", message.c_str());
    held_.clear();
    return reason;
  }

 private:
  static void Hold(const char* message, void* self) {
    static_cast<ZUNO3DPDFComponentReason*>(self)->held_.emplace_back(message ? message : "");
  }

  std::vector<std::string> held_;
  ZUNOWarningEvent::Sink previous_ = nullptr;
  void* previousUserData_ = nullptr;
  bool finished_ = false;
};

// Runs one operation of the component under a ZUNO3DPDFComponentReason;
// when it fails, `why` gets the component's reason, or `fallback` when it
// gave none.
template <typename Operation>
ZUNOResult ZUNO3DPDFAskComponent(Operation&& operation, const char* fallback, std::string& why) {
  ZUNO3DPDFComponentReason reason;
  const ZUNOResult result = operation();
  why = reason.Finish(result);
  if (result.IsFailure() && why.empty()) why = fallback;
  return result;
}

#endif
