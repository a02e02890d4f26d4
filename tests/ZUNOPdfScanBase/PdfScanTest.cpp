/*
 * Checks that U3D models are found in PDFs laid out in many ways, and that what cannot be read is
 * refused with a clear reason. Most tests build a PDF around one encoded cube, then either call
 * PdfFindModels directly or run the translator as a separate program, and compare the bytes that
 * come back. Some PDFs are first rewritten with qpdf to change their layout or to plant streams
 * that inflate enormously. The fixture gives each test its own folder and cube, and files pass
 * between the steps by name in that folder, so the order of writing and reading matters.
 */
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "PdfModelFinder.h"
#include "TestPdfBuilder.h"
#include "U3DCodec.h"

namespace {

// A unit cube of 8 corners and 12 triangles under one node, encoded to U3D. An encoding failure is
// reported here, and the caller still gets whatever bytes there are.
std::vector<uint8_t> CubeU3D() {
  ZUNOScene scene;
  ZUNOSceneMesh mesh;
  mesh.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
  // Corners 0 to 3 lie at z = 0 and 4 to 7 above them. Each face is two triangles wound so that
  // its normal points outward: 0, 2, 1 faces down and 4, 5, 6 faces up.
  mesh.indices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                  1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
  scene.meshes.push_back(mesh);
  ZUNOSceneNode node;
  node.name = "cube";
  node.meshes.push_back(0);
  scene.nodes.push_back(node);
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(U3DEncodeScene(scene, U3DEncodeOptions(), bytes, error)) << error;
  return bytes;
}

// A file that cannot be opened gives an empty vector and no failure, so a comparison with expected
// bytes is what reveals it.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// True for a folder as well as a file; the test with shared fixtures uses it for both.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Holds the folder and the cube, made anew for every test. Path names a file in the folder and
// Translate runs the program, so everything a test writes goes away with the folder in TearDown.
class PdfScan : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be an array of its own and not a pointer to a literal, because mkdtemp writes the
    // final name into it.
    char pattern[] = "/tmp/zuno-pdfscan-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    cube_ = CubeU3D();
  }
  void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  // Runs the translator with ZUNO_READ_3DPDF=1 (unless `enabled` is false);
  // returns its exit code and what it printed on stderr.
  int Translate(const std::string& arguments, std::string& output, bool enabled = true) const {
    // One log serves every call. The redirection to it empties it first and standard output is
    // then appended, so `output` tells of the latest run alone and also holds what --list prints.
    const std::string log = Path("stderr.txt");
    // With `enabled` false the variable is removed, not just left unset, so the result does not
    // depend on the environment the tests are started from.
    const std::string command = std::string(enabled ? "ZUNO_READ_3DPDF=1 " : "env -u ZUNO_READ_3DPDF ") + "'" +
                                ZUNO_TRANSLATE_EXE + "' " + arguments + " 2>'" + log + "' >>'" + log + "'";
    const int status = std::system(command.c_str());
    const std::vector<uint8_t> text = ReadFile(log);
    output.assign(text.begin(), text.end());
    // A program ended by a signal gives -1, which no exit code can be, so a test that asks for
    // exactly 0 or 1 does not take a crash for it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string folder_;
  std::vector<uint8_t> cube_;
};

TEST_F(PdfScan, FindsTheModelInEveryFormAndFileLayout) {
  // Three kinds, the first two also with the view chosen by index, make five forms; in four
  // layouts each that is 20 files.
  const TestPage::Kind kinds[] = {TestPage::k3DStream, TestPage::k3DReference, TestPage::kRichMedia};
  struct Layout {
    const char* name;
    TestWriteOptions options;
  };
  Layout layouts[4];
  layouts[0].name = "plain";
  layouts[1].name = "object streams";
  layouts[1].options.objectStreams = true;
  layouts[2].name = "linearized";
  layouts[2].options.linearize = true;
  layouts[3].name = "encrypted, empty user password";
  // No user password is set, so the file is encrypted but must still open without asking for one.
  layouts[3].options.encrypt = true;
  for (TestPage::Kind kind : kinds) {
    for (bool byIndex : {false, true}) {
      // Rich media is tried only with the view that is not given by index.
      if (byIndex && kind == TestPage::kRichMedia) continue;
      for (const Layout& layout : layouts) {
        SCOPED_TRACE(std::string(layout.name) + ", kind " + std::to_string(kind) + (byIndex ? ", view by index" : ""));
        TestPage page;
        page.kind = kind;
        page.data = cube_;
        page.viewByIndex = byIndex;
        const std::string path = Path("model.pdf");
        WriteTestPdf(path, {page}, {}, layout.options);
        PdfScanResult found;
        std::string message;
        ASSERT_EQ(PdfFindModels(path, found, message), PdfScanStatus::kOk) << message;
        ASSERT_EQ(found.models.size(), 1u);
        const PdfModel& model = found.models[0];
        EXPECT_EQ(model.u3d, cube_);
        // Pages are counted from 1; 0 is kept for models that belong to no page.
        EXPECT_EQ(model.page, 1);
        ASSERT_TRUE(model.hasView);
        for (int i = 0; i < 3; ++i) {
          EXPECT_FLOAT_EQ(model.viewTarget[i], kTestViewTarget[i]);
          EXPECT_FLOAT_EQ(model.background[i], kTestBackground[i]);
        }
        EXPECT_FLOAT_EQ(model.viewRadius, kTestViewRadius);
        // The whole camera of the chosen view, not of another in the file.
        ASSERT_TRUE(model.hasCamera);
        // Three axes of three numbers, then the camera position (1, -6, 3). Exact comparison is
        // right here because small whole numbers and 0.0625, a sixteenth, have exact binary forms.
        const double c2w[12] = {-1, 0, 0, 0, 0, 1, 0, 1, 0, 1, -6, 3};
        for (int i = 0; i < 12; ++i) EXPECT_EQ(model.camera.cameraToWorld[i], c2w[i]) << i;
        EXPECT_TRUE(model.camera.orthographic);
        EXPECT_EQ(model.camera.orthoScale, 0.0625);
      }
    }
  }
}

TEST_F(PdfScan, SeveralModelsComeInPageOrderWithEmbeddedFilesLast) {
  TestPage first, second, empty;
  first.kind = TestPage::k3DStream;
  first.data = cube_;
  first.name = "first";
  second.kind = TestPage::kRichMedia;
  second.data = cube_;
  // With one byte more the data differs from the first page's, so the check on models[1] can tell
  // which of the two was returned.
  second.data.push_back(0);  // a different model
  second.name = "second.u3d";
  const std::string path = Path("several.pdf");
  // The blank page in the middle puts the second model on page 3. part.U3D holds the same bytes as
  // the first model and is still expected as a model of its own, while notes.txt is not expected
  // at all.
  WriteTestPdf(path, {first, empty, second}, {{"part.U3D", cube_}, {"notes.txt", {'h', 'i'}}}, TestWriteOptions());
  PdfScanResult found;
  std::string message;
  ASSERT_EQ(PdfFindModels(path, found, message), PdfScanStatus::kOk) << message;
  ASSERT_EQ(found.models.size(), 3u);
  EXPECT_EQ(found.models[0].page, 1);
  EXPECT_EQ(found.models[0].kind, "3D annotation");
  EXPECT_EQ(found.models[0].name, "first");
  EXPECT_EQ(found.models[1].page, 3);
  EXPECT_EQ(found.models[1].kind, "rich media");
  EXPECT_EQ(found.models[1].u3d, second.data);
  EXPECT_EQ(found.models[2].page, 0);
  EXPECT_EQ(found.models[2].kind, "embedded file");
  EXPECT_EQ(found.models[2].name, "part.U3D");
}

TEST_F(PdfScan, ReportsWhatItCannotRead) {
  PdfScanResult found;
  std::string message;
  TestPage prc;
  // A PRC model is not an error: the status stays kOk, no model is listed and the page number is
  // noted. The blank first page makes that number 2, so a fixed 1 would not pass.
  prc.kind = TestPage::kPRC;
  prc.data = {'P', 'R', 'C', 0};
  WriteTestPdf(Path("prc.pdf"), {TestPage(), prc}, {}, TestWriteOptions());
  ASSERT_EQ(PdfFindModels(Path("prc.pdf"), found, message), PdfScanStatus::kOk);
  EXPECT_TRUE(found.models.empty());
  EXPECT_EQ(found.prcPages, std::vector<int>{2});

  // Starts from an empty result, so nothing found in the previous file can pass for a finding in
  // this one.
  found = PdfScanResult();
  WriteTestPdf(Path("flat.pdf"), {TestPage()}, {}, TestWriteOptions());
  ASSERT_EQ(PdfFindModels(Path("flat.pdf"), found, message), PdfScanStatus::kOk);
  EXPECT_TRUE(found.models.empty());
  EXPECT_TRUE(found.prcPages.empty());

  TestPage locked;
  locked.kind = TestPage::k3DStream;
  locked.data = cube_;
  TestWriteOptions encrypted;
  encrypted.encrypt = true;
  // Unlike the encrypted layout tested above, this file has a user password, so it cannot be
  // opened without it.
  encrypted.userPassword = "secret";
  WriteTestPdf(Path("locked.pdf"), {locked}, {}, encrypted);
  EXPECT_EQ(PdfFindModels(Path("locked.pdf"), found, message), PdfScanStatus::kNeedsPassword);

  {
    // The inner block closes the stream, so the text is on disk before the file is scanned.
    std::ofstream garbage(Path("garbage.pdf"), std::ios::binary);
    garbage << "this is not a PDF at all\n";
  }
  // Cleared first, so a message found afterwards must come from this call.
  message.clear();
  EXPECT_EQ(PdfFindModels(Path("garbage.pdf"), found, message), PdfScanStatus::kDamaged);
  EXPECT_FALSE(message.empty());
  // A file that does not exist has the same status as one that is no PDF.
  EXPECT_EQ(PdfFindModels(Path("missing.pdf"), found, message), PdfScanStatus::kDamaged);

  // Data that is not U3D is passed over with a warning.
  TestPage fake;
  fake.kind = TestPage::k3DStream;
  fake.data = {'n', 'o', 'p', 'e'};
  found = PdfScanResult();
  WriteTestPdf(Path("fake.pdf"), {fake}, {}, TestWriteOptions());
  ASSERT_EQ(PdfFindModels(Path("fake.pdf"), found, message), PdfScanStatus::kOk);
  EXPECT_TRUE(found.models.empty());
  EXPECT_EQ(found.warnings.size(), 1u);
}

// Compresses `data` with zlib at the best level.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
  // compressBound gives the largest size the result can have, so the buffer is large enough for
  // any input. compress2 then sets `size` to the length used, and the vector is cut to it.
  uLongf size = compressBound(data.size());
  std::vector<uint8_t> out(size);
  EXPECT_EQ(compress2(out.data(), &size, data.data(), data.size(), 9), Z_OK);
  out.resize(size);
  return out;
}

// A PDF with one 3D annotation at `base`, and its copy at `bomb` whose U3D
// stream holds `data` under `filters` (a PDF array or name).
void WriteBombPdf(const std::string& base, const std::string& bomb, const std::vector<uint8_t>& data,
                  const std::string& filters) {
  // The short data is a placeholder: the PDF is first built in the ordinary way, then opened again
  // so that only the stream's content and filters are exchanged. The file at `base` stays as it
  // was and can be used again.
  TestPage page;
  page.kind = TestPage::k3DStream;
  page.data = {'U', '3', 'D', 0};
  WriteTestPdf(base, {page}, {}, TestWriteOptions());
  QPDF pdf;
  pdf.processFile(base.c_str());
  for (QPDFObjectHandle& object : pdf.getAllObjects()) {
    if (object.isStream() && object.getDict().getKey("/Subtype").isNameAndEquals("/U3D")) {
      // The data is handed over already compressed, with `filters` saying how; the null stands for
      // no decoding parameters.
      object.replaceStreamData(std::string(data.begin(), data.end()), QPDFObjectHandle::parse(filters),
                               QPDFObjectHandle::newNull());
    }
  }
  QPDFWriter writer(pdf, bomb.c_str());
  // Keeps the stream exactly as given. In another mode the writer may decode or compress it again,
  // and the planted data would not reach the file.
  writer.setStreamDataMode(qpdf_s_preserve);
  writer.write();
}

// Virtual memory of this process now, in bytes.
size_t AddressSpaceInUse() {
  // The first number in statm is the total size in pages. If it cannot be read, the result is 0.
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  statm >> pages;
  return pages * size_t(sysconf(_SC_PAGESIZE));
}

// 64 MiB deflated once to about 65 KB: within deflate's own reach, far beyond
// what a real model needs. Read in a child whose address space leaves room
// for less than the inflated data, it is refused, saying it inflates too far.
TEST_F(PdfScan, AStreamWithinDeflatesReachButPastAnyModelIsRefusedWithinLittleMemory) {
  // An unbroken run of zeros would compress to the limit of deflate. One byte in every 4096 is
  // therefore set to the low eight bits of its block number, 1 for the first and back to 0 at
  // block 256, which keeps the ratio just within reach.
  std::vector<uint8_t> huge(64u << 20, 0);
  std::copy_n("U3D", 3, huge.begin());
  for (size_t at = 4096; at < huge.size(); at += 4096) huge[at] = static_cast<uint8_t>(at >> 12);
  const std::vector<uint8_t> once = Deflate(huge);
  // Released before the fork, so that these 64 MiB are not counted in the address space the child
  // measures, where they would only enlarge its limit.
  huge.clear();
  huge.shrink_to_fit();
  // Deflate expands by at most about 1032 to 1, so 64 MiB need at least 65028 compressed bytes. A
  // smaller result would not test the case meant here.
  ASSERT_GE(once.size() * 1032, size_t(64u << 20)) << "beyond what deflate itself can reach";
  const std::string bomb = Path("bomb1.pdf");
  WriteBombPdf(Path("bomb.pdf"), bomb, once, "/FlateDecode");

  // The limit is set in a child because it would otherwise stay in force for the rest of the test
  // program.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)
    // Sanitizers reserve terabytes of address space: no limit under them.
    const rlimit limit = {AddressSpaceInUse() + (48u << 20), AddressSpaceInUse() + (48u << 20)};
    // Leaves 48 MiB above what is in use now, less than the 64 MiB of inflated data, so a reader
    // that inflates the whole stream runs out of memory.
    setrlimit(RLIMIT_AS, &limit);
#endif
    PdfScanResult found;
    std::string message;
    // A refusal is not a failed scan: the status is kOk, there is no model, and exactly one
    // warning gives the reason.
    const bool refused = PdfFindModels(bomb, found, message) == PdfScanStatus::kOk && found.models.empty() &&
                         found.warnings.size() == 1 && found.warnings[0].find("inflates too far") != std::string::npos;
    if (!refused) std::fprintf(stderr, "%s\n", found.warnings.empty() ? message.c_str() : found.warnings[0].c_str());
    // The verdict travels as the exit code, since a failed expectation in the child would not
    // reach the parent. _exit also keeps the child from going on into TearDown and removing the
    // folder that the parent still uses.
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child ended by a signal, as after a failed allocation, counts as a failure too.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_F(PdfScan, AStreamThatInflatesFarBeyondItsSizeIsRefused) {
  // 64 MiB that twice deflated fits in about a hundred bytes: far past what the
  // stored size allows, so it is refused instead of inflated.
  std::vector<uint8_t> huge(64u << 20, 0);
  // The first three bytes spell U3D, so the data is not to be turned away for lacking the mark of
  // a model.
  huge[0] = 'U';
  huge[1] = '3';
  huge[2] = 'D';
  const std::vector<uint8_t> twice = Deflate(Deflate(huge));
  huge.clear();
  huge.shrink_to_fit();
  const std::string path = Path("bomb.pdf");
  // The stream's data swapped for the bomb, declaring both filters.
  const std::string bomb = Path("bomb2.pdf");
  // Both filters are declared, so a reader would have to inflate twice, first to some tens of
  // kilobytes and then to 64 MiB.
  WriteBombPdf(path, bomb, twice, "[ /FlateDecode /FlateDecode ]");
  PdfScanResult found;
  std::string message;
  ASSERT_EQ(PdfFindModels(bomb, found, message), PdfScanStatus::kOk) << message;
  EXPECT_TRUE(found.models.empty());
  ASSERT_EQ(found.warnings.size(), 1u);
  EXPECT_NE(found.warnings[0].find("cannot be read"), std::string::npos) << found.warnings[0];

  // A predictor row of two billion bytes is refused before the decoder
  // allocates it.
  QPDF predicted;
  // Starts again from the plain file that WriteBombPdf left at `path`, not from the bomb.
  predicted.processFile(path.c_str());
  for (QPDFObjectHandle& object : predicted.getAllObjects()) {
    if (object.isStream() && object.getDict().getKey("/Subtype").isNameAndEquals("/U3D")) {
      // The data itself is small, 1000 bytes when inflated, so only the declared row width can be
      // the reason for the refusal.
      const std::vector<uint8_t> rows = Deflate(std::vector<uint8_t>(1000, 2));
      object.replaceStreamData(std::string(rows.begin(), rows.end()), QPDFObjectHandle::newName("/FlateDecode"),
                               QPDFObjectHandle::parse("<< /Predictor 12 /Columns 2147483647 /Colors 1 "
                                                       "/BitsPerComponent 8 >>"));
    }
  }
  const std::string wide = Path("predictor.pdf");
  QPDFWriter wideWriter(predicted, wide.c_str());
  // The stream has to keep its declared parameters, which the writer could otherwise replace by
  // decoding it.
  wideWriter.setStreamDataMode(qpdf_s_preserve);
  wideWriter.write();
  found = PdfScanResult();
  ASSERT_EQ(PdfFindModels(wide, found, message), PdfScanStatus::kOk) << message;
  EXPECT_TRUE(found.models.empty());
  ASSERT_EQ(found.warnings.size(), 1u);
  EXPECT_NE(found.warnings[0].find("decoding parameters"), std::string::npos) << found.warnings[0];
}

TEST_F(PdfScan, TranslatorExtractsFromOtherToolsFilesAndRefusesClearly) {
  TestPage first, second;
  first.kind = TestPage::k3DStream;
  first.data = cube_;
  second.kind = TestPage::k3DReference;
  second.data = cube_;
  // The extra byte makes the second model differ from the first, so the outputs show which one
  // --model picked.
  second.data.push_back(7);
  TestWriteOptions streams;
  streams.objectStreams = true;
  WriteTestPdf(Path("two.pdf"), {first, second}, {}, streams);
  std::string output;
  // Without --model the first model is taken; the numbers given to --model start at 1.
  ASSERT_EQ(Translate("'" + Path("two.pdf") + "' '" + Path("one.u3d") + "'", output), 0) << output;
  EXPECT_EQ(ReadFile(Path("one.u3d")), first.data);
  ASSERT_EQ(Translate("--model 2 '" + Path("two.pdf") + "' '" + Path("two.u3d") + "'", output), 0) << output;
  EXPECT_EQ(ReadFile(Path("two.u3d")), second.data);
  // There are only two models, so asking for the third must fail and leave no output file behind.
  EXPECT_NE(Translate("--model 3 '" + Path("two.pdf") + "' '" + Path("three.u3d") + "'", output), 0);
  EXPECT_FALSE(Exists(Path("three.u3d")));
  ASSERT_EQ(Translate("--list '" + Path("two.pdf") + "'", output), 0) << output;
  EXPECT_NE(output.find("3D annotation"), std::string::npos) << output;
  // The scene too, not only the bytes.
  ASSERT_EQ(Translate("'" + Path("two.pdf") + "' '" + Path("cube.stl") + "'", output), 0) << output;
  EXPECT_TRUE(Exists(Path("cube.stl")));

  TestPage prc;
  prc.kind = TestPage::kPRC;
  prc.data = {'P', 'R', 'C', 0};
  WriteTestPdf(Path("prc.pdf"), {prc}, {}, TestWriteOptions());
  WriteTestPdf(Path("flat.pdf"), {TestPage()}, {}, TestWriteOptions());
  TestWriteOptions locked;
  locked.encrypt = true;
  locked.userPassword = "secret";
  WriteTestPdf(Path("locked.pdf"), {first}, {}, locked);
  // One file that must be refused: `says` is a part of the expected message and `enabled` tells
  // whether ZUNO_READ_3DPDF is set. two.pdf was read successfully above, so its refusal here can
  // only come from the missing variable.
  struct Refusal {
    const char* file;
    const char* says;
    bool enabled;
  } refusals[] = {
      {"prc.pdf", "PRC", true},
      {"flat.pdf", "no 3D model", true},
      {"locked.pdf", "password", true},
      {"two.pdf", "ZUNO_READ_3DPDF=1", false},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.file);
    // Each refusal has an output name of its own, so a file left by another case cannot disturb
    // the check that none was written.
    const std::string out = Path(std::string(refusal.file) + ".u3d");
    EXPECT_NE(Translate("'" + Path(refusal.file) + "' '" + out + "'", output, refusal.enabled), 0);
    EXPECT_NE(output.find(refusal.says), std::string::npos) << output;
    // The message must name the input as well as the reason.
    EXPECT_NE(output.find(refusal.file), std::string::npos) << output;
    EXPECT_FALSE(Exists(out));
  }
}

// Our own files, rewritten by qpdf the ways other tools pass PDFs on, go
// through the general reader and give the model back byte for byte.
TEST_F(PdfScan, OurFilesRewrittenByQpdfComeBackByteForByte) {
  const std::string model = Path("cube.u3d");
  {
    std::ofstream out(model, std::ios::binary);
    out.write(reinterpret_cast<const char*>(cube_.data()), static_cast<std::streamsize>(cube_.size()));
  }
  std::string output;
  // Makes the PDF with the translator itself, so what is rewritten below is the writer's real
  // output and not a file from the test builder.
  ASSERT_EQ(Translate("--no-poster '" + model + "' '" + Path("own.pdf") + "'", output), 0) << output;
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    const std::string rewritten = Path("rewritten" + std::to_string(variant) + ".pdf");
    {
      // The block ends the life of the writer and the source before the translator opens the
      // rewritten file.
      QPDF pdf;
      // The writer's own layout makes qpdf warn, which would only clutter the test output.
      pdf.setSuppressWarnings(true);
      pdf.processFile(Path("own.pdf").c_str());
      QPDFWriter writer(pdf, rewritten.c_str());
      if (variant == 0) writer.setObjectStreamMode(qpdf_o_generate);
      if (variant == 1) writer.setLinearization(true);
      // The user password is empty and only the owner password is set, so the encrypted file must
      // open without any password.
      if (variant == 2)
        writer.setR6EncryptionParameters("", "owner", true, true, true, true, true, true, qpdf_r3p_full, true);
      writer.write();
    }
    const std::string back = Path("back" + std::to_string(variant) + ".u3d");
    ASSERT_EQ(Translate("'" + rewritten + "' '" + back + "'", output), 0) << output;
    // The container has changed each time, but the model inside must not differ by one byte.
    EXPECT_EQ(ReadFile(back), cube_);
  }
}

// Works on a finished PDF kept with its source model, so it needs no LaTeX on the machine; the
// test after it makes such files anew.
TEST_F(PdfScan, LatexMedia9FileGivesItsModelBack) {
  const std::string pdf = std::string(ZUNO_LATEX_DIR) + "/media9.pdf";
  PdfScanResult found;
  std::string message;
  ASSERT_EQ(PdfFindModels(pdf, found, message), PdfScanStatus::kOk) << message;
  ASSERT_EQ(found.models.size(), 1u);
  EXPECT_EQ(found.models[0].kind, "rich media");
  EXPECT_EQ(found.models[0].u3d, ReadFile(std::string(ZUNO_LATEX_DIR) + "/cube.u3d"));
}

// Where pdflatex with media9 is installed, every shared U3D fixture goes
// through LaTeX and comes back byte for byte.
TEST_F(PdfScan, LatexFilesFromEveryFixture) {
  // Both the program and the package are looked for, since pdflatex alone cannot build the files.
  if (std::system("command -v pdflatex >/dev/null 2>&1 && kpsewhich media9.sty >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "pdflatex with media9 is not installed";
  const std::string fixtures = std::string(ZUNO_FIXTURES_DIR) + "/u3d";
  if (!Exists(fixtures)) GTEST_SKIP() << "no shared fixtures";
  for (const char* name : {"cube.u3d", "cube_progressive.u3d", "dice.u3d", "scene.u3d", "scene_progressive.u3d",
                           "sphere_progressive.u3d"}) {
    SCOPED_TRACE(name);
    const std::string source = fixtures + "/" + name;
    // A fixture missing from the folder is passed over, and the others are still tested.
    if (!Exists(source)) continue;
    // Names a folder, despite the ending taken from the fixture: the script puts media9.pdf into
    // it. Each fixture has its own, so results do not mix.
    const std::string out = Path(std::string("latex-") + name);
    const std::string command = "'" + std::string(ZUNO_LATEX_DIR) + "/make-fixtures.sh' '" + source + "' '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    PdfScanResult found;
    std::string message;
    ASSERT_EQ(PdfFindModels(out + "/media9.pdf", found, message), PdfScanStatus::kOk) << message;
    ASSERT_EQ(found.models.size(), 1u);
    EXPECT_EQ(found.models[0].u3d, ReadFile(source));
  }
}

}  // namespace

// The general reader takes only files that are not ours: a file of ours that
// is damaged (cut inside its first line or anywhere after it) stays with the
// plug-in's own reader, which reports the damage.
TEST_F(PdfScan, DamagedFilesOfOursStayWithTheirOwnReader) {
  const std::string model = Path("cube.u3d");
  {
    std::ofstream out(model, std::ios::binary);
    out.write(reinterpret_cast<const char*>(cube_.data()), static_cast<std::streamsize>(cube_.size()));
  }
  std::string output;
  ASSERT_EQ(Translate("--no-poster '" + model + "' '" + Path("own.pdf") + "'", output), 0) << output;
  // The whole file is kept in memory and each damaged copy is cut from it, so the cuts do not
  // build on one another.
  const std::vector<uint8_t> own = ReadFile(Path("own.pdf"));
  // Two cuts close to the start, one in the middle and one that loses only the last 10 bytes.
  for (size_t length : {size_t(30), size_t(45), own.size() / 2, own.size() - 10}) {
    SCOPED_TRACE(length);
    {
      // Opening the stream empties cut.pdf, so the copy has exactly `length` bytes, and the block
      // closes it before the translator runs.
      std::ofstream cut(Path("cut.pdf"), std::ios::binary);
      cut.write(reinterpret_cast<const char*>(own.data()), static_cast<std::streamsize>(length));
    }
    // Asks for exactly 1, so a crash, which Translate reports as -1, does not pass as a refusal.
    EXPECT_EQ(Translate("'" + Path("cut.pdf") + "' '" + Path("cut.u3d") + "'", output), 1);
    // The plug-in's own reader words its failures "Can not read FILE: ...".
    EXPECT_NE(output.find("Can not read " + Path("cut.pdf")), std::string::npos) << output;
    EXPECT_FALSE(Exists(Path("cut.u3d")));
  }
}
