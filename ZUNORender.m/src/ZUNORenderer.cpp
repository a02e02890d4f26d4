#include "ZUNORenderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "ZUNORenderRaster.h"
#include "ZUNORenderTexture.h"
#include "ZUNORenderWorkers.h"
#include "ZUNOScene.h"

namespace {

using zuno_raster::BandTarget;
using zuno_raster::DrawItem;
using zuno_raster::Projector;
using zuno_raster::ScreenTriangle;

constexpr uint32_t kNoBands = 0xFFFFFFFFu;

// Pictures with fewer samples than this are drawn on the calling thread by
// ZUNORenderScene: starting threads would cost more than they share out.
constexpr uint64_t kThreadedSamples = 4ull * 1024 * 1024;

// Triangles set up per job when the bands' lists are built.
constexpr size_t kBinningChunk = 16384;

// Up to this many triangles are kept as set up for the bands (a few
// megabytes); bands of bigger models set theirs up again.
constexpr uint64_t kKeptTriangles = 65536;

bool CheckRequest(const ZUNORenderCamera& camera, const ZUNORenderOptions& options, std::string& error) {
  const int ss = options.supersample;
  if (options.width < 1 || options.height < 1 || options.width > 16384 || options.height > 16384 || ss < 1 || ss > 8) {
    error = "picture size or supersampling out of range";
    return false;
  }
  const uint64_t samples = static_cast<uint64_t>(options.width) * ss * options.height * ss;
  if (samples > 64ull * 1024 * 1024) {
    error = "picture too large to draw";
    return false;
  }
  if (!(camera.orthographic ? camera.orthoScale > 0 : camera.fieldOfView > 0 && camera.fieldOfView < 180)) {
    error = "the camera's scale or field of view is not usable";
    return false;
  }
  return true;
}

// Every mesh as the nodes show it (each mesh once, untransformed, when no
// node shows any), numbering their triangles one after another.
// An orthographic view sees every closed mesh from outside, so the faces a
// closed untextured mesh turns away are skipped (a texture may cut holes).
std::vector<DrawItem> ItemsOf(const ZUNOScene& scene,
                              const std::vector<std::shared_ptr<const ZUNORenderTexture>>& textures,
                              bool orthographic) {
  auto textureOf = [&](const ZUNOSceneMesh& mesh) -> const ZUNORenderTexture* {
    return mesh.material >= 0 && size_t(mesh.material) < textures.size() ? textures[size_t(mesh.material)].get()
                                                                         : nullptr;
  };
  std::vector<DrawItem> items;
  auto add = [&](const ZUNOSceneMesh& mesh, const double world[16]) {
    DrawItem item;
    zuno_raster::PrepareItem(scene, mesh, world, textureOf(mesh), item);
    if (orthographic && item.texture == nullptr) item.cull = zuno_raster::ClosedSide(mesh, world);
    item.firstTriangle = items.empty() ? 0 : items.back().firstTriangle + items.back().mesh->indices.size() / 3;
    items.push_back(item);
  };
  bool anyNodeShowsMesh = false;
  for (const ZUNOSceneNode& node : scene.nodes) anyNodeShowsMesh = anyNodeShowsMesh || !node.meshes.empty();
  if (anyNodeShowsMesh) {
    for (size_t n = 0; n < scene.nodes.size(); ++n) {
      const ZUNOSceneNode& node = scene.nodes[n];
      if (node.meshes.empty()) continue;
      double world[16];
      ZUNOSceneWorldTransform(scene, static_cast<int32_t>(n), world);
      for (uint32_t m : node.meshes)
        if (m < scene.meshes.size()) add(scene.meshes[m], world);
    }
  } else {
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const ZUNOSceneMesh& mesh : scene.meshes) add(mesh, identity);
  }
  return items;
}

uint64_t TriangleCount(const std::vector<DrawItem>& items) {
  return items.empty() ? 0 : items.back().firstTriangle + items.back().mesh->indices.size() / 3;
}

// Walks triangle numbers upwards through the items that hold them.
class ItemCursor {
 public:
  explicit ItemCursor(const std::vector<DrawItem>& items) : items_(items) {}
  // The item holding triangle `number`; numbers asked must not decrease.
  const DrawItem& At(uint64_t number) {
    while (at_ + 1 < items_.size() && items_[at_ + 1].firstTriangle <= number) ++at_;
    return items_[at_];
  }
  void Seek(uint64_t number) {
    auto after = std::upper_bound(items_.begin(), items_.end(), number,
                                  [](uint64_t n, const DrawItem& item) { return n < item.firstTriangle; });
    at_ = after == items_.begin() ? 0 : static_cast<size_t>(after - items_.begin() - 1);
  }

 private:
  const std::vector<DrawItem>& items_;
  size_t at_ = 0;
};

// Triangles reaching more bands than this are kept once, in a list every
// band walks, so big triangles cannot multiply the lists' memory.
constexpr uint32_t kTallBands = 8;

// Which triangles reach which band: band b's own triangle numbers are
// numbers[offsets[b], offsets[b + 1]); `tall` holds those reaching more than
// kTallBands bands. Both are in drawing order. `kept`: every triangle as
// set up, by number, for models of up to kKeptTriangles (empty otherwise).
struct Bins {
  std::vector<uint32_t> offsets;
  std::vector<uint32_t> numbers;
  std::vector<uint32_t> tall;
  std::vector<ScreenTriangle> kept;
};

// Sets every triangle up once to learn the bands it reaches. Drawing a big
// model sets it up again, in the band, to the same values: keeping its
// set-up triangles would cost far more memory than the second set-up costs
// time.
void BinTriangles(const std::vector<DrawItem>& items, const Projector& projector, int bandSamples, int bands,
                  unsigned threads, ZUNORenderWorkers* workers, Bins& bins) {
  const uint64_t count = TriangleCount(items);
  std::vector<uint32_t> spans(static_cast<size_t>(count), kNoBands);
  if (count <= kKeptTriangles) bins.kept.resize(static_cast<size_t>(count));
  const size_t chunks = (static_cast<size_t>(count) + kBinningChunk - 1) / kBinningChunk;
  std::atomic<size_t> nextChunk{0};
  zuno_render_workers::Run(workers, std::min<unsigned>(threads, static_cast<unsigned>(std::max<size_t>(chunks, 1))),
                           [&](unsigned) {
    ItemCursor cursor(items);
    ScreenTriangle triangle;
    for (size_t chunk = nextChunk++; chunk < chunks; chunk = nextChunk++) {
      const uint64_t first = chunk * kBinningChunk, last = std::min<uint64_t>(count, first + kBinningChunk);
      cursor.Seek(first);
      for (uint64_t n = first; n < last; ++n) {
        const DrawItem& item = cursor.At(n);
        if (!projector.Setup(item, static_cast<size_t>(n - item.firstTriangle), triangle)) continue;
        if (!bins.kept.empty()) bins.kept[n] = triangle;
        spans[n] = static_cast<uint32_t>(triangle.y0 / bandSamples) << 16 | static_cast<uint32_t>(triangle.y1 / bandSamples);
      }
    }
  });
  auto isTall = [](uint32_t span) { return (span & 0xFFFFu) - (span >> 16) >= kTallBands; };
  // Counts first, so each list is allocated once at its size.
  std::vector<uint64_t> counts(static_cast<size_t>(bands) + 1, 0);
  size_t tall = 0;
  for (uint32_t span : spans) {
    if (span == kNoBands) continue;
    if (isTall(span)) {
      ++tall;
      continue;
    }
    for (uint32_t b = span >> 16; b <= (span & 0xFFFFu); ++b) ++counts[b + 1];
  }
  for (int b = 0; b < bands; ++b) counts[b + 1] += counts[b];
  bins.offsets.assign(counts.begin(), counts.end());
  bins.numbers.resize(static_cast<size_t>(counts[bands]));
  bins.tall.reserve(tall);
  std::vector<uint32_t> fill(bins.offsets.begin(), bins.offsets.end() - 1);
  for (size_t n = 0; n < spans.size(); ++n) {
    const uint32_t span = spans[n];
    if (span == kNoBands) continue;
    if (isTall(span)) {
      bins.tall.push_back(static_cast<uint32_t>(n));
      continue;
    }
    for (uint32_t b = span >> 16; b <= (span & 0xFFFFu); ++b) bins.numbers[fill[b]++] = static_cast<uint32_t>(n);
  }
}

}  // namespace

unsigned ZUNORenderThreadsAvailable() { return zuno_render_workers::Available(); }

bool ZUNORenderSceneInBands(const ZUNOScene& scene, const ZUNORenderCamera& camera, const ZUNORenderOptions& options,
                            int bandRows, unsigned threads, const ZUNORenderBandSink& sink, std::string& error,
                            ZUNORenderWorkers* workers) {
  if (!CheckRequest(camera, options, error)) return false;
  if (bandRows < 1) {
    error = "the band height is out of range";
    return false;
  }
  const int ss = options.supersample;
  const int width = options.width * ss, height = options.height * ss;
  bandRows = std::min(bandRows, options.height);
  const int bandSamples = bandRows * ss;
  const int bands = (options.height + bandRows - 1) / bandRows;
  threads = std::clamp(threads, 1u, 16u);
  uint8_t background[3];
  for (int i = 0; i < 3; ++i) {
    const float c = std::isfinite(options.background[i]) ? std::clamp(options.background[i], 0.0f, 1.0f) : 0.0f;
    background[i] = static_cast<uint8_t>(c * 255.0f + 0.5f);
  }
  const Projector projector(camera, options);
  std::vector<std::shared_ptr<const ZUNORenderTexture>> textures;
  try {
    textures = ZUNORenderTexturesOf(scene);
  } catch (const std::bad_alloc&) {
    textures.clear();  // drawn untextured
  }
  std::vector<DrawItem> items;
  Bins bins;
  // A sample row of background, copied into every band before drawing.
  std::vector<uint8_t> backgroundRow;
  std::vector<float> farRow;
  try {
    items = ItemsOf(scene, textures, camera.orthographic);
    if (TriangleCount(items) >= kNoBands) {
      error = "too many triangles to draw";
      return false;
    }
    BinTriangles(items, projector, bandSamples, bands, threads, workers, bins);
    backgroundRow.resize(static_cast<size_t>(width) * 3);
    for (int x = 0; x < width; ++x) std::memcpy(&backgroundRow[static_cast<size_t>(x) * 3], background, 3);
    farRow.assign(static_cast<size_t>(width), INFINITY);
  } catch (const std::bad_alloc&) {
    error = "out of memory while drawing the picture";
    return false;
  }

  std::atomic<int> nextBand{0};
  std::atomic<bool> stopped{false};
  std::mutex errorLock;
  std::string failure;
  auto fail = [&](const std::string& why) {
    std::lock_guard<std::mutex> lock(errorLock);
    if (!stopped.exchange(true)) failure = why;
  };
  zuno_render_workers::Run(workers, std::min<unsigned>(threads, static_cast<unsigned>(bands)), [&](unsigned worker) {
    // One band of samples (depths, then colours), and of pixels when samples
    // are averaged into them.
    const size_t bandSize = static_cast<size_t>(width) * bandSamples;
    const size_t pixelBytes = ss > 1 ? static_cast<size_t>(options.width) * bandRows * 3 : 0;
    std::unique_ptr<uint8_t[]> local;
    uint8_t* memory = nullptr;
    try {
      memory = zuno_render_workers::Scratch(workers, worker, bandSize * (sizeof(float) + 3) + pixelBytes, local);
    } catch (const std::bad_alloc&) {
      // Other threads may still draw every band; this one only fails when none can.
      if (worker == 0) fail("out of memory while drawing the picture");
      return;
    }
    float* depth = reinterpret_cast<float*>(memory);
    uint8_t* samples = memory + bandSize * sizeof(float);
    uint8_t* pixels = samples + bandSize * 3;
    ItemCursor cursor(items);
    ScreenTriangle triangle;
    // The sample columns of this worker's colour rows that may not be the
    // background (all of them, at first): only those are filled again.
    int dirtyFirst = 0, dirtyLast = width - 1;
    for (int b = nextBand++; b < bands && !stopped; b = nextBand++) {
      BandTarget target;
      target.width = width;
      target.firstRow = b * bandSamples;
      target.rows = std::min(bandSamples, height - target.firstRow);
      target.depth = depth;
      target.rgb = samples;
      // The band's own triangles and the tall ones, merged in drawing order
      // (at equal depth the first drawn stays).
      const uint32_t* own = bins.numbers.data() + bins.offsets[b];
      const uint32_t* ownEnd = bins.numbers.data() + bins.offsets[b + 1];
      const uint32_t* tall = bins.tall.data();
      const uint32_t* tallEnd = tall + bins.tall.size();
      const bool blank = own == ownEnd && tall == tallEnd;
      const int lastRow = target.firstRow + target.rows - 1;
      // Depths are read only where triangles reach: with the triangles kept
      // as set up, their columns are known before drawing.
      int depthFirst = 0, depthLast = blank ? -1 : width - 1;
      if (!blank && !bins.kept.empty()) {
        depthFirst = width;
        depthLast = -1;
        for (const uint32_t* list : {own, tall}) {
          const uint32_t* end = list == own ? ownEnd : tallEnd;
          for (const uint32_t* n = list; n != end; ++n) {
            const ScreenTriangle& t = bins.kept[*n];
            if (t.y0 > lastRow || t.y1 < target.firstRow) continue;
            depthFirst = std::min(depthFirst, t.x0);
            depthLast = std::max(depthLast, t.x1);
          }
        }
      }
      for (int y = 0; y < target.rows; ++y) {
        const size_t row = static_cast<size_t>(y) * width;
        if (dirtyFirst <= dirtyLast)
          std::memcpy(target.rgb + (row + dirtyFirst) * 3, backgroundRow.data() + static_cast<size_t>(dirtyFirst) * 3,
                      static_cast<size_t>(dirtyLast - dirtyFirst + 1) * 3);
        if (depthFirst <= depthLast)
          std::memcpy(target.depth + row + depthFirst, farRow.data() + depthFirst,
                      static_cast<size_t>(depthLast - depthFirst + 1) * sizeof(float));
      }
      cursor.Seek(0);
      // The sample columns the band's triangles reach.
      int firstX = width, lastX = -1;
      auto draw = [&](const ScreenTriangle& t, const ZUNORenderTexture* texture) {
        if (t.y0 > lastRow || t.y1 < target.firstRow) return;
        firstX = std::min(firstX, t.x0);
        lastX = std::max(lastX, t.x1);
        zuno_raster::DrawTriangle(t, texture, target);
      };
      while (own != ownEnd || tall != tallEnd) {
        const uint32_t number = tall == tallEnd || (own != ownEnd && *own < *tall) ? *own++ : *tall++;
        const DrawItem& item = cursor.At(number);
        if (!bins.kept.empty()) {
          draw(bins.kept[number], item.texture);
        } else if (projector.Setup(item, static_cast<size_t>(number - item.firstTriangle), triangle)) {
          draw(triangle, item.texture);
        }
      }
      // A short last band leaves the rows below it as they were.
      if (target.rows == bandSamples || dirtyFirst > dirtyLast) {
        dirtyFirst = firstX;
        dirtyLast = lastX;
      } else if (firstX <= lastX) {
        dirtyFirst = std::min(dirtyFirst, firstX);
        dirtyLast = std::max(dirtyLast, lastX);
      }
      ZUNORenderBand band;
      band.index = b;
      band.firstRow = b * bandRows;
      band.rows = target.rows / ss;
      band.width = options.width;
      band.blank = blank;
      band.firstColumn = lastX < 0 ? 1 : firstX / ss;
      band.lastColumn = lastX < 0 ? 0 : lastX / ss;
      band.worker = worker;
      if (ss == 1) {
        band.rgb = target.rgb;
        band.stride = static_cast<size_t>(width) * 3;
      } else {
        // Each pixel is the rounded mean of its samples.
        const int count = ss * ss;
        for (int y = 0; y < band.rows; ++y) {
          for (int x = 0; x < options.width; ++x) {
            unsigned sum[3] = {0, 0, 0};
            for (int sy = 0; sy < ss; ++sy) {
              const uint8_t* row = &target.rgb[(static_cast<size_t>(y * ss + sy) * width + x * ss) * 3];
              for (int sx = 0; sx < ss; ++sx)
                for (int c = 0; c < 3; ++c) sum[c] += row[sx * 3 + c];
            }
            uint8_t* dst = &pixels[(static_cast<size_t>(y) * options.width + x) * 3];
            for (int c = 0; c < 3; ++c) dst[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
          }
        }
        band.rgb = pixels;
        band.stride = static_cast<size_t>(options.width) * 3;
      }
      std::string why;
      if (!sink(band, why)) fail(why.empty() ? "the picture could not be taken" : why);
    }
  });
  if (stopped) {
    error = failure;
    return false;
  }
  return true;
}

bool ZUNORenderScene(const ZUNOScene& scene, const ZUNORenderCamera& camera, const ZUNORenderOptions& options,
                     ZUNOImage& out, std::string& error) {
  if (!CheckRequest(camera, options, error)) return false;
  ZUNOImage image;
  try {
    image.width = options.width;
    image.height = options.height;
    image.rgb.resize(static_cast<size_t>(options.width) * options.height * 3);
  } catch (const std::bad_alloc&) {
    error = "out of memory while drawing the picture";
    return false;
  }
  const int ss = options.supersample;
  const uint64_t samples = static_cast<uint64_t>(options.width) * ss * options.height * ss;
  const unsigned threads = samples >= kThreadedSamples ? zuno_render_workers::Available() : 1;
  // Bands of about 64 sample rows keep a band's buffers in the cache.
  const int bandRows = std::max(1, 64 / ss);
  const size_t stride = static_cast<size_t>(options.width) * 3;
  auto copy = [&](const ZUNORenderBand& band, std::string&) {
    for (int y = 0; y < band.rows; ++y)
      std::memcpy(&image.rgb[static_cast<size_t>(band.firstRow + y) * stride], band.rgb + y * band.stride, stride);
    return true;
  };
  if (!ZUNORenderSceneInBands(scene, camera, options, bandRows, threads, copy, error)) return false;
  out = std::move(image);
  return true;
}
