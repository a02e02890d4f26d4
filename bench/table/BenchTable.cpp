// Measures every figure of the big-models table in one run, each against its
// reference in the same run, and prints the table (Markdown). Times and
// memory are medians of --runs runs (3 by default); peak memory is the summed
// peak resident size of the translator and its reader child.
//
// Usage: ZUNOBenchTable [--runs N] [--only ROW,ROW...] [--skip ROW,...] [--folder DIR]
//   rows: stl (1M-triangle STL -> PDF: time and memory), 4m (the same at 4M),
//   assimp, codec, progressive, u3d (U3D -> PDF, exact and compact), posters,
//   compact.
// Models are written into DIR (a fresh temporary folder by default, removed
// at the end).
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "BenchStlModels.h"
#include "MeasuredRun.h"
#include "U3DCodec.h"

namespace fs = std::filesystem;

namespace {

// One line of the printed table, already formatted as text. `met` stays empty for a skipped row.
struct Row {
  std::string work, measured, goal, met;
};

struct Settings {
  int runs = 3;
  std::set<std::string> only, skip;
  fs::path folder;
  // An empty `only` selects every row, and `skip` wins over `only`: `--only stl,4m --skip 4m`
  // leaves stl.
  bool Wants(const std::string& row) const {
    return (only.empty() || only.count(row)) && !skip.count(row);
  }
};

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the middle two:
// 1, 2, 4, 9 gives 3.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// printf ignores surplus arguments, so a format may use fewer than four values, but each
// conversion must be one for a double. Text beyond 255 characters is cut off.
std::string Format(const char* format, double a, double b = 0, double c = 0, double d = 0) {
  char text[256];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

std::string Met(bool met) { return met ? "yes" : "no"; }

// Goes to stderr so that stdout holds the table alone and can be redirected into a file.
void Progress(const std::string& what) { std::fprintf(stderr, "bench table: %s\n", what.c_str()); }

// Returns the first executable match in PATH order, as a shell would find it, or an empty string.
// Empty PATH entries are passed over.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder) / name;
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

// The work no safe save can skip: read the file, deflate it at level 6 in one
// call, write the result and sync it. Seconds, or -1 on failure.
double ZlibAndSync(const fs::path& input, const fs::path& output) {
  const auto start = std::chrono::steady_clock::now();
  std::ifstream in(input, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // `size` goes into compress2 as the capacity of the buffer and comes back as the packed length,
  // which is what gets written below.
  uLongf size = compressBound(uLong(bytes.size()));
  std::vector<uint8_t> packed(size);
  if (compress2(packed.data(), &size, bytes.data(), uLong(bytes.size()), 6) != Z_OK) return -1;
  const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  // A short write counts as a failure and skips the sync. The sync is inside the measured time
  // because it is part of the reference cost.
  bool ok = ::write(fd, packed.data(), size) == ssize_t(size) && ::fsync(fd) == 0;
  // close stands first in the expression so that it runs even when the write or the sync failed.
  ok = ::close(fd) == 0 && ok;
  if (!ok) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A welded torus of about `triangles` triangles with a normal per position,
// written as a U3D file by the codec itself: an exact base mesh, or a
// progressive mesh of `positionBits` bits.
bool WriteU3DTorus(const fs::path& path, uint32_t triangles, uint32_t positionBits = 0) {
  // Whole-number division rounds down: 200,000 triangles give tube 223 and ring 448, so 199,808
  // triangles are made.
  const uint32_t tube = uint32_t(std::sqrt(triangles / 4.0)), ring = triangles / (2 * tube);
  const double pi = 3.14159265358979323846;
  ZUNOSceneMesh mesh;
  mesh.name = "Torus";
  for (uint32_t u = 0; u < ring; ++u) {
    for (uint32_t v = 0; v < tube; ++v) {
      const double a = 2 * pi * u / ring, b = 2 * pi * v / tube, r = 40 + 12 * std::cos(b);
      mesh.positions.insert(mesh.positions.end(),
                            {float(r * std::cos(a)), float(r * std::sin(a)), float(12 * std::sin(b))});
      mesh.normals.insert(mesh.normals.end(),
                          {float(std::cos(b) * std::cos(a)), float(std::cos(b) * std::sin(a)), float(std::sin(b))});
      // Positions are stored tube by tube, so a vertex's index is u * tube + v. The modulo leads
      // the last ring and tube step back to the first vertices, which closes the surface without
      // duplicate positions. Indices may name vertices that later passes of the loop append.
      const uint32_t p = u * tube + v, right = ((u + 1) % ring) * tube + v;
      const uint32_t up = u * tube + (v + 1) % tube, both = ((u + 1) % ring) * tube + (v + 1) % tube;
      mesh.indices.insert(mesh.indices.end(), {p, right, both, p, both, up});
    }
  }
  ZUNOScene scene;
  scene.meshes.push_back(std::move(mesh));
  ZUNOSceneNode node;
  node.name = "Torus";
  node.meshes = {0};
  scene.nodes.push_back(node);
  std::vector<uint8_t> bytes;
  std::string error;
  U3DEncodeOptions options;
  // Zero leaves the exact base mesh; any other value selects the progressive mesh.
  options.progressivePositionBits = positionBits;
  if (!U3DEncodeScene(scene, options, bytes, error)) return false;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // The flush pushes out buffered bytes, so a disk that fills up at the end is reported here and
  // not lost in the destructor.
  return bool(out.flush());
}

// The figures mean something only when `ok` is true; a failed measurement leaves them at zero.
struct Medians {
  bool ok = false;
  double seconds = 0, peakMiB = 0;
  std::string output;  // of the last run
};

// Stops at the first failed run and returns with `ok` false, so a median is never built from fewer
// runs than asked for.
Medians MeasureMedian(const std::vector<std::string>& command, int runs) {
  Medians result;
  std::vector<double> seconds, peaks;
  for (int i = 0; i < runs; ++i) {
    MeasuredRun run = RunMeasured(command);
    if (!run.ok) return result;
    seconds.push_back(run.seconds);
    peaks.push_back(run.peakMiB);
    result.output = std::move(run.output);
  }
  result.ok = true;
  result.seconds = Median(seconds);
  result.peakMiB = Median(peaks);
  return result;
}

// One failed pass makes the whole result -1, as in ZlibAndSync.
double MedianZlib(const fs::path& input, const fs::path& output, int runs) {
  std::vector<double> seconds;
  for (int i = 0; i < runs; ++i) {
    const double s = ZlibAndSync(input, output);
    if (s < 0) return -1;
    seconds.push_back(s);
  }
  return Median(seconds);
}

double FileMiB(const fs::path& path) { return double(fs::file_size(path)) / (1024.0 * 1024.0); }

// Each measuring method appends its rows to `rows_`, and Print writes them in that order at the
// end. A failure becomes a row of its own, so the other measurements still run. Fail and Skip
// return nothing, which lets a method record the row and leave with `return Fail(...)`.
class Table {
 public:
  explicit Table(const Settings& settings) : s_(settings) {}

  // Writes the model, translates it without and with a poster, and removes both files. `timeRow`
  // adds the comparison with zlib; without it only the memory row is made.
  void StlToPdf(const std::string& name, const std::function<bool(const std::string&, uint64_t)>& write,
                uint64_t triangles, bool timeRow) {
    const fs::path stl = s_.folder / (name + ".stl"), pdf = s_.folder / (name + ".pdf");
    const std::string label = name + " " + Count(triangles);
    Progress("writing " + stl.string());
    if (!write(stl.string(), triangles)) return Fail("STL -> PDF " + label, "cannot write the model");
    Progress("STL -> PDF, " + label);
    // This run serves two rows: its time goes into the zlib comparison and its peak into the
    // memory row.
    const Medians ours = MeasureMedian({ZUNO_TRANSLATE_PATH, "--quiet", "--no-poster", stl, pdf}, s_.runs);
    if (!ours.ok) return Fail("STL -> PDF " + label, "the translation failed");
    const double file = FileMiB(stl);
    if (timeRow) {
      const double zlib = MedianZlib(stl, s_.folder / "zlib.out", s_.runs);
      const double ratio = ours.seconds / zlib;
      rows_.push_back({"STL -> PDF `--no-poster` vs zlib 6 + fsync of the STL, " + label,
                       Format("%.2f s vs %.2f s = %.1f x", ours.seconds, zlib, ratio), "<= 1.5 x", Met(ratio <= 1.5)});
      // Kept for Assimp, which compares its own time on the same torus with this one.
      if (name == "torus") ourTorusSeconds_ = ours.seconds;
    }
    // The driver's poster keeps the decoded scene alive during the save.
    Progress("STL -> PDF, posters on, " + label);
    const Medians posters = MeasureMedian({ZUNO_TRANSLATE_PATH, "--quiet", stl, pdf}, s_.runs);
    if (!posters.ok) return Fail("STL -> PDF, posters on, " + label, "the translation failed");
    rows_.push_back(MemoryRow(label, ours.peakMiB, posters.peakMiB, file));
    // Has to come after the torus time is stored and before the model is removed below.
    if (timeRow && name == "torus" && s_.Wants("assimp")) Assimp(stl, label);
    fs::remove(pdf);
    fs::remove(stl);
  }

  void Assimp(const fs::path& stl, const std::string& label) {
    const std::string assimp = FindOnPath("assimp");
    // A missing tool is a skip and not a failure, so the row's last cell stays empty.
    if (assimp.empty()) return Skip("`assimp info` on the same file", "assimp not installed (assimp-utils)");
    Progress("assimp info, " + label);
    const Medians theirs = MeasureMedian({assimp, "info", stl.string()}, s_.runs);
    if (!theirs.ok) return Fail("`assimp info` on the same file", "assimp info failed");
    // The check for a time above zero keeps the goal from counting as met when no torus time was
    // recorded.
    rows_.push_back({"`assimp info` on the same file, " + label,
                     Format("%.2f s (ours %.2f s, %.0f MiB)", theirs.seconds, ourTorusSeconds_, theirs.peakMiB),
                     "we are faster", Met(ourTorusSeconds_ > 0 && ourTorusSeconds_ < theirs.seconds)});
  }

  // Runs the codec bench as a separate program and reads the speeds from its printed table, so the
  // parsing here depends on that program's output format.
  void Codec() {
    Progress("U3D codec bench");
    std::vector<double> encode, decode;
    for (int i = 0; i < s_.runs; ++i) {
      const MeasuredRun run = RunMeasured({ZUNO_CODEC_BENCH_PATH});
      std::istringstream lines(run.output);
      bool found = false;
      // With `run.ok` in the condition, the output of a failed run is not read at all and `found`
      // stays false.
      for (std::string line; run.ok && std::getline(lines, line);) {
        double triangles, e, d;
        // Lines that do not start with three numbers, such as headings, are passed over, and so
        // are rows for models under a million triangles. The speeds are divided by 1e6 to give
        // millions per second.
        if (std::sscanf(line.c_str(), "%lf %lf %lf", &triangles, &e, &d) == 3 && triangles >= 1e6) {
          encode.push_back(e / 1e6);
          decode.push_back(d / 1e6);
          found = true;
        }
      }
      if (!found) return Fail("U3D base-mesh codec, 1M triangles", "U3DCodecBench failed");
    }
    const double e = Median(encode), d = Median(decode);
    rows_.push_back({"U3D base-mesh codec, 1M triangles (U3DCodecBench)",
                     Format("encode %.2f, decode %.2f M tri/s", e, d), ">= 2.5 M tri/s each way",
                     Met(e >= 2.5 && d >= 2.5)});
  }

  void Progressive() {
    Progress("progressive U3D bench, 1M-triangle sphere");
    std::vector<double> encode, decode;
    for (int i = 0; i < s_.runs; ++i) {
      const MeasuredRun run = RunMeasured({ZUNO_PROGRESSIVE_BENCH_PATH, "--sphere", "1000000"});
      const size_t at = run.output.find("progressive 20 bit");
      // When the 20-bit line is absent, npos is passed on, so the single test below covers both
      // searches.
      const size_t speeds = at == std::string::npos ? at : run.output.find("encode", at);
      double e, d;
      // The order matters: sscanf reads from an offset into the output, which is valid only once
      // the npos test has passed.
      if (!run.ok || speeds == std::string::npos ||
          std::sscanf(run.output.c_str() + speeds, "encode %lf Mtri/s, decode %lf", &e, &d) != 2)
        return Fail("progressive U3D, 1M-triangle sphere", "the progressive bench failed");
      encode.push_back(e);
      decode.push_back(d);
    }
    const double e = Median(encode), d = Median(decode);
    rows_.push_back({"progressive U3D (20 bits), 1M-triangle sphere (ZUNOU3DProgressiveBench)",
                     Format("encode %.2f, decode %.2f M tri/s", e, d), "encode >= 0.6, decode >= 1.0 M tri/s",
                     Met(e >= 0.6 && d >= 1.0)});
  }

  // Makes a time row and a memory row for an exact base mesh, then goes on to the compact mesh. A
  // failure here returns before that last step.
  void U3DToPdf() {
    const fs::path u3d = s_.folder / "base.u3d", pdf = s_.folder / "base.pdf";
    const std::string work = "U3D (200k-triangle base mesh) -> PDF `--no-poster` vs zlib 6 + fsync of the U3D";
    Progress("U3D -> PDF");
    if (!WriteU3DTorus(u3d, 200000)) return Fail(work, "cannot make the U3D file");
    const Medians ours = MeasureMedian({ZUNO_TRANSLATE_PATH, "--quiet", "--no-poster", u3d, pdf}, s_.runs);
    if (!ours.ok) return Fail(work, "the translation failed");
    const double zlib = MedianZlib(u3d, s_.folder / "zlib.out", s_.runs);
    const double ratio = ours.seconds / zlib;
    // The size here is in decimal megabytes, while the memory row uses MiB: 10,000,000 bytes are
    // 10.0 MB but 9.5 MiB.
    rows_.push_back({work, Format("%.1f MB: %.3f s vs %.3f s = %.2f x", double(fs::file_size(u3d)) / 1e6,
                                  ours.seconds, zlib, ratio),
                     "<= 1.3 x", Met(ratio <= 1.3)});
    // With a poster the geometry is decoded before the save.
    Progress("U3D -> PDF, posters on");
    const Medians posters = MeasureMedian({ZUNO_TRANSLATE_PATH, "--quiet", u3d, pdf}, s_.runs);
    if (!posters.ok) return Fail("U3D -> PDF, posters on", "the translation failed");
    rows_.push_back(MemoryRow("U3D 200k", ours.peakMiB, posters.peakMiB, FileMiB(u3d)));
    fs::remove(u3d);
    fs::remove(pdf);
    CompactU3DToPdf();
  }

  // A progressive mesh is decoded once, at load, when a poster is drawn: the
  // posters-on run costs the no-poster run plus the drawing, not a second
  // decoding.
  void CompactU3DToPdf() {
    const fs::path u3d = s_.folder / "compact.u3d", pdf = s_.folder / "compact.pdf";
    const std::string work = "compact U3D (200k-triangle torus, 20 bits) -> PDF, posters on vs `--no-poster`";
    Progress(work);
    // The third argument makes this a progressive mesh with 20-bit positions; the torus is
    // otherwise the one U3DToPdf uses.
    if (!WriteU3DTorus(u3d, 200000, 20)) return Fail(work, "cannot make the U3D file");
    const Medians plain = MeasureMedian({ZUNO_TRANSLATE_PATH, "--quiet", "--no-poster", u3d, pdf}, s_.runs);
    const Medians posters = MeasureMedian({ZUNO_TRANSLATE_PATH, "--quiet", u3d, pdf}, s_.runs);
    if (!plain.ok || !posters.ok) return Fail(work, "the translation failed");
    const double ratio = posters.seconds / plain.seconds;
    // Format takes four values at most, so the text is joined from two calls.
    rows_.push_back({work,
                     Format("%.3f s vs %.3f s = %.2f x", posters.seconds, plain.seconds, ratio) +
                         Format("; peak %.0f MiB vs %.0f MiB (file %.1f MB)", posters.peakMiB, plain.peakMiB,
                                double(fs::file_size(u3d)) / 1e6),
                     "<= 1.6 x", Met(ratio <= 1.6)});
    fs::remove(u3d);
    fs::remove(pdf);
  }

  // Translates the 200 files in one process with one job, so start-up is paid once and the
  // difference between the two medians comes from the posters.
  void Posters() {
    const std::string work = "200 small STL (2k triangles) -> PDF, posters on, `--jobs 1`, vs `--no-poster`";
    const fs::path in = s_.folder / "small", out = s_.folder / "small-pdf";
    fs::create_directories(in);
    fs::create_directories(out);
    std::vector<std::string> command{ZUNO_TRANSLATE_PATH, "--quiet"};
    for (int i = 0; i < 200; ++i) {
      // Adding 1000 and dropping the first digit pads the number to three places: 7 becomes 1007
      // and then part007.stl.
      const fs::path stl = in / ("part" + std::to_string(1000 + i).substr(1) + ".stl");
      // The requested size rises by one with each file, from 1,900 to 2,099, and WriteStlTorus
      // rounds it to whole rings.
      if (!WriteStlTorus(stl.string(), 1900 + uint64_t(i))) return Fail(work, "cannot write the models");
      command.push_back(stl.string());
    }
    command.insert(command.end(), {"-o", out.string(), "--to", "pdf", "--jobs", "1"});
    Progress("200 small STL -> PDF, posters on");
    const Medians posters = MeasureMedian(command, s_.runs);
    // Added only after the first measurement, so the two batches differ in this one option.
    command.push_back("--no-poster");
    Progress("200 small STL -> PDF, --no-poster");
    const Medians plain = MeasureMedian(command, s_.runs);
    if (!posters.ok || !plain.ok) return Fail(work, "the batch failed");
    const double ratio = posters.seconds / plain.seconds;
    // The time for a poster is the difference spread over 200 files: 6 s against 4 s gives 10 ms.
    rows_.push_back({work,
                     Format("%.2f s vs %.2f s = %.2f x (%.0f ms a poster)", posters.seconds, plain.seconds, ratio,
                            (posters.seconds - plain.seconds) / 200 * 1000),
                     "<= 1.5 x", Met(ratio <= 1.5)});
    fs::remove_all(in);
    fs::remove_all(out);
  }

  // Each scan stands alone: a missing or failed one gets its row and the loop moves on to the
  // next.
  void Compact() {
    const std::string fixtures = ZUNO_FIXTURES_DIR;
    const std::vector<std::string> scans{fixtures + "/real/stanford-bunny.obj", fixtures + "/real/igea.ply",
                                         "/usr/share/opencascade/data/stl/head.stl"};
    for (const std::string& scan : scans) {
      const std::string name = fs::path(scan).filename().string();
      const std::string work = "compact U3D at 12 bits, " + name;
      if (!fs::exists(scan)) {
        Skip(work, scan + " absent");
        continue;
      }
      Progress(work);
      const fs::path u3d = s_.folder / (name + ".u3d");
      // Run once instead of `runs` times, because the result is a file size and not a time.
      if (!RunMeasured({ZUNO_TRANSLATE_PATH, "--quiet", "--u3d-compact", "--u3d-bits", "12", scan, u3d}).ok) {
        Fail(work, "the translation failed");
        continue;
      }
      std::ifstream in(u3d, std::ios::binary);
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ZUNOScene scene;
      std::vector<std::string> warnings;
      std::string error;
      // Decoding proves that the small file is still readable, and the triangles are counted from
      // what was written instead of from the input scan.
      if (!U3DDecodeScene(bytes.data(), bytes.size(), scene, warnings, error)) {
        Fail(work, "the written U3D does not decode: " + error);
        continue;
      }
      size_t triangles = 0;
      for (const ZUNOSceneMesh& mesh : scene.meshes) triangles += mesh.TriangleCount();
      // The whole file is charged to its triangles: 400,000 bytes for 100,000 triangles is 4.0,
      // which just meets the goal. A scene without triangles gives 0 here and is refused by the
      // `triangles &&` test below.
      const double perTriangle = triangles ? double(bytes.size()) / double(triangles) : 0;
      rows_.push_back({work, Format("%.3f B/tri (%.0f bytes, %.0f triangles)", perTriangle, double(bytes.size()),
                                    double(triangles)),
                       "<= 4.0 B/tri", Met(triangles && perTriangle <= 4.0)});
      fs::remove(u3d);
    }
  }

  // head.stl as the progressive bench reads it: welded, with area-weighted
  // normals per position instead of the file's facet normals.
  void CompactBenchHead() {
    const std::string head = "/usr/share/opencascade/data/stl/head.stl";
    const std::string work = "the same, head.stl with a normal per position (progressive bench)";
    if (!fs::exists(head)) return Skip(work, head + " absent");
    const MeasuredRun run = RunMeasured({ZUNO_PROGRESSIVE_BENCH_PATH, "--once", head});
    const size_t at = run.output.find("progressive 12 bit");
    double bytes = 0, perTriangle = 0;
    // The values are searched from the 12-bit line onward, and the npos test must come before
    // sscanf uses the offset.
    if (!run.ok || at == std::string::npos ||
        std::sscanf(run.output.c_str() + at, "progressive 12 bit %lf bytes %lf", &bytes, &perTriangle) != 2)
      return Fail(work, "the progressive bench failed");
    rows_.push_back({work, Format("%.3f B/tri (%.0f bytes)", perTriangle, bytes), "<= 4.0 B/tri",
                     Met(perTriangle <= 4.0)});
  }

  // The cells are printed as they are, so a row's text must not contain a vertical bar, which
  // would split the Markdown cell.
  void Print() const {
    std::printf("| work | this run | goal | met |\n|---|---|---|---|\n");
    for (const Row& row : rows_)
      std::printf("| %s | %s | %s | %s |\n", row.work.c_str(), row.measured.c_str(), row.goal.c_str(),
                  row.met.c_str());
    std::printf("\nMedians of %d runs each.\n", s_.runs);
  }

 private:
  // Used for labels only, and rounds down: 200,000 becomes 200k and 4,000,000 becomes 4M.
  static std::string Count(uint64_t triangles) {
    return triangles >= 1000000 ? std::to_string(triangles / 1000000) + "M" : std::to_string(triangles / 1000) + "k";
  }
  // Peak memory without and with the poster; the goal holds for both.
  static Row MemoryRow(const std::string& label, double plainMiB, double posterMiB, double fileMiB) {
    // Peaks are judged relative to the input's size. An STL of 1,000,000 triangles has 50,000,084
    // bytes, about 47.7 MiB, so the limit of 6 x lies near 286 MiB.
    const double plain = plainMiB / fileMiB, poster = posterMiB / fileMiB;
    return {"the same, peak memory (translator + reader), `--no-poster` / posters on, " + label,
            Format("%.0f MiB = %.1f x / %.0f MiB = %.1f x the file", plainMiB, plain, posterMiB, poster) +
                Format(" (%.0f MiB)", fileMiB),
            "<= 6 x the file", Met(plain <= 6 && poster <= 6)};
  }
  // A failure counts as a missed goal, while a skip below leaves the verdict open.
  void Fail(const std::string& work, const std::string& why) { rows_.push_back({work, "failed: " + why, "", "no"}); }
  void Skip(const std::string& work, const std::string& why) { rows_.push_back({work, "skipped: " + why, "", ""}); }

  // Held by reference, so the settings must outlive the table; main declares them first.
  const Settings& s_;
  std::vector<Row> rows_;
  // Stays zero until a timed torus run succeeds.
  double ourTorusSeconds_ = 0;
};

// Empty pieces and repeats drop out: `stl,,4m,stl` gives stl and 4m. The names are not checked
// against the known rows.
std::set<std::string> Split(const std::string& text) {
  std::set<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');)
    if (!part.empty()) parts.insert(part);
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  bool ownFolder = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option given last, without its value, matches none of the branches and ends in the usage
    // message.
    const bool hasValue = i + 1 < argc;
    // The value is consumed by ++i. Zero, a negative number or text that is no number becomes 1,
    // so there is at least one run to take a median of.
    if (arg == "--runs" && hasValue) settings.runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--only" && hasValue) settings.only = Split(argv[++i]);
    else if (arg == "--skip" && hasValue) settings.skip = Split(argv[++i]);
    else if (arg == "--folder" && hasValue) settings.folder = argv[++i], ownFolder = false;
    else {
      std::fprintf(stderr,
                   "usage: %s [--runs N] [--only ROW,...] [--skip ROW,...] [--folder DIR]\n"
                   "rows: stl 4m assimp codec progressive u3d posters compact\n",
                   argv[0]);
      return 2;
    }
  }
  if (ownFolder) settings.folder = fs::temp_directory_path() / ("zuno-bench-table-" + std::to_string(::getpid()));
  std::error_code ec;
  // The error code turns a failure into the message below instead of an exception.
  fs::create_directories(settings.folder, ec);
  if (ec) {
    std::fprintf(stderr, "cannot make %s: %s\n", settings.folder.c_str(), ec.message().c_str());
    return 1;
  }
  Table table(settings);
  // The assimp row needs the torus file and our time for it, so asking for assimp alone still runs
  // the whole torus measurement. The grid belongs to the stl row only.
  if (settings.Wants("stl") || settings.Wants("assimp")) {
    table.StlToPdf("torus", WriteStlTorus, 1000000, true);
    if (settings.Wants("stl")) table.StlToPdf("grid", WriteStlWavyGrid, 1000000, true);
  }
  // The torus again with four times the triangles. Without the time row there is no zlib or assimp
  // comparison, only peak memory.
  if (settings.Wants("4m")) table.StlToPdf("torus", WriteStlTorus, 4000000, false);
  if (settings.Wants("codec")) table.Codec();
  if (settings.Wants("progressive")) table.Progressive();
  if (settings.Wants("u3d")) table.U3DToPdf();
  if (settings.Wants("posters")) table.Posters();
  if (settings.Wants("compact")) {
    table.Compact();
    table.CompactBenchHead();
  }
  table.Print();
  // Only a folder made by this run is removed, and a failure to do so is ignored.
  if (ownFolder) fs::remove_all(settings.folder, ec);
  // Missed goals and failed rows show in the table, not in the exit status.
  return 0;
}
