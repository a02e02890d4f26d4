#ifndef ZUNO_RESULT_H
#define ZUNO_RESULT_H

#include <cstdint>

#include "ZUNOBaseExport.h"

// A status carried by value. 0 is success; a code with kFailureBit set is a
// failure; any other code is informational and is neither success nor failure.
class ZUNOBASE_API ZUNOResult {
 public:
  static constexpr uint32_t kFailureBit = 0x1000000u;

  ZUNOResult() : code_(0) {}
  ZUNOResult(uint32_t code) : code_(code) {}  // NOLINT: codes convert implicitly

  ZUNOResult& operator=(uint32_t code) {
    code_ = code;
    return *this;
  }

  bool IsSuccess() const { return code_ == 0; }
  bool IsFailure() const { return (code_ & kFailureBit) != 0; }
  uint32_t GetCode() const { return code_; }
  operator uint32_t() const { return code_; }  // NOLINT

  // Merges other into this: a failure already held stays; otherwise a failure
  // of other replaces it; otherwise a non-success of other replaces a success.
  ZUNOResult& operator&=(const ZUNOResult& other) {
    if (IsFailure()) return *this;
    if (other.IsFailure() || IsSuccess()) code_ = other.code_;
    return *this;
  }

 private:
  uint32_t code_;
};

// Result codes used across the framework and its plug-ins. The numbers are
// part of the plug-ins' binary contract (hosts compare them as plain
// integers): never renumber one.
enum : uint32_t {
  ZUNO_SUCCESS = 0,
  ZUNO_FAILURE = 0x1000001,       // a general failure; the document's last error says why
  ZUNO_NO_DOCUMENT = 0x1000002,   // a factory made no document (reading not enabled, out of memory)
  ZUNO_END_OF_FILE = 0x1000003,   // a read stopped at the end of its file
  ZUNO_NO_HANDLER = 0x1000008,    // no model stream handler is bound, or none could be made
  ZUNO_NULL_ARGUMENT = 0x100000b, // a required pointer argument is null
};

#endif
