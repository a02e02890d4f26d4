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
    if (!internalName_.empty()) {
      for (std::string& message : held_) Rename(message);
    }
    std::string reason;
    if (result.IsFailure() && !held_.empty()) {
      reason = held_.back();
      held_.pop_back();
    }
    for (const std::string& message : held_) ZUNOWarningEvent::Fire("%s", message.c_str());
    held_.clear();
    return reason;
  }

  // The component names the file it was handed; when that is an internal
  // file (the model stream inflated from a PDF), the user is shown
  // `shownName` (the PDF) in its place.
  void ShowAs(const std::string& internalName, const std::string& shownName) {
    internalName_ = internalName;
    shownName_ = shownName;
  }

 private:
  void Rename(std::string& message) const {
    for (size_t at = message.find(internalName_); at != std::string::npos;
         at = message.find(internalName_, at + shownName_.size())) {
      message.replace(at, internalName_.size(), shownName_);
    }
  }

  static void Hold(const char* message, void* self) {
    static_cast<ZUNO3DPDFComponentReason*>(self)->held_.emplace_back(message ? message : "");
  }

  std::vector<std::string> held_;
  ZUNOWarningEvent::Sink previous_ = nullptr;
  void* previousUserData_ = nullptr;
  bool finished_ = false;
  std::string internalName_;
  std::string shownName_;
};

// Runs one operation of the component under a ZUNO3DPDFComponentReason;
// when it fails, `why` gets the component's reason, or `fallback` when it
// gave none. A non-empty `internalName` is shown as `shownName`.
template <typename Operation>
ZUNOResult ZUNO3DPDFAskComponent(Operation&& operation, const char* fallback, std::string& why,
                                 const std::string& internalName = std::string(),
                                 const std::string& shownName = std::string()) {
  ZUNO3DPDFComponentReason reason;
  reason.ShowAs(internalName, shownName);
  const ZUNOResult result = operation();
  why = reason.Finish(result);
  if (result.IsFailure() && why.empty()) why = fallback;
  return result;
}

#endif
