// Loads 3D PDF files that hold models of 1, 16 and 128 MiB (half random, half
// repetitive bytes) through the reader document and, in the same run, does
// the work no reader can skip with plain zlib: read the compressed stream from
// the file, inflate it in one call and write the model to a file. Prints the
// best of a few runs of each, their ratio, and the memory manager's peak over
// the model size during the load.
//
//   ZUNO3DPDFLoadBench [sizes in MiB...]   (default 1 16 128)
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZUNO3DPDFDocument.h"
#include "ZUNOFileHandle.h"
#include "ZUNOFilePath.h"
#include "ZUNOMemoryManager.h"

using namespace testing3dpdf;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Where the compressed stream lies in a written file.
struct StreamPlace {
  size_t start = 0;
  size_t size = 0;
  size_t inflated = 0;
};

StreamPlace Locate(const std::string& pdf) {
  const PdfFacts facts = ParsePdf(pdf);
  if (!facts.parsed || !facts.inflateOk) {
    fprintf(stderr, "the written file does not parse: %s\n", facts.problem.c_str());
    abort();
  }
  StreamPlace place;
  place.start = pdf.find(">>stream\r\n") + 10;
  place.size = facts.streamData.size();
  place.inflated = facts.lengthField;
  return place;
}

// Plain zlib: read the stream's bytes, one uncompress call, one fwrite.
double PlainZlib(const std::string& pdfPath, const StreamPlace& place, const std::string& outPath) {
  const Clock::time_point start = Clock::now();
  FILE* in = fopen(pdfPath.c_str(), "rb");
  std::vector<unsigned char> compressed(place.size);
  if (in == nullptr || fseek(in, static_cast<long>(place.start), SEEK_SET) != 0 ||
      fread(compressed.data(), 1, place.size, in) != place.size) {
    abort();
  }
  fclose(in);
  std::vector<unsigned char> model(place.inflated);
  uLongf length = static_cast<uLongf>(model.size());
  if (uncompress(model.data(), &length, compressed.data(), static_cast<uLong>(compressed.size())) != Z_OK) abort();
  FILE* out = fopen(outPath.c_str(), "wb");
  if (out == nullptr || fwrite(model.data(), 1, length, out) != length) abort();
  fclose(out);
  return Seconds(start);
}

// The reader document's load, with a component that does nothing.
double DocumentLoad(const std::string& pdfPath, double& peakOverSize, size_t modelSize) {
  std::unique_ptr<ZUNO3DPDFDocument> document(new ZUNO3DPDFDocument(true, false));
  document->SetFileHandle(ZUNOFileHandle::Create(ZUNOFilePath(pdfPath.c_str())));
  const size_t before = ZUNOMemoryManager::GetBytesOutstanding();
  ZUNOMemoryManager::ResetPeak();
  const Clock::time_point start = Clock::now();
  if (document->Load() != 0) {
    fprintf(stderr, "load failed: %s\n", document->GetLastError().c_str());
    abort();
  }
  const double seconds = Seconds(start);
  peakOverSize = static_cast<double>(ZUNOMemoryManager::GetPeakBytes() - before) / static_cast<double>(modelSize);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(static_cast<size_t>(std::strtoul(argv[i], nullptr, 10)));
  if (sizes.empty()) sizes = {1, 16, 128};

  ScratchFolder folder;
  printf("%8s %10s %12s %12s %8s %14s\n", "model", "stream", "load (s)", "zlib (s)", "ratio", "peak/model");
  for (size_t mebibytes : sizes) {
    const size_t size = mebibytes << 20;
    const std::string pdfPath = folder.File("model.pdf");
    if (SaveModel(pdfPath, SampleModel(size)) != 0) {
      fprintf(stderr, "the writer failed for %zu MiB\n", mebibytes);
      return 1;
    }
    const StreamPlace place = Locate(ReadFile(pdfPath));
    // Read with the idle component from here on.
    SetEnvironment("ZUNO_PLUGIN_PATH", ZUNO_BENCH_IDLE_COMPONENT_DIR);

    const int runs = mebibytes >= 64 ? 3 : 5;
    double bestLoad = 1e30, bestZlib = 1e30, peak = 0.0;
    for (int run = 0; run < runs; ++run) {
      double peakOfRun = 0.0;
      bestLoad = std::min(bestLoad, DocumentLoad(pdfPath, peakOfRun, size));
      peak = std::max(peak, peakOfRun);
      bestZlib = std::min(bestZlib, PlainZlib(pdfPath, place, folder.File("plain.u3d")));
    }
    printf("%5zu MiB %10zu %12.4f %12.4f %8.3f %14.2f\n", mebibytes, place.size, bestLoad, bestZlib, bestLoad / bestZlib,
           peak);
    fflush(stdout);
  }
  return 0;
}
