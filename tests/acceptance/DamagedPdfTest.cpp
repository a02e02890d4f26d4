// Our own 3D PDF, damaged one byte at a time and cut at many lengths, read
// back through the translator: either the very model comes back (the damage
// lay in bytes the reader never uses) or the run fails with one error line
// naming the file and leaves no output. Never a crash, a hang or a wrong model.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TranslatorRun.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSecondsPerRun = 30;

class DamagedPdf : public testing::Test {
 protected:
  void SetUp() override {
    const std::string fixture = std::string(ZUNO_FIXTURES_DIR) + "/u3d/scene.u3d";
    if (!fs::exists(ZUNO_TRANSLATE_EXE)) GTEST_SKIP() << "zuno-translate not built";
    if (!fs::exists(fixture)) GTEST_SKIP() << "no fixture " << fixture;
    scratch_ = ScratchFolder();
    model_ = ReadBytes(fixture);
    const TranslatorOutcome made = RunTranslator(scratch_, {fixture, "good.pdf", "--no-poster"}, "", kSecondsPerRun);
    ASSERT_TRUE(made.exited && made.exitCode == 0) << Describe(made);
    pdf_ = ReadBytes(scratch_ + "/good.pdf");
  }
  void TearDown() override {
    if (!scratch_.empty()) fs::remove_all(scratch_);
  }
  // Reads `bytes` as damaged.pdf and judges the outcome; `what` names the damage.
  void Judge(const std::string& bytes, const std::string& what) {
    WriteBytes(scratch_ + "/damaged.pdf", bytes);
    fs::remove(scratch_ + "/back.u3d");
    const TranslatorOutcome run = RunTranslator(scratch_, {"damaged.pdf", "back.u3d"}, "1", kSecondsPerRun);
    ASSERT_TRUE(run.exited) << what << ": " << Describe(run);
    if (run.exitCode == 0) {
      EXPECT_TRUE(ReadBytes(scratch_ + "/back.u3d") == model_) << what << ": success with a different model";
      return;
    }
    EXPECT_EQ(run.exitCode, 1) << what << ": " << Describe(run);
    EXPECT_FALSE(fs::exists(scratch_ + "/back.u3d")) << what << ": output left behind";
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << what << ": " << run.err;
    EXPECT_EQ(lines[0].rfind("zuno-translate: error: ", 0), 0u) << what << ": " << lines[0];
    EXPECT_NE(lines[0].find("damaged.pdf"), std::string::npos) << what << ": " << lines[0];
  }
  std::string scratch_, model_, pdf_;
};

TEST_F(DamagedPdf, CutAnywhere) {
  for (size_t length = 0; length < pdf_.size(); length += 1 + pdf_.size() / 40) {
    Judge(pdf_.substr(0, length), "cut to " + std::to_string(length) + " bytes");
  }
}

TEST_F(DamagedPdf, OneByteChangedAnywhere) {
  for (size_t at = 0; at < pdf_.size(); at += 1 + pdf_.size() / 80) {
    std::string bytes = pdf_;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    Judge(bytes, "byte " + std::to_string(at) + " changed");
  }
}

}  // namespace
