// The PNG writer document as the host drives it.
#include <gtest/gtest.h>

#include <memory>

#include "ZUNODocument.h"
#include "ZUNORenderPlugin.h"
#include "ZUNOVisualizationRepresentation.h"

namespace {

// Import always takes the geometry: the source is told so before it loads.
TEST(PngWriterDocument, TellsItsSourceThatItWantsTheGeometry) {
  ZUNODocument* made = nullptr;
  ASSERT_EQ(ZUNORenderWriterCreateDocument(&made), 0);
  std::unique_ptr<ZUNODocument> writer(made);
  ZUNODocument source;
  ASSERT_TRUE(writer->SetInputDocumentOptions(&source).IsSuccess());
  ZUNOValue value;
  bool wanted = false;
  ASSERT_TRUE(source.GetInternalOption(ZUNOString(kZUNOGeometryWantedOption), value).IsSuccess());
  EXPECT_TRUE(value.GetBool(wanted).IsSuccess() && wanted);
  EXPECT_EQ(writer->SetInputDocumentOptions(nullptr), ZUNO_NULL_ARGUMENT);
}

}  // namespace
