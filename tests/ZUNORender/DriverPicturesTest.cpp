// Pictures are a feature of the framework, not of the command line: a host
// that translates through ZUNOTranslator gets the poster of a written 3D PDF
// and PNG previews from the renderer, loaded by name.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "ZUNOPosterUpdate.h"
#include "ZUNORenderCamera.h"
#include "ZUNOScene.h"
#include "ZUNOTranslator.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t BigEndian(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

class DriverPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zuno-driver-pictures-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    std::ofstream(Path("box.stl")) << "solid b\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                                      "vertex 0 1 0\nendloop\nendfacet\nfacet normal 0 0 1\nouter loop\n"
                                      "vertex 1 0 0\nvertex 1 1 0.5\nvertex 0 1 0\nendloop\nendfacet\nendsolid b\n";
  }
  void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  std::string folder_;
};

TEST_F(DriverPictures, AWritten3DPdfGetsItsPosterUnlessTurnedOff) {
  ZUNOTranslator translator;
  ASSERT_TRUE(translator.Translate(Path("box.stl"), Path("poster.pdf")).IsSuccess()) << translator.GetError();
  translator.SetWriterOption("*.Writer.Poster", "0");
  ASSERT_TRUE(translator.Translate(Path("box.stl"), Path("plain.pdf")).IsSuccess()) << translator.GetError();
  EXPECT_TRUE(translator.GetWarnings().empty());

  const std::string poster = ReadText(Path("poster.pdf")), plain = ReadText(Path("plain.pdf"));
  // The plug-in's file first, byte for byte as it writes it (but for the
  // date object), then the update with the picture and the annotation again.
  const size_t end = poster.find("%%EOF\r\n");
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(end + 7, plain.size());
  EXPECT_EQ(poster.compare(end + 7, 9, "24 0 obj\n"), 0);
  EXPECT_NE(poster.find("/Subtype /Image", end), std::string::npos);
  EXPECT_NE(poster.find("/AP <</N 25 0 R>>", end), std::string::npos);
  EXPECT_EQ(plain.find("/Subtype /Image"), std::string::npos);
  EXPECT_EQ(plain.substr(plain.size() - 7), "%%EOF\r\n");
  // Nothing but the two outputs and the input is left in the folder.
  EXPECT_EQ(std::system(("test $(ls -A '" + folder_ + "' | wc -l) -eq 3").c_str()), 0);
}

TEST_F(DriverPictures, APosterDrawnAheadIsTakenOnlyForTheFilesViewAndBackground) {
  ZUNOTranslator translator;
  translator.SetWriterOption("*.Writer.Poster", "0");
  translator.SetWriterOption("*.Writer.BackgroundColor", "0.2 0.4 0.6");
  ASSERT_TRUE(translator.Translate(Path("box.stl"), Path("plain.pdf")).IsSuccess()) << translator.GetError();
  std::shared_ptr<ZUNOScene> scene;
  ASSERT_TRUE(translator.LoadScene(Path("box.stl"), scene).IsSuccess()) << translator.GetError();
  const std::string plain = ReadText(Path("plain.pdf"));
  ZUNORenderCamera camera;
  ASSERT_TRUE(ZUNORenderCameraFromOwnPDF(plain, camera));
  // The plain file with its poster appended, drawn ahead by `draft` or not.
  auto withPoster = [&](ZUNOPosterDraft* draft) {
    std::ofstream(Path("staged.pdf"), std::ios::binary) << plain;
    FILE* file = std::fopen(Path("staged.pdf").c_str(), "r+b");
    ZUNOPosterOptions options;
    options.draft = draft;
    std::string error;
    EXPECT_TRUE(ZUNOAppendPoster(file, "staged.pdf", *scene, options, error)) << error;
    std::fclose(file);
    return ReadText(Path("staged.pdf"));
  };
  const std::string drawnFromTheFile = withPoster(nullptr);
  struct Case {
    const char* background;
    bool taken;
  };
  const Case cases[] = {{"0.2 0.4 0.6", true}, {"0.2,0.4,0.6", true}, {"1 0 0", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.background);
    const float background[3] = {0.2f, 0.4f, 0.6f};
    const ZUNOPosterOptions defaults;
    ZUNORenderOptions render;
    render.width = defaults.width;
    render.height = defaults.height;
    render.supersample = defaults.supersample;
    for (int i = 0; i < 3; ++i) render.background[i] = background[i];
    ZUNOPosterDraft probe(*scene, c.background, nullptr);
    std::vector<uint8_t> jpeg;
    EXPECT_EQ(probe.Take(camera, background, render, defaults.jpegQuality, jpeg), c.taken);
    // Taken or drawn again from the file, the poster is the same.
    ZUNOPosterDraft draft(*scene, c.background, nullptr);
    EXPECT_EQ(withPoster(&draft), drawnFromTheFile);
  }
}

TEST_F(DriverPictures, PngPreviewsAreAnOutputFormat) {
  ZUNOTranslator translator;
  translator.SetWriterOption("*.Writer.PreviewSize", "64x48");
  translator.SetWriterOption("*.Writer.View", "iso");
  ASSERT_TRUE(translator.Translate(Path("box.stl"), Path("box.png")).IsSuccess()) << translator.GetError();
  const std::string png = ReadText(Path("box.png"));
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(BigEndian(png, 16), 64u);
  EXPECT_EQ(BigEndian(png, 20), 48u);

  struct Case {
    const char* option;
    const char* value;
    const char* problem;
    const char* named;  // the file the message names
  };
  const Case refused[] = {
      {"*.Writer.PreviewSize", "64", "not WxH", "bad.png"},
      {"*.Writer.PreviewSize", "0x10", "not WxH", "bad.png"},
      {"*.Writer.View", "sideways", "sideways", "box.stl"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string(c.option) + "=" + c.value);
    ZUNOTranslator bad;
    bad.SetWriterOption(c.option, c.value);
    EXPECT_TRUE(bad.Translate(Path("box.stl"), Path("bad.png")).IsFailure());
    EXPECT_NE(bad.GetError().find(c.problem), std::string::npos) << bad.GetError();
    EXPECT_NE(bad.GetError().find(c.named), std::string::npos) << bad.GetError();
    EXPECT_NE(access(Path("bad.png").c_str(), F_OK), 0);
  }
  // The renderer reads nothing.
  EXPECT_TRUE(translator.Translate(Path("box.png"), Path("back.stl")).IsFailure());
}

}  // namespace
