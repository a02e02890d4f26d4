// The PNG writer document as the host drives it.
#include <gtest/gtest.h>

#include <memory>

#include "GeometryWanted.h"
#include "ZUNODocument.h"
#include "ZUNORenderPlugin.h"

namespace {

// Import always takes the geometry: the source is told so before it loads.
TEST(PngWriterDocument, TellsItsSourceThatItWantsTheGeometry) {
  ZUNODocument* made = nullptr;
  ASSERT_EQ(ZUNORenderWriterCreateDocument(&made), 0);
  std::unique_ptr<ZUNODocument> writer(made);
  ZUNODocument source;
  ASSERT_TRUE(writer->SetInputDocumentOptions(&source).IsSuccess());
  EXPECT_TRUE(ToldGeometryWanted(source));
  EXPECT_EQ(writer->SetInputDocumentOptions(nullptr), ZUNO_NULL_ARGUMENT);
}

}  // namespace
