// Per-byte and line reading through ZUNODefaultTxtBuffer against a plain
// fread loop over the same file, to show that reading one byte at a time
// costs about what touching the bytes costs.
//
//   ZUNOBufferReadBench [size in MiB]   (default 64)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ZUNODefaultTxtBuffer.h"
#include "ZUNOFileHandle.h"
#include "ZUNOFilePath.h"

using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

ZUNOFileHandle Handle(const std::string& path) { return ZUNOFileHandle::Create(ZUNOFilePath(path.c_str())); }

}  // namespace

int main(int argc, char** argv) {
  const size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
  const size_t size = mebibytes << 20;
  const std::string path = (ZUNOFilePath::GetTemporaryFolder() + "/zuno-buffer-bench.bin").ToUTF8();
  {
    std::vector<unsigned char> bytes(size);
    // The fixed seed gives the same bytes on each run, so checksums of equal sizes can be
    // compared.
    std::mt19937 random(3);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, size, out) != size) return 1;
    std::fclose(out);
  }

  // Both byte loops add to this sum and it is printed at the end, so the compiler cannot drop the
  // reads as unused. If both passes see the whole file, each byte counts twice and the checksum is
  // even.
  unsigned sum = 0;
  Clock::time_point start = Clock::now();
  {
    FILE* in = std::fopen(path.c_str(), "rb");
    std::vector<unsigned char> piece(1 << 16);
    size_t got = 0;
    while (in != nullptr && (got = std::fread(piece.data(), 1, piece.size(), in)) > 0) {
      for (size_t i = 0; i < got; ++i) sum += piece[i];
    }
    if (in != nullptr) std::fclose(in);
  }
  const double plain = Seconds(start);

  // The inner scope destroys the buffer before the clock is read, so opening and closing count in
  // each pass.
  start = Clock::now();
  {
    ZUNODefaultTxtBuffer buffer(Handle(path), false);
    char c = 0;
    while (buffer.ReadChar(c).IsSuccess()) sum += static_cast<unsigned char>(c);
  }
  const double perByte = Seconds(start);

  start = Clock::now();
  {
    ZUNODefaultTxtBuffer buffer(Handle(path), false);
    bool equal = false;
    // The comparison result is ignored; the loop just runs until a read no longer succeeds.
    while (buffer.ReadLineEquals("startxref", equal).IsSuccess()) {
    }
  }
  const double lines = Seconds(start);

  start = Clock::now();
  {
    ZUNODefaultTxtBuffer buffer(Handle(path), false);
    // Nine given bytes in a row are so unlikely in random data that the search is expected to run
    // to the end, and its rate is worked out from the full size.
    buffer.SkipPastLine("startxref");
  }
  const double search = Seconds(start);
  std::remove(path.c_str());

  // Rates use decimal megabytes: 64 MiB count as 67.1 MB.
  const double mb = static_cast<double>(size) / 1e6;
  std::printf("%zu MiB of random bytes (checksum %u)\n", mebibytes, sum & 0xFF);
  std::printf("%-34s %8.1f MB/s\n", "fread + byte loop", mb / plain);
  // The factor is a ratio of times, so 2.00 means twice as long as the plain loop.
  std::printf("%-34s %8.1f MB/s  (%.2f x plain)\n", "ReadChar per byte", mb / perByte, perByte / plain);
  std::printf("%-34s %8.1f MB/s  (%.2f x plain)\n", "ReadLineEquals line by line", mb / lines, lines / plain);
  std::printf("%-34s %8.1f MB/s  (%.2f x plain)\n", "SkipPastLine(\"startxref\")", mb / search, search / plain);
  return 0;
}
