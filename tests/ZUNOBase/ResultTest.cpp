#include <gtest/gtest.h>

#include "ZUNOResult.h"

// The numbers are the plug-ins' contract with their hosts: a name may be
// added, never renumbered.
TEST(ZUNOResultTest, EachNameKeepsItsNumber) {
  struct Row {
    const char* name;
    uint32_t value;
    uint32_t number;
  };
  const Row rows[] = {
      {"ZUNO_SUCCESS", ZUNO_SUCCESS, 0},
      {"ZUNO_FAILURE", ZUNO_FAILURE, 0x1000001},
      {"ZUNO_NO_DOCUMENT", ZUNO_NO_DOCUMENT, 0x1000002},
      {"ZUNO_END_OF_FILE", ZUNO_END_OF_FILE, 0x1000003},
      {"ZUNO_NO_HANDLER", ZUNO_NO_HANDLER, 0x1000008},
      {"ZUNO_NULL_ARGUMENT", ZUNO_NULL_ARGUMENT, 0x100000b},
      {"kFailureBit", ZUNOResult::kFailureBit, 0x1000000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.value, row.number);
  }
}

TEST(ZUNOResultTest, KindsOfCodes) {
  struct Case {
    uint32_t code;
    bool success;
    bool failure;
  };
  const Case cases[] = {
      {0, true, false},          {ZUNO_FAILURE, false, true},    {ZUNO_NO_DOCUMENT, false, true},
      {ZUNO_NO_HANDLER, false, true}, {ZUNO_NULL_ARGUMENT, false, true}, {1, false, false},
      {0x0FFFFFF, false, false}, {0x2000000, false, false},      {0xFFFFFFFF, false, true},
  };
  for (const Case& c : cases) {
    const ZUNOResult r(c.code);
    EXPECT_EQ(r.IsSuccess(), c.success) << std::hex << c.code;
    EXPECT_EQ(r.IsFailure(), c.failure) << std::hex << c.code;
  }
}

TEST(ZUNOResultTest, MergeKeepsTheFirstFailure) {
  struct Case {
    uint32_t held;
    uint32_t other;
    uint32_t merged;
  };
  const Case cases[] = {
      {0, 0, 0},
      {0, ZUNO_FAILURE, ZUNO_FAILURE},
      {ZUNO_FAILURE, 0, ZUNO_FAILURE},
      {ZUNO_FAILURE, ZUNO_NULL_ARGUMENT, ZUNO_FAILURE},
      {0, 5, 5},                         // neither replaces a success
      {5, 0, 5},                         // a later success does not hide it
      {5, ZUNO_NO_HANDLER, ZUNO_NO_HANDLER},
      {5, 7, 5},
  };
  for (const Case& c : cases) {
    ZUNOResult r(c.held);
    r &= ZUNOResult(c.other);
    EXPECT_EQ(r.GetCode(), c.merged) << std::hex << c.held << " &= " << c.other;
  }
}
