#include "ZUNORenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "ZUNORenderTexture.h"
#include "ZUNOScene.h"

#if defined(__linux__)
#  include <sys/mman.h>
#endif

namespace {

// Sample memory for one picture. On Linux it comes straight from mmap with
// huge pages asked for: a poster's buffers are megabytes that are written
// once and freed, and faulting them in 4 KiB pages cost more than drawing.
class SampleMemory {
 public:
  SampleMemory() = default;
  ~SampleMemory() { Release(); }
  SampleMemory(const SampleMemory&) = delete;
  SampleMemory& operator=(const SampleMemory&) = delete;

  // `bytes` of uninitialised memory; throws std::bad_alloc when there is none.
  void* Allocate(size_t bytes) {
    Release();
#if defined(__linux__)
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    (void)::madvise(block, bytes, MADV_HUGEPAGE);
    mapped_ = block;
    mappedBytes_ = bytes;
    return block;
#else
    owned_.reset(new uint8_t[bytes]);
    return owned_.get();
#endif
  }

 private:
  void Release() {
#if defined(__linux__)
    if (mapped_) ::munmap(mapped_, mappedBytes_);
    mapped_ = nullptr;
#else
    owned_.reset();
#endif
  }
#if defined(__linux__)
  void* mapped_ = nullptr;
  size_t mappedBytes_ = 0;
#else
  std::unique_ptr<uint8_t[]> owned_;
#endif
};

// A corner after projection: sample coordinates, depth, lit colour.
struct ScreenVertex {
  float x, y;
  float depth;  // smaller is nearer
  float r, g, b;
  // Texture coordinates divided by the camera distance, and 1 / distance
  // (1 and the plain coordinates in orthographic views): what interpolates
  // linearly across the screen.
  float tu = 0, tv = 0, iw = 1;
};

// The sample buffers: colour and depth, `ss` samples per pixel each way.
struct Target {
  int width = 0, height = 0;  // in samples
  // Left uninitialised on allocation: the first row is filled and copied to
  // the others in parallel. With one sample per pixel the colours are the
  // picture's own.
  float* depth = nullptr;
  uint8_t* rgb = nullptr;
  SampleMemory depthMemory, rgbMemory;
};

// Cofactor matrix of the upper 3x3 of a column-major 4x4: transforms normals
// correctly under non-uniform scale (up to a factor that normalising removes).
void NormalMatrix(const double m[16], double out[9]) {
  const double a = m[0], b = m[4], c = m[8];
  const double d = m[1], e = m[5], f = m[9];
  const double g = m[2], h = m[6], i = m[10];
  // Rows of the cofactor matrix, applied as out * n.
  out[0] = e * i - f * h;
  out[1] = f * g - d * i;
  out[2] = d * h - e * g;
  out[3] = c * h - b * i;
  out[4] = a * i - c * g;
  out[5] = b * g - a * h;
  out[6] = b * f - c * e;
  out[7] = c * d - a * f;
  out[8] = a * e - b * d;
}

class Rasterizer {
 public:
  Rasterizer(const ZUNORenderCamera& camera, const ZUNORenderOptions& options, Target& target)
      : camera_(camera), target_(target), ss_(options.supersample) {
    const double* m = camera.cameraToWorld;
    for (int i = 0; i < 12; ++i) c2w_[i] = m[i];
    const double side = std::min(options.width, options.height) * static_cast<double>(ss_);
    if (camera.orthographic) {
      scale_ = camera.orthoScale * side;
    } else {
      const double pi = 3.14159265358979323846;
      scale_ = (side * 0.5) / std::tan(camera.fieldOfView * pi / 360.0);
    }
    halfW_ = target.width * 0.5;
    halfH_ = target.height * 0.5;
    double luma = 0;
    for (int i = 0; i < 3; ++i) {
      const float c = options.background[i];
      background_[i] = std::isfinite(c) ? std::clamp(c, 0.0f, 1.0f) : 0.0f;
      luma += background_[i] / 3.0;
    }
    contrastTone_ = luma < 0.5 ? 1.0 : 0.0;
  }

  void DrawMesh(const ZUNOScene& scene, const ZUNOSceneMesh& mesh, const double world[16],
                const ZUNORenderTexture* texture) {
    float base[3] = {0.8f, 0.8f, 0.8f};
    if (mesh.material >= 0 && static_cast<size_t>(mesh.material) < scene.materials.size()) {
      const ZUNOSceneMaterial& material = scene.materials[mesh.material];
      for (int i = 0; i < 3; ++i) base[i] = material.diffuse[i];
    }
    double normalMatrix[9];
    NormalMatrix(world, normalMatrix);
    const size_t positionCount = mesh.positions.size() / 3;
    const size_t normalCount = mesh.normals.size() / 3;
    const size_t colorCount = mesh.colors.size() / 4;
    const size_t corners = mesh.indices.size() / 3 * 3;
    const bool perCornerNormals = mesh.normalIndices.size() == mesh.indices.size();
    const bool perCornerColors = mesh.colorIndices.size() == mesh.indices.size();
    const size_t texCount = mesh.texCoords.size() / 2;
    if (texCount == 0) texture = nullptr;
    const bool perCornerTex = mesh.texCoordIndices.size() == mesh.indices.size();
    for (size_t t = 0; t < corners; t += 3) {
      double p[3][3];
      bool valid = true;
      for (int k = 0; k < 3 && valid; ++k) {
        const uint32_t index = mesh.indices[t + k];
        if (index >= positionCount) {
          valid = false;
          break;
        }
        Transform(world, &mesh.positions[static_cast<size_t>(index) * 3], p[k]);
      }
      if (!valid) continue;
      double faceNormal[3];
      {
        const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double v[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        faceNormal[0] = u[1] * v[2] - u[2] * v[1];
        faceNormal[1] = u[2] * v[0] - u[0] * v[2];
        faceNormal[2] = u[0] * v[1] - u[1] * v[0];
      }
      ScreenVertex s[3];
      for (int k = 0; k < 3; ++k) {
        double n[3] = {faceNormal[0], faceNormal[1], faceNormal[2]};
        if (normalCount > 0) {
          const uint32_t ni = perCornerNormals ? mesh.normalIndices[t + k] : mesh.indices[t + k];
          if (ni < normalCount) {
            const float* src = &mesh.normals[static_cast<size_t>(ni) * 3];
            for (int r = 0; r < 3; ++r)
              n[r] = normalMatrix[r * 3] * src[0] + normalMatrix[r * 3 + 1] * src[1] + normalMatrix[r * 3 + 2] * src[2];
          }
        }
        float colour[3] = {base[0], base[1], base[2]};
        if (colorCount > 0) {
          const uint32_t ci = perCornerColors ? mesh.colorIndices[t + k] : mesh.indices[t + k];
          if (ci < colorCount) {
            const float* src = &mesh.colors[static_cast<size_t>(ci) * 4];
            for (int r = 0; r < 3; ++r) colour[r] = src[r];
          }
        }
        if (!Project(p[k], n, colour, texture == nullptr, s[k])) {
          valid = false;
          break;
        }
        if (texture) {
          const uint32_t ti = perCornerTex ? mesh.texCoordIndices[t + k] : mesh.indices[t + k];
          if (ti < texCount) {
            s[k].tu = mesh.texCoords[size_t(ti) * 2] * s[k].iw;
            s[k].tv = mesh.texCoords[size_t(ti) * 2 + 1] * s[k].iw;
          }
        }
      }
      if (valid) DrawTriangle(s, texture);
    }
  }

 private:
  static void Transform(const double m[16], const float* v, double out[3]) {
    for (int r = 0; r < 3; ++r) out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r];
  }

  // Camera space, headlight shading, then sample coordinates.
  // `plain`: the colour is the surface's own (no texture multiplies it).
  bool Project(const double p[3], const double n[3], const float colour[3], bool plain, ScreenVertex& out) const {
    const double* m = c2w_;
    const double d[3] = {p[0] - m[9], p[1] - m[10], p[2] - m[11]};
    const double cx = d[0] * m[0] + d[1] * m[1] + d[2] * m[2];
    const double cy = d[0] * m[3] + d[1] * m[4] + d[2] * m[5];
    const double cz = d[0] * m[6] + d[1] * m[7] + d[2] * m[8];
    double scale = scale_;
    if (!camera_.orthographic) {
      if (!(cz > 1e-9)) return false;
      scale = scale_ / cz;
    }
    const double x = halfW_ - cx * scale;
    const double y = halfH_ - cy * scale;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(cz)) return false;
    // Light comes from the camera: the cosine between normal and view axis,
    // both sides lit alike.
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    double cosine = 1.0;
    if (len > 0 && std::isfinite(len)) cosine = std::fabs((n[0] * m[6] + n[1] * m[7] + n[2] * m[8]) / len);
    const double light = 0.25 + 0.75 * cosine;
    out.x = static_cast<float>(x);
    out.y = static_cast<float>(y);
    out.depth = static_cast<float>(camera_.orthographic ? cz : 1.0 / cz) * (camera_.orthographic ? 1.f : -1.f);
    double lit[3];
    Shade(colour, plain, cosine, light, lit);
    out.r = static_cast<float>(lit[0]);
    out.g = static_cast<float>(lit[1]);
    out.b = static_cast<float>(lit[2]);
    out.iw = camera_.orthographic ? 1.0f : static_cast<float>(1.0 / cz);
    out.tu = out.tv = 0;
    return true;
  }

  // The headlight's colour. A colour within kNearBackground of the
  // background in every channel would vanish into it (a black part on the
  // default black background): it is lifted a third of the way to the
  // opposite tone and given a rim light that grows where the surface turns
  // away from the camera, so the part and its outline stand out. Other
  // colours, and textured ones (whose texels decide), are lit as they are.
  void Shade(const float colour[3], bool plain, double cosine, double light, double out[3]) const {
    constexpr double kNearBackground = 0.2;
    constexpr double kLift = 0.35;
    constexpr double kRim = 0.6;
    bool near = plain;
    for (int i = 0; i < 3; ++i) near = near && std::fabs(colour[i] - background_[i]) < kNearBackground;
    const double turned = 1.0 - cosine;
    for (int i = 0; i < 3; ++i) {
      if (!near) {
        out[i] = std::min(1.0, colour[i] * light);
        continue;
      }
      const double lifted = (colour[i] + (contrastTone_ - colour[i]) * kLift) * light;
      out[i] = std::clamp(lifted + (contrastTone_ - lifted) * kRim * turned * turned, 0.0, 1.0);
    }
  }

  void DrawTriangle(ScreenVertex v[3], const ZUNORenderTexture* texture) {
    // Counter-clockwise in sample space (y down) for non-negative edge values.
    float area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
    if (area == 0 || !std::isfinite(area)) return;
    if (area < 0) {
      std::swap(v[1], v[2]);
      area = -area;
    }
    const float minX = std::min({v[0].x, v[1].x, v[2].x});
    const float maxX = std::max({v[0].x, v[1].x, v[2].x});
    const float minY = std::min({v[0].y, v[1].y, v[2].y});
    const float maxY = std::max({v[0].y, v[1].y, v[2].y});
    const int x0 = std::max(0, static_cast<int>(std::ceil(minX - 0.5f)));
    const int x1 = std::min(target_.width - 1, static_cast<int>(std::floor(maxX - 0.5f)));
    const int y0 = std::max(0, static_cast<int>(std::ceil(minY - 0.5f)));
    const int y1 = std::min(target_.height - 1, static_cast<int>(std::floor(maxY - 0.5f)));
    if (x0 > x1 || y0 > y1) return;
    const float inv = 1.0f / area;
    // Edge i is opposite vertex i; its value at a sample is that vertex's
    // weight times the area: w_i(px, py) = c_i - ax_i * px - ay_i * py.
    const float ax[3] = {v[2].y - v[1].y, v[0].y - v[2].y, v[1].y - v[0].y};
    const float ay[3] = {v[1].x - v[2].x, v[2].x - v[0].x, v[0].x - v[1].x};
    const int next[3] = {1, 2, 0};
    float c[3];
    for (int e = 0; e < 3; ++e) c[e] = ax[e] * v[next[e]].x + ay[e] * v[next[e]].y;
    for (int y = y0; y <= y1; ++y) {
      const float py = y + 0.5f;
      float rowValue[3];
      // The samples of this row inside all three edges lie in [first, last];
      // the bounds are widened by one so rounding never loses a sample, and
      // every sample is still tested below.
      float first = static_cast<float>(x0), last = static_cast<float>(x1);
      for (int e = 0; e < 3; ++e) {
        rowValue[e] = c[e] - ay[e] * py;
        if (ax[e] > 0) {
          last = std::min(last, (rowValue[e] / ax[e]) - 0.5f + 1.0f);
        } else if (ax[e] < 0) {
          first = std::max(first, (rowValue[e] / ax[e]) - 0.5f - 1.0f);
        } else if (rowValue[e] < 0) {
          first = 1.0f;
          last = 0.0f;
        }
      }
      if (!(first <= last)) continue;
      const int xs = std::max(x0, static_cast<int>(std::floor(first)));
      const int xe = std::min(x1, static_cast<int>(std::ceil(last)));
      float* depthRow = &target_.depth[static_cast<size_t>(y) * target_.width];
      uint8_t* rgbRow = &target_.rgb[static_cast<size_t>(y) * target_.width * 3];
      for (int x = xs; x <= xe; ++x) {
        const float px = x + 0.5f;
        const float w0 = rowValue[0] - ax[0] * px;
        const float w1 = rowValue[1] - ax[1] * px;
        const float w2 = rowValue[2] - ax[2] * px;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        const float b0 = w0 * inv, b1 = w1 * inv, b2 = w2 * inv;
        const float depth = b0 * v[0].depth + b1 * v[1].depth + b2 * v[2].depth;
        if (!(depth < depthRow[x])) continue;
        float texel[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        if (texture) {
          // The texel multiplies the lit colour, as U3D's texture layers do.
          const float iw = b0 * v[0].iw + b1 * v[1].iw + b2 * v[2].iw;
          texture->Sample((b0 * v[0].tu + b1 * v[1].tu + b2 * v[2].tu) / iw,
                          (b0 * v[0].tv + b1 * v[1].tv + b2 * v[2].tv) / iw, texel);
          // A picture has no blending: texels mostly transparent are cut out
          // (leaves, fences), the rest drawn opaque.
          if (texel[3] < 0.5f) continue;
        }
        depthRow[x] = depth;
        uint8_t* out = rgbRow + static_cast<size_t>(x) * 3;
        out[0] = ToByte((b0 * v[0].r + b1 * v[1].r + b2 * v[2].r) * texel[0]);
        out[1] = ToByte((b0 * v[0].g + b1 * v[1].g + b2 * v[2].g) * texel[1]);
        out[2] = ToByte((b0 * v[0].b + b1 * v[1].b + b2 * v[2].b) * texel[2]);
      }
    }
  }

  static uint8_t ToByte(float value) {
    if (!(value > 0)) return 0;
    if (value >= 1) return 255;
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
  }

  const ZUNORenderCamera& camera_;
  Target& target_;
  int ss_;
  double c2w_[12];
  double scale_ = 1;
  double halfW_ = 0, halfH_ = 0;
  float background_[3] = {1.0f, 1.0f, 1.0f};
  double contrastTone_ = 0;  // 1 (white) on a dark background, 0 on a light one
};

// Below this many samples the rows are cleared and averaged on the calling
// thread: starting threads costs more than the memory they would share out
// (a poster of 1584 x 1224 samples takes a few milliseconds alone).
constexpr uint64_t kThreadedSamples = 8ull * 1024 * 1024;

// Runs body(first, last) over [0, count) split into contiguous ranges, one per
// thread (all on this thread unless `threaded`). Each range is written by one
// thread only, so the result does not depend on the number of threads.
template <typename Body>
void ParallelRows(int count, bool threaded, const Body& body) {
  if (!threaded) {
    body(0, count);
    return;
  }
  unsigned threads = std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;
  threads = std::min<unsigned>(threads, 16);
  if (count < 64 || threads == 1) {
    body(0, count);
    return;
  }
  std::vector<std::thread> pool;
  const int step = (count + static_cast<int>(threads) - 1) / static_cast<int>(threads);
  try {
    for (int first = step; first < count; first += step)
      pool.emplace_back([&body, first, step, count] { body(first, std::min(count, first + step)); });
  } catch (const std::exception&) {
    // No thread could be started: the rest is done here.
    for (std::thread& t : pool) t.join();
    const int done = static_cast<int>(pool.size() + 1) * step;
    body(0, step);
    if (done < count) body(done, count);
    return;
  }
  body(0, std::min(count, step));
  for (std::thread& t : pool) t.join();
}

}  // namespace

bool ZUNORenderScene(const ZUNOScene& scene, const ZUNORenderCamera& camera, const ZUNORenderOptions& options,
                     ZUNOImage& out, std::string& error) {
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
  Target target;
  ZUNOImage image;
  try {
    target.width = options.width * ss;
    target.height = options.height * ss;
    target.depth = static_cast<float*>(target.depthMemory.Allocate(samples * sizeof(float)));
    image.width = options.width;
    image.height = options.height;
    image.rgb.resize(static_cast<size_t>(options.width) * options.height * 3);
    target.rgb = ss == 1 ? image.rgb.data() : static_cast<uint8_t*>(target.rgbMemory.Allocate(samples * 3));
  } catch (const std::bad_alloc&) {
    error = "out of memory while drawing the picture";
    return false;
  }
  uint8_t background[3];
  for (int i = 0; i < 3; ++i) {
    const float c = std::isfinite(options.background[i]) ? std::clamp(options.background[i], 0.0f, 1.0f) : 0.0f;
    background[i] = static_cast<uint8_t>(c * 255.0f + 0.5f);
  }
  // The first sample row is filled by hand, every other row copied from it.
  const size_t rowSamples = static_cast<size_t>(target.width);
  for (size_t i = 0; i < rowSamples; ++i) {
    std::memcpy(&target.rgb[i * 3], background, 3);
    target.depth[i] = INFINITY;
  }
  const bool threaded = samples >= kThreadedSamples;
  ParallelRows(target.height, threaded, [&](int first, int last) {
    for (int y = std::max(first, 1); y < last; ++y) {
      std::memcpy(&target.rgb[y * rowSamples * 3], &target.rgb[0], rowSamples * 3);
      std::memcpy(&target.depth[y * rowSamples], &target.depth[0], rowSamples * sizeof(float));
    }
  });

  Rasterizer rasterizer(camera, options, target);
  std::vector<std::shared_ptr<const ZUNORenderTexture>> textures;
  try {
    textures = ZUNORenderTexturesOf(scene);
  } catch (const std::bad_alloc&) {
    textures.clear();  // drawn untextured
  }
  auto textureOf = [&](const ZUNOSceneMesh& mesh) -> const ZUNORenderTexture* {
    return mesh.material >= 0 && size_t(mesh.material) < textures.size() ? textures[size_t(mesh.material)].get()
                                                                         : nullptr;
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
        if (m < scene.meshes.size()) rasterizer.DrawMesh(scene, scene.meshes[m], world, textureOf(scene.meshes[m]));
    }
  } else {
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const ZUNOSceneMesh& mesh : scene.meshes) rasterizer.DrawMesh(scene, mesh, identity, textureOf(mesh));
  }

  // Each pixel is the rounded mean of its samples.
  const int count = ss * ss;
  if (count == 1) {
    out = std::move(image);
    return true;
  }
  ParallelRows(options.height, threaded, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      for (int x = 0; x < options.width; ++x) {
        unsigned sum[3] = {0, 0, 0};
        for (int sy = 0; sy < ss; ++sy) {
          const uint8_t* row = &target.rgb[(static_cast<size_t>(y * ss + sy) * target.width + x * ss) * 3];
          for (int sx = 0; sx < ss; ++sx)
            for (int c = 0; c < 3; ++c) sum[c] += row[sx * 3 + c];
        }
        uint8_t* dst = &image.rgb[(static_cast<size_t>(y) * options.width + x) * 3];
        for (int c = 0; c < 3; ++c) dst[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
      }
    }
  });
  out = std::move(image);
  return true;
}
