/*
 * Checks how the warnings of one component call are divided between the host and the error line.
 * Call plays the host: its own collector is in place while ZUNO3DPDFAskComponent runs a lambda
 * that fires the given warnings and returns the given result. The tests then compare what reached
 * that collector with the reason handed back, and check that a collector set up outside the call
 * receives warnings again afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZUNO3DPDFComponentReason.h"
#include "ZUNOWarningEvent.h"

namespace {

// What the host sees of a component call that fires `fired` and returns
// `result`: the warnings passed on, and the reason kept for the error line.
struct Seen {
  std::vector<std::string> warnings;
  std::string reason;
};

Seen Call(const std::vector<std::string>& fired, ZUNOResult result) {
  Seen seen;
  ZUNOWarningCollector host;
  std::string why;
  const ZUNOResult returned = ZUNO3DPDFAskComponent(
      [&] {
        // The text goes through "%s" so that a percent sign in a message is not read as a
        // conversion.
        for (const std::string& message : fired) ZUNOWarningEvent::Fire("%s", message.c_str());
        return result;
      },
      "no reason given", why);
  EXPECT_EQ(returned.GetCode(), result.GetCode());
  seen.warnings = host.Messages();
  seen.reason = why;
  return seen;
}

TEST(ComponentReason, TheLastWarningOfAFailureIsItsReasonAndIsNotRepeated) {
  struct Row {
    const char* name;
    std::vector<std::string> fired;
    ZUNOResult result;
    std::vector<std::string> passedOn;
    std::string reason;
  };
  // In the second row "two" becomes the reason and only "one" is passed on. Code 5 does not count
  // as a failure, so its single warning stays with the host and the reason stays empty.
  const Row rows[] = {
      {"success keeps every warning, in order", {"one", "two"}, ZUNO_SUCCESS, {"one", "two"}, ""},
      {"a failure's last warning is its reason", {"one", "two"}, ZUNO_FAILURE, {"one"}, "two"},
      {"a failure without warnings", {}, ZUNO_NO_HANDLER, {}, "no reason given"},
      {"an informational result is no failure", {"one"}, ZUNOResult(5), {"one"}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Seen seen = Call(row.fired, row.result);
    EXPECT_EQ(seen.warnings, row.passedOn);
    EXPECT_EQ(seen.reason, row.reason);
  }
}

TEST(ComponentReason, TheHostsSinkIsBackAfterwards) {
  // This collector is made before the one inside Call, so "inside" must not show up here.
  ZUNOWarningCollector host;
  Call({"inside"}, ZUNO_FAILURE);
  ZUNOWarningEvent::Fire("%s", "after");
  EXPECT_EQ(host.Messages(), std::vector<std::string>{"after"});
}

}  // namespace
