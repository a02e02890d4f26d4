#include "U3DProgressiveEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "U3DBitWriter.h"
#include "U3DBlockSymbols.h"
#include "U3DBlockWorkers.h"
#include "U3DProgressiveArithmetic.h"
#include "U3DProgressiveCollapse.h"
#include "U3DProgressiveContexts.h"
#include "U3DProgressiveFinalNormals.h"
#include "U3DProgressiveMeshLayout.h"
#include "U3DProgressiveNormals.h"
#include "U3DProgressiveState.h"
#include "U3DProgressiveWalk.h"
#include "U3DSideTask.h"
#include "ZUNOUsableProcessors.h"
#include "ZUNOSceneSmoothNormals.h"

namespace u3d {
namespace {

using namespace progressive;

constexpr uint32_t kNone = 0xFFFFFFFFu;

// Below this many updates no thread is started. At most kMostThreads walk
// or code, this one included, and at most kMostWalkers walk.
constexpr uint32_t kThreadedUpdates = 3 * 4096;
constexpr unsigned kMostThreads = 8;
constexpr unsigned kMostWalkers = 3;

// Steps of the attributes, tied to the position bits so that one setting
// says how precise the whole mesh is (normals: 2^-6, about 0.9 degrees, at
// 12 bits; 2^-10 at 20).
float NormalStep(uint32_t bits) { return std::ldexp(1.0f, -static_cast<int>(std::min(14u, bits / 2))); }
float ColorStep(uint32_t bits) { return std::ldexp(1.0f, -static_cast<int>(bits <= 12 ? 10 : 14)); }
float TexCoordStep(uint32_t bits) { return std::ldexp(1.0f, -static_cast<int>(std::min(20u, bits))); }

class MeshEncoder {
 public:
  MeshEncoder(const U3DMeshDeclaration& in, const U3DMeshUnderConstruction& src,
              const U3DProgressiveEncodeOptions& options, U3DProgressiveEncoding* out,
              std::string& error)
      : in_(in), src_(src), options_(options), out_(out), error_(error), layout_(in) {}

  bool Run();

 private:
  void Weld();
  void KeepFacesWhole();
  bool Validate();
  bool ChooseSteps();
  void FindFacetCorners();
  // Fills the walk's inputs that follow from the plan.
  // False when memory ran out.
  bool Prepare(uint32_t positions);
  // Fills sourceCorner and cornerNormal from the plan, for every face at
  // once: the walk then reads them in order.
  void PlaceCorners(uint32_t positions);
  
  // How many walkers take the updates and how many threads code blocks.
  void ChooseThreads(uint32_t positions, unsigned* walkers, unsigned* coders) const;
  // Walks every update, block by block, and codes the blocks.
  bool CodeUpdates(uint32_t positions);
  // The first block of each of `walkers` walkers, and the block count.
  std::vector<size_t> WalkerRanges(uint32_t positions, unsigned walkers) const;
  // Walks blocks [first, last) with `walker`, handing each to `coders`.
  // Blocks waiting when no slot is free are coded by the walker's thread,
  // as coder number `helper`.
  void WalkBlocks(U3DUpdateWalker& walker, size_t first, size_t last, U3DBlockWorkers<U3DBlockJob>& coders,
                  unsigned helper);
  // Codes a block's recorded values into its bytes; runs on a coder.
  void CodeBlock(U3DBlockJob& job, unsigned coder);

  uint32_t SourceNormal(uint32_t keptFace, uint32_t corner) const {
    return src_.faceNormals[3 * static_cast<size_t>(inputs_.kept[keptFace]) + corner];
  }
  bool Fail(const std::string& what) {
    error_ = "progressive mesh '" + in_.name + "': " + what;
    return false;
  }

  const U3DMeshDeclaration& in_;
  const U3DMeshUnderConstruction& src_;
  const U3DProgressiveEncodeOptions& options_;
  U3DProgressiveEncoding* out_;
  std::string& error_;
  U3DMeshLayout layout_;

  std::vector<uint32_t> keptCorners_;  // kept faces' positions, welded
  // Positions with equal coordinates are written once: weldOf_ maps a
  // source position to its welded one, welded_ holds their coordinates and
  // weldSource_ the first source position of each.
  std::vector<uint32_t> weldOf_;
  std::vector<float> welded_;
  std::vector<uint32_t> weldSource_;
  U3DSplitPlan plan_;
  float positionStep_ = 1;
  double smoothingCosine_ = 1;
  U3DWalkInputs inputs_;

  uint32_t normalsWritten_ = 0;
  uint32_t attributeCounts_[kAttributeKinds] = {};
  U3DFinalNormalSettings normalSettings_;
  std::vector<std::unique_ptr<U3DFinalNormalWriter>> normalWriters_;  // one per coder
  // Per block, filled by its coder: the final normals written, and 1 when
  // the values kept within the coder's limits.
  std::vector<uint32_t> blockNormals_;
  std::vector<uint8_t> blockOk_;
};

bool MeshEncoder::Validate() {
  const uint32_t faces = src_.FaceCount();
  const uint32_t positions = src_.ResolutionNow();
  if (in_.shadings.empty()) return Fail("no shading description");
  if (src_.facePositions.size() != 3 * static_cast<size_t>(faces)) return Fail("face arrays disagree");
  if (layout_.HasNormals() && src_.faceNormals.size() != 3 * static_cast<size_t>(faces))
    return Fail("normal corners missing");
  const size_t layers = layout_.MaxLayers();
  if ((layout_.HasCorners(kDiffuse) && src_.faceDiffuse.size() != 3 * static_cast<size_t>(faces)) ||
      (layout_.HasCorners(kSpecular) && src_.faceSpecular.size() != 3 * static_cast<size_t>(faces)) ||
      (layers > 0 && src_.faceTexCoords.size() != 3 * layers * faces))
    return Fail("attribute corners missing");
  const uint32_t normals = static_cast<uint32_t>(src_.normals.size() / 3);
  for (uint32_t f = 0; f < faces; ++f) {
    for (int c = 0; c < 3; ++c) {
      if (src_.facePositions[3 * static_cast<size_t>(f) + c] >= positions) return Fail("position index out of range");
    }
  }
  Weld();
  KeepFacesWhole();
  for (uint32_t f = 0; f < faces; ++f) {
    const uint32_t* p = &src_.facePositions[3 * static_cast<size_t>(f)];
    if (src_.faceShading[f] >= in_.shadings.size()) return Fail("shading id out of range");
    for (int c = 0; c < 3; ++c) {
      if (p[c] >= positions) return Fail("position index out of range");
      if (layout_.HasNormals() && src_.faceNormals[3 * static_cast<size_t>(f) + c] >= normals)
        return Fail("normal index out of range");
      for (const AttributeSlot& slot : layout_.Slots(src_.faceShading[f])) {
        const uint32_t count = static_cast<uint32_t>(layout_.Values(src_, slot.kind).size() / 4);
        const size_t at = slot.kind == kTexture ? 3 * layers * f + 3 * slot.layer + c : 3 * static_cast<size_t>(f) + c;
        const std::vector<uint32_t>& corners = slot.kind == kDiffuse    ? src_.faceDiffuse
                                               : slot.kind == kSpecular ? src_.faceSpecular
                                                                        : src_.faceTexCoords;
        if (corners[at] >= count) return Fail("colour or texture coordinate index out of range");
      }
    }
    const uint32_t w[3] = {weldOf_[p[0]], weldOf_[p[1]], weldOf_[p[2]]};
    if (w[0] == w[1] || w[1] == w[2] || w[0] == w[2]) {
      ++out_->droppedFaces;
      continue;
    }
    inputs_.kept.push_back(f);
    keptCorners_.insert(keptCorners_.end(), w, w + 3);
  }
  return true;
}

// A face whose distinct corners sit at the same place would lose them to
// the welding (and be left out); such corners keep positions of their own.
void MeshEncoder::KeepFacesWhole() {
  const uint32_t faces = src_.FaceCount();
  for (uint32_t f = 0; f < faces; ++f) {
    const uint32_t* p = &src_.facePositions[3 * static_cast<size_t>(f)];
    for (int a = 0; a < 3; ++a) {
      const int b = (a + 1) % 3;
      if (p[a] == p[b] || weldOf_[p[a]] != weldOf_[p[b]]) continue;
      for (const uint32_t v : {p[a], p[b]}) {
        if (weldSource_[weldOf_[v]] == v) continue;  // the first at its place keeps it
        weldOf_[v] = static_cast<uint32_t>(weldSource_.size());
        weldSource_.push_back(v);
        welded_.insert(welded_.end(), &src_.positions[3 * static_cast<size_t>(v)],
                       &src_.positions[3 * static_cast<size_t>(v)] + 3);
      }
    }
  }
}

void MeshEncoder::Weld() {
  const uint32_t positions = src_.ResolutionNow();
  // Open addressing on the coordinates' bit patterns (-0 taken as 0).
  size_t size = 16;
  while (size < 2 * static_cast<size_t>(positions)) size *= 2;
  std::vector<uint32_t> table(size, kNone);
  weldOf_.resize(positions);
  welded_.clear();
  weldSource_.clear();
  welded_.reserve(src_.positions.size());
  auto key = [this](uint32_t v, uint32_t* k) {
    for (int c = 0; c < 3; ++c) {
      const float x = src_.positions[3 * static_cast<size_t>(v) + c];
      const float zeroed = x == 0.0f ? 0.0f : x;
      std::memcpy(&k[c], &zeroed, sizeof zeroed);
    }
  };
  for (uint32_t v = 0; v < positions; ++v) {
    uint32_t k[3];
    key(v, k);
    uint64_t h = (k[0] * 0x9E3779B97F4A7C15ull) ^ (k[1] * 0xC2B2AE3D27D4EB4Full) ^ (k[2] * 0x165667B19E3779F9ull);
    h ^= h >> 29;
    size_t slot = static_cast<size_t>(h) & (size - 1);
    while (true) {
      const uint32_t w = table[slot];
      if (w == kNone) {
        table[slot] = static_cast<uint32_t>(weldSource_.size());
        weldOf_[v] = table[slot];
        weldSource_.push_back(v);
        welded_.insert(welded_.end(), &src_.positions[3 * static_cast<size_t>(v)],
                       &src_.positions[3 * static_cast<size_t>(v)] + 3);
        break;
      }
      uint32_t other[3];
      key(weldSource_[w], other);
      if (other[0] == k[0] && other[1] == k[1] && other[2] == k[2]) {
        weldOf_[v] = w;
        break;
      }
      slot = (slot + 1) & (size - 1);
    }
  }
}

bool MeshEncoder::ChooseSteps() {
  const uint32_t bits = options_.positionBits;
  if (bits < 8 || bits > 24) return Fail("position bits must be between 8 and 24");
  const uint32_t positions = src_.ResolutionNow();
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  double largest = 0;
  for (uint32_t v = 0; v < positions; ++v) {
    for (int c = 0; c < 3; ++c) {
      const double x = src_.positions[3 * static_cast<size_t>(v) + c];
      if (!std::isfinite(x)) return Fail("position not a finite number");
      if (v == 0 || x < lo[c]) lo[c] = x;
      if (v == 0 || x > hi[c]) hi[c] = x;
      largest = std::max(largest, std::fabs(x));
    }
  }
  const double diagonal = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                    (hi[2] - lo[2]) * (hi[2] - lo[2]));
  // Half a step per coordinate keeps a position within step * sqrt(3) / 2 of
  // its source, below the diagonal / 2^bits asked for.
  double step = diagonal > 0 ? diagonal / std::ldexp(1.0, static_cast<int>(bits)) : 1.0;
  positionStep_ = static_cast<float>(step);
  if (!(positionStep_ > 0) || !std::isfinite(positionStep_)) return Fail("model too small or too large to quantise");
  // The first position is coded absolutely, in whole steps.
  if (largest / positionStep_ > 4.0e9) return Fail("model too far from the origin for its size at this many position bits (try fewer)");
  U3DMeshDeclaration& d = out_->declaration;
  d.inverseQuant[0] = positionStep_;
  d.inverseQuant[1] = NormalStep(bits);
  d.inverseQuant[2] = TexCoordStep(bits);
  d.inverseQuant[3] = ColorStep(bits);
  d.inverseQuant[4] = ColorStep(bits);
  const uint32_t quality = std::min(1000u, bits * 50);
  for (uint32_t& q : d.qualities) q = quality;
  return true;
}

void MeshEncoder::CodeBlock(U3DBlockJob& job, unsigned coder) {
  const U3DExtendedPrecisionScope precision;
  U3DProgressiveBlockData& block = out_->blocks[job.index];
  U3DFinalNormalWriter& normals = *normalWriters_[coder];
  U3DBitWriter w;
  w.WriteString(in_.name);
  w.WriteU32(0);
  w.WriteU32(block.start);
  w.WriteU32(block.end);
  uint32_t written = 0;
  job.symbols.Replay(w, [&](uint32_t kind, uint32_t value, U3DBitWriter& writer) {
    if (kind == U3DBlockJob::kPlaceholderNormals) {
      U3DFinalNormalWriter::WritePlaceholder(value, writer);
      return;
    }
    const U3DBlockJob::FinalNormals& f = job.finals[value];
    written += normals.Write(f.position, job.faces.data() + f.firstFace, f.faceCount, writer);
  });
  blockOk_[job.index] = w.Ok() ? 1 : 0;
  block.data = w.Finish();
  blockNormals_[job.index] = written;
}

bool MeshEncoder::Run() {
  out_->declaration = in_;
  out_->blocks.clear();
  out_->droppedFaces = 0;
  if (!Validate() || !ChooseSteps()) return false;
  const uint32_t positions = static_cast<uint32_t>(weldSource_.size());
  {
    unsigned walkers = 0, coders = 0;
    ChooseThreads(positions, &walkers, &coders);
    U3DPlanSplits(welded_, positions, keptCorners_, &plan_, coders > 0);
  }
  if (layout_.HasNormals() && options_.facetSmoothingDegrees > 0) FindFacetCorners();
  if (!Prepare(positions)) return Fail("out of memory while preparing the updates");
  if (!CodeUpdates(positions)) return false;

  U3DMeshDeclaration& d = out_->declaration;
  d.faceCount = static_cast<uint32_t>(inputs_.kept.size());
  d.positionCount = positions;
  d.normalCount = normalsWritten_;
  d.diffuseCount = attributeCounts_[kDiffuse];
  d.specularCount = attributeCounts_[kSpecular];
  d.texCoordCount = attributeCounts_[kTexture];
  d.minimumResolution = 0;
  d.finalMaximumResolution = positions;
  double worst = 0;
  for (uint32_t v = 0; v < src_.ResolutionNow(); ++v) {
    const size_t a = 3 * static_cast<size_t>(v), b = 3 * static_cast<size_t>(plan_.rank[weldOf_[v]]);
    double e = 0;
    for (int c = 0; c < 3; ++c) {
      const double diff = static_cast<double>(src_.positions[a + c]) - inputs_.decoded[b + c];
      e += diff * diff;
    }
    worst = std::max(worst, e);
  }
  out_->largestPositionError = std::sqrt(worst);
  out_->sourcePosition.resize(positions);
  for (uint32_t i = 0; i < positions; ++i) out_->sourcePosition[i] = weldSource_[plan_.order[i]];
  return true;
}

bool MeshEncoder::Prepare(uint32_t positions) {
  inputs_.source = &src_;
  inputs_.layout = &layout_;
  inputs_.plan = &plan_;
  inputs_.steps = out_->declaration.inverseQuant;
  // The faces' corners are placed beside the rest, on a thread of their own
  // when the mesh is large enough for threads.
  bool cornersPlaced = false;
  auto placeCorners = [this, positions, &cornersPlaced] {
    try {
      PlaceCorners(positions);
      cornersPlaced = true;
    } catch (...) {  // out of memory: reported below
    }
  };
  unsigned walkers = 0, coders = 0;
  ChooseThreads(positions, &walkers, &coders);
  U3DSideTask corners(coders > 0, placeCorners);
  inputs_.placed.resize(3 * static_cast<size_t>(positions));
  for (uint32_t i = 0; i < positions; ++i) {
    for (int c = 0; c < 3; ++c)
      inputs_.placed[3 * static_cast<size_t>(i) + c] = welded_[3 * static_cast<size_t>(plan_.order[i]) + c];
  }
  U3DRebuildPlacedPositions(&inputs_);
  inputs_.newFaceShading.resize(plan_.newFaces.size());
  for (size_t e = 0; e < plan_.newFaces.size(); ++e)
    inputs_.newFaceShading[e] = src_.faceShading[inputs_.kept[plan_.newFaces[e]]];
  // Faces are created in the plan's order, one after the other.
  {
    std::vector<uint32_t> faceNumber(inputs_.kept.size(), kNone);  // kept face -> created face number
    for (size_t e = 0; e < plan_.newFaces.size(); ++e) faceNumber[plan_.newFaces[e]] = static_cast<uint32_t>(e);
    inputs_.movedFaces.resize(plan_.moved.size());
    for (size_t e = 0; e < plan_.moved.size(); ++e) inputs_.movedFaces[e] = faceNumber[plan_.moved[e]];
  }
  corners.Finish();
  if (!cornersPlaced) return false;
  if (!layout_.HasNormals()) return true;
  std::vector<uint32_t>& start = inputs_.finalStart;
  start.assign(static_cast<size_t>(positions) + 1, 0);
  for (uint32_t q = 0; q < positions; ++q) {
    if (plan_.lastRecode[q] != U3DSplitPlan::kNever) ++start[plan_.lastRecode[q] + 1];
  }
  for (uint32_t u = 0; u < positions; ++u) start[u + 1] += start[u];
  inputs_.finals.resize(start[positions]);
  std::vector<uint32_t> fill(start.begin(), start.end() - 1);
  for (uint32_t q = 0; q < positions; ++q) {
    if (plan_.lastRecode[q] != U3DSplitPlan::kNever) inputs_.finals[fill[plan_.lastRecode[q]]++] = q;
  }
  return true;
}

void MeshEncoder::ChooseThreads(uint32_t positions, unsigned* walkers, unsigned* coders) const {
  *walkers = 1;
  *coders = 0;
  // A small mesh is coded at once: starting threads would cost more.
  const unsigned cores = options_.threads > 0 ? options_.threads : ZUNOUsableProcessors();
  const unsigned limit = std::min(cores, kMostThreads);
  if (positions < kThreadedUpdates || limit < 2) return;
  // Colours and texture coordinates get their numbers as the walk meets
  // them, so one walker must take every update then.
  const bool attributes = layout_.HasCorners(kDiffuse) || layout_.HasCorners(kSpecular) || layout_.HasCorners(kTexture);
  if (!attributes) *walkers = std::max(1u, std::min(kMostWalkers, limit / 2));
  *coders = limit - *walkers;
}

void MeshEncoder::WalkBlocks(U3DUpdateWalker& walker, size_t first, size_t last,
                             U3DBlockWorkers<U3DBlockJob>& coders, unsigned helper) {
  for (size_t b = first; b < last; ++b) {
    const size_t slot = coders.Acquire(helper);
    walker.BeginBlock(coders.At(slot), static_cast<uint32_t>(b));
    bool ok = true;
    for (uint32_t cur = out_->blocks[b].start; ok && cur < out_->blocks[b].end; ++cur) ok = walker.Update(cur);
    coders.Submit(slot);
    if (!ok) return;
  }
}

std::vector<size_t> MeshEncoder::WalkerRanges(uint32_t positions, unsigned walkers) const {
  // An update costs more the larger the mesh it meets (its faces spread over
  // more memory), and a walker starting at update s first rebuilds the mesh
  // the s updates before leave: as measured on large meshes, about
  // 1 + 0.4 x per update at x = u / positions, and 0.12 per position to rebuild
  // (in walks of one update). The ranges are chosen for equal shares.
  const std::vector<U3DProgressiveBlockData>& b = out_->blocks;
  const size_t blocks = b.size();
  std::vector<size_t> first(walkers + 1, blocks);
  first[0] = 0;
  if (walkers < 2 || blocks == 0) return first;
  auto walked = [positions](uint32_t u) {
    const double x = static_cast<double>(u) / positions;
    return x + 0.2 * x * x;
  };
  auto cost = [&](size_t from, size_t to) {
    return 0.12 * b[from].start / positions + walked(b[to - 1].end) - walked(b[from].start);
  };
  // The smallest share that lets `walkers` ranges cover every block.
  double low = 0, high = cost(0, blocks);
  for (int step = 0; step < 40; ++step) {
    const double share = (low + high) / 2;
    size_t next = 0;
    for (unsigned w = 0; w < walkers && next < blocks; ++w) {
      size_t end = next + 1;
      while (end < blocks && cost(next, end + 1) <= share) ++end;
      next = end;
    }
    (next >= blocks ? high : low) = share;
  }
  size_t next = 0;
  for (unsigned w = 0; w < walkers; ++w) {
    first[w] = next;
    if (next < blocks) {
      size_t end = next + 1;
      while (end < blocks && cost(next, end + 1) <= high) ++end;
      next = w + 1 == walkers ? blocks : end;
    }
  }
  first[walkers] = blocks;
  return first;
}

bool MeshEncoder::CodeUpdates(uint32_t positions) {
  const uint64_t perBlock = std::max(1u, options_.updatesPerBlock);
  const size_t blocks = static_cast<size_t>((positions + perBlock - 1) / perBlock);
  out_->blocks.resize(blocks);
  for (size_t b = 0; b < blocks; ++b) {
    out_->blocks[b].start = static_cast<uint32_t>(b * perBlock);
    out_->blocks[b].end = static_cast<uint32_t>(std::min<uint64_t>(positions, (b + 1) * perBlock));
  }
  blockNormals_.assign(blocks, 0);
  blockOk_.assign(blocks, 1);
  unsigned walkerCount = 1, coderCount = 0;
  ChooseThreads(positions, &walkerCount, &coderCount);
  walkerCount = static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(walkerCount, blocks)));
  normalSettings_.positions = inputs_.decoded.data();
  normalSettings_.sourceNormals = src_.normals.data();
  normalSettings_.positionStep = positionStep_;
  normalSettings_.normalStep = out_->declaration.inverseQuant[1];
  normalSettings_.smoothing = !inputs_.facetCorners.empty();
  normalSettings_.smoothingCosine = smoothingCosine_;
  // One for each coder thread and one for each walker that codes while it waits.
  for (unsigned t = 0; t < coderCount + walkerCount; ++t)
    normalWriters_.push_back(std::make_unique<U3DFinalNormalWriter>(normalSettings_));
  // Two blocks per walker beyond the coders' let the walks go on while they code.
  U3DBlockWorkers<U3DBlockJob> coders(coderCount, coderCount + 2 * walkerCount,
                                      [this](U3DBlockJob& job, unsigned coder) { CodeBlock(job, coder); });
  // Without coder threads blocks are coded as they are submitted, by one walker.
  if (coders.Threads() == 0) walkerCount = 1;
  // Walker w takes blocks [first[w], first[w + 1]); the first walks on this thread.
  const std::vector<size_t> first = WalkerRanges(positions, walkerCount);
  std::vector<std::unique_ptr<U3DUpdateWalker>> walkers;
  std::vector<uint8_t> thrown(walkerCount, 0);
  for (unsigned w = 0; w < walkerCount; ++w) walkers.push_back(std::make_unique<U3DUpdateWalker>(inputs_));
  auto walk = [&](unsigned w) {
    if (first[w] == first[w + 1]) return;
    try {
      const U3DExtendedPrecisionScope precision;
      const uint32_t start = out_->blocks[first[w]].start, end = out_->blocks[first[w + 1] - 1].end;
      walkers[w]->Resume(start, end);
      WalkBlocks(*walkers[w], first[w], first[w + 1], coders, coders.Threads() + w);
      // Its mesh goes as soon as it is done with; what it found stays.
      walkers[w]->Release();
    } catch (...) {
      thrown[w] = 1;
    }
  };
  std::vector<std::thread> threads;
  unsigned started = 1;
  for (; started < walkerCount; ++started) {
    try {
      threads.emplace_back(walk, started);
    } catch (const std::system_error&) {
      break;  // the rest walk on this thread
    }
  }
  walk(0);
  for (unsigned w = started; w < walkerCount; ++w) walk(w);
  for (std::thread& t : threads) t.join();
  coders.Finish();
  for (unsigned w = 0; w < walkerCount; ++w) {
    if (thrown[w] || coders.Failed()) return Fail("out of memory while coding the blocks");
    if (!walkers[w]->Failure().empty()) return Fail(walkers[w]->Failure());
    normalsWritten_ += walkers[w]->PlaceholderNormals();
  }
  for (size_t b = 0; b < blocks; ++b) {
    if (!blockOk_[b]) return Fail("a value broke the coder's limits");
    normalsWritten_ += blockNormals_[b];
  }
  for (uint32_t k = 0; k < kAttributeKinds; ++k)
    attributeCounts_[k] = walkers.empty() ? 0 : walkers[0]->AttributeCount(static_cast<AttributeKind>(k));
  return true;
}

void MeshEncoder::PlaceCorners(uint32_t positions) {
  // A face is written split, new, third on the left of the split and new,
  // split, third on its right; its kept face's corners in that order.
  inputs_.sourceCorner.resize(plan_.newFaceCorners.size());
  for (uint32_t cur = 0; cur < positions; ++cur) {
    const uint32_t split = cur <= 1 ? 0 : plan_.split[cur];
    for (uint32_t e = plan_.newFaceStart[cur]; e < plan_.newFaceStart[cur + 1]; ++e) {
      const uint32_t* r = &plan_.newFaceCorners[3 * static_cast<size_t>(e)];
      const uint32_t a = U3DSplitCorner(r, split);
      const bool leftFace = r[(a + 1) % 3] == cur;
      const uint32_t b = leftFace ? (a + 1) % 3 : (a + 2) % 3;  // the new corner
      uint8_t* source = &inputs_.sourceCorner[3 * static_cast<size_t>(e)];
      source[0] = static_cast<uint8_t>(leftFace ? a : b);
      source[1] = static_cast<uint8_t>(leftFace ? b : a);
      source[2] = static_cast<uint8_t>(3 - a - b);
    }
  }
  if (!layout_.HasNormals()) return;
  inputs_.cornerNormal.resize(inputs_.sourceCorner.size());
  for (size_t i = 0; i < inputs_.cornerNormal.size(); ++i) inputs_.cornerNormal[i] = SourceNormal(plan_.newFaces[i / 3], inputs_.sourceCorner[i]);
}

void MeshEncoder::FindFacetCorners() {
  constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;
  smoothingCosine_ = std::cos(std::min(90.0, options_.facetSmoothingDegrees) * kRadiansPerDegree);
  inputs_.facetCorners.assign(inputs_.kept.size(), 0);
  for (size_t k = 0; k < inputs_.kept.size(); ++k) {
    const size_t f = inputs_.kept[k];
    const float* p[3];
    for (int c = 0; c < 3; ++c) p[c] = &src_.positions[3 * static_cast<size_t>(src_.facePositions[3 * f + c])];
    for (int c = 0; c < 3; ++c) {
      if (ZUNOIsFacetNormal(p[0], p[1], p[2], &src_.normals[3 * static_cast<size_t>(src_.faceNormals[3 * f + c])]))
        inputs_.facetCorners[k] = static_cast<uint8_t>(inputs_.facetCorners[k] | (1 << c));
    }
  }
}

}  // namespace

bool U3DEncodeProgressiveMesh(const U3DMeshDeclaration& declaration,
                              const U3DMeshUnderConstruction& mesh,
                              const U3DProgressiveEncodeOptions& options,
                              U3DProgressiveEncoding* out, std::string& error) {
  const U3DExtendedPrecisionScope precision;
  MeshEncoder encoder(declaration, mesh, options, out, error);
  return encoder.Run();
}

}  // namespace u3d
