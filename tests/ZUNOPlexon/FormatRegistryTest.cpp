#include <gtest/gtest.h>

#include <string>

#include "ZUNOFormatRegistry.h"

TEST(ZUNOFormatRegistry, ExtensionsMapToTheirPlugins) {
  struct Case {
    const char* extension;
    const char* library;
  };
  const Case cases[] = {
      {"pdf", "ZUNO3DPDFBase"}, {".PDF", "ZUNO3DPDFBase"}, {"u3d", "ZUNOU3DBase"},  {"STL", "ZUNOMeshBase"},
      {"obj", "ZUNOMeshBase"},  {"ply", "ZUNOMeshBase"},   {"gltf", "ZUNOMeshBase"}, {"glb", "ZUNOMeshBase"},
      {"3mf", "ZUNOMeshBase"},  {"off", "ZUNOMeshBase"},   {"step", "ZUNOCadBase"},  {"stp", "ZUNOCadBase"},
      {"iges", "ZUNOCadBase"},  {"igs", "ZUNOCadBase"},    {"brep", "ZUNOCadBase"},  {"brp", "ZUNOCadBase"},
  };
  for (const Case& c : cases) {
    const ZUNOFormatEntry* entry = ZUNOFormatRegistry::Find(c.extension);
    ASSERT_NE(entry, nullptr) << c.extension;
    EXPECT_STREQ(entry->library, c.library) << c.extension;
    EXPECT_TRUE(entry->canRead) << c.extension;
  }
  for (const char* unknown : {"", ".", "doc", "pdfx", "st"}) EXPECT_EQ(ZUNOFormatRegistry::Find(unknown), nullptr);
}

TEST(ZUNOFormatRegistry, ExtensionOfAPath) {
  struct Case {
    const char* path;
    const char* extension;
  };
  const Case cases[] = {
      {"model.STL", "stl"},   {"dir.v2/model", ""},      {"a/b/c.tar.gz", "gz"}, {".profile", ""},
      {"out/.pdf", ""},       {"C:\\m\\part.Step", "step"}, {"name.", ""},        {"x.u3d", "u3d"},
  };
  for (const Case& c : cases) EXPECT_EQ(ZUNOFormatRegistry::ExtensionOf(c.path), c.extension) << c.path;
}

TEST(ZUNOFormatRegistry, PrefixDropsTheTrailingBase) {
  EXPECT_EQ(ZUNOFormatRegistry::PrefixOf("ZUNOMeshBase"), "ZUNOMesh");
  EXPECT_EQ(ZUNOFormatRegistry::PrefixOf("ZUNO3DPDFBase"), "ZUNO3DPDF");
  EXPECT_EQ(ZUNOFormatRegistry::PrefixOf("Base"), "Base");
  EXPECT_EQ(ZUNOFormatRegistry::PrefixOf("ZUNOThing"), "ZUNOThing");
}
