#include <gtest/gtest.h>

#include "ZUNOUnitValue.h"

TEST(ZUNOUnitValueTest, NamesAndScales) {
  struct Case {
    int value;
    const char* name;
    double millimetres;
  };
  const Case cases[] = {
      {4, "Millimeter", 1.0}, {5, "Centimeter", 10.0}, {6, "Meter", 1000.0}, {2, "Inch", 25.4}, {0, "Unknown", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZUNOString text;
    ASSERT_TRUE(ZUNOUnitValue::GetUnitAsString(static_cast<ZUNOUnit>(c.value), text).IsSuccess()) << c.value;
    EXPECT_EQ(text.ToUTF8(), c.name);
    EXPECT_DOUBLE_EQ(ZUNOUnitValue::GetMillimetresPerUnit(static_cast<ZUNOUnit>(c.value)), c.millimetres);
  }
  EXPECT_EQ(ZUNO_UNIT_MILLIMETRE, 4);
}

TEST(ZUNOUnitValueTest, UnknownValuesFail) {
  for (int value : {-1, 10, 1000}) {
    ZUNOString text(L"kept");
    EXPECT_TRUE(ZUNOUnitValue::GetUnitAsString(static_cast<ZUNOUnit>(value), text).IsFailure());
    EXPECT_EQ(text.ToUTF8(), "kept");
  }
}
