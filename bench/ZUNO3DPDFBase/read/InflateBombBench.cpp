// Seconds and peak memory of reading PDFs whose 3D stream is a deflate bomb:
// 1 MiB or so of compressed zeros that inflate to 1 GiB, once in the plug-in's
// own layout (read by the plug-in's reader) and once in a PDF of another
// writer (read by the general PDF reader), converted and listed with
// zuno-translate. Each run must fail at once, saying the data inflates too
// far. A plain program printing its figures.
//
// Usage: InflateBombBench [inflated MiB]   (default 1024)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PdfLayout.h"

namespace fs = std::filesystem;

namespace {

// zlib data of `size` zero bytes, made a piece at a time.
std::string DeflatedZeros(size_t size) {
  z_stream stream{};
  deflateInit(&stream, Z_DEFAULT_COMPRESSION);
  std::vector<unsigned char> zeros(1 << 20, 0);
  std::vector<unsigned char> piece(1 << 20);
  std::string out;
  size_t left = size;
  int flush = Z_NO_FLUSH;
  do {
    const size_t take = left < zeros.size() ? left : zeros.size();
    left -= take;
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    stream.next_in = zeros.data();
    stream.avail_in = static_cast<uInt>(take);
    do {
      stream.next_out = piece.data();
      stream.avail_out = static_cast<uInt>(piece.size());
      deflate(&stream, flush);
      out.append(reinterpret_cast<char*>(piece.data()), piece.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&stream);
  return out;
}

// A PDF as another writer makes it: one page with a 3D annotation whose
// stream holds `data` (qpdf rebuilds the missing cross-reference table).
std::string OtherWritersPdf(const std::string& data) {
  std::string pdf = "%PDF-1.7\n";
  pdf += "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n";
  pdf += "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n";
  pdf += "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] >> endobj\n";
  pdf += "4 0 obj << /Type /Annot /Subtype /3D /Rect [0 0 200 200] /3DD 5 0 R >> endobj\n";
  pdf += "5 0 obj << /Type /3D /Subtype /U3D /Filter /FlateDecode /Length " + std::to_string(data.size()) +
         " >>\nstream\n" + data + "\nendstream\nendobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
  return pdf;
}

struct Outcome {
  int status = -1;
  double seconds = 0;
  long peakKiB = 0;
};

Outcome Run(const std::vector<std::string>& arguments) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setenv("ZUNO_READ_3DPDF", "1", 1);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Outcome outcome;
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.peakKiB = usage.ru_maxrss;
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
  const fs::path folder = fs::temp_directory_path() / ("zuno-bomb-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string data = DeflatedZeros(mebibytes << 20);

  pdflayout::Pieces pieces;
  pieces.lengthField = static_cast<int64_t>(mebibytes << 20);
  pieces.data = data;
  pieces.object9 = pdflayout::FixedView();
  pieces.object11 = pdflayout::Background(0, 0, 0);
  pieces.object18 = pdflayout::PerspectiveProjection();
  pieces.object19 = pdflayout::Dates();
  const fs::path ours = folder / "ours.pdf", other = folder / "other.pdf";
  std::ofstream(ours, std::ios::binary) << pdflayout::Assemble(pieces);
  std::ofstream(other, std::ios::binary) << OtherWritersPdf(data);

  std::printf("%zu MiB of zeros deflated to %zu bytes\n", mebibytes, data.size());
  std::printf("%-44s %8s %10s %12s\n", "run", "exit", "seconds", "peak MiB");
  const std::string out = (folder / "out.u3d").string();
  const struct {
    const char* name;
    std::vector<std::string> arguments;
  } runs[] = {
      {"plug-in's layout -> U3D", {ZUNO_TRANSLATE_PATH, "--quiet", ours.string(), out}},
      {"plug-in's layout, --list", {ZUNO_TRANSLATE_PATH, "--list", ours.string()}},
      {"another writer's PDF -> U3D (general reader)", {ZUNO_TRANSLATE_PATH, "--quiet", other.string(), out}},
      {"another writer's PDF, --list", {ZUNO_TRANSLATE_PATH, "--list", other.string()}},
  };
  for (const auto& run : runs) {
    const Outcome o = Run(run.arguments);
    std::printf("%-44s %8d %10.3f %12.1f\n", run.name, o.status, o.seconds, o.peakKiB / 1024.0);
  }
  fs::remove_all(folder);
  return 0;
}
