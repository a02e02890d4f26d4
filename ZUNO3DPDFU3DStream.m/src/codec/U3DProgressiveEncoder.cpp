#include "U3DProgressiveEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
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
#include "ZUNOSceneSmoothNormals.h"

namespace u3d {
namespace {

using namespace progressive;

constexpr uint32_t kNone = 0xFFFFFFFFu;

// Below this many updates no thread is started; at most this many code.
constexpr uint32_t kThreadedUpdates = 3 * 4096;
constexpr unsigned kMostWorkers = 4;

// Steps of the attributes, tied to the position bits so that one setting
// says how precise the whole mesh is (normals: 2^-6, about 0.9 degrees, at
// 12 bits; 2^-10 at 20).
float NormalStep(uint32_t bits) { return std::ldexp(1.0f, -static_cast<int>(std::min(14u, bits / 2))); }
float ColorStep(uint32_t bits) { return std::ldexp(1.0f, -static_cast<int>(bits <= 12 ? 10 : 14)); }
float TexCoordStep(uint32_t bits) { return std::ldexp(1.0f, -static_cast<int>(std::min(20u, bits))); }

uint32_t Magnitude(double difference, float step) {
  const double q = std::floor(0.5 + std::fabs(difference) / step);
  if (!(q >= 0)) return 0;  // not a number
  return q >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(q);
}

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
  struct BlockJob;
  void BeginBlock(BlockJob& job, uint32_t index, uint32_t start, uint32_t end);
  // Codes a block's recorded values into its bytes; runs on a worker.
  void CodeBlock(BlockJob& job, unsigned worker);
  // Threads that code finished blocks while the walk goes on.
  unsigned WorkerThreads(uint32_t positions) const;
  // Walks every update in order, block by block, and codes the blocks.
  bool CodeUpdates(uint32_t positions);
  bool Update(uint32_t cur);
  void WriteSplit(uint32_t cur, uint32_t split);
  bool WriteNewAttributes(uint32_t cur, uint32_t split);
  void WriteNewFaces(uint32_t cur, uint32_t split);
  void WriteStayMove(uint32_t cur, uint32_t split);
  void WriteMovedAttributes(uint32_t cur, uint32_t split);
  void WriteNewFaceAttributes(uint32_t split);
  void WriteCornerValue(AttributeKind kind, uint32_t layer, uint32_t p, uint32_t value);
  void Bookkeeping(uint32_t cur, uint32_t split);
  void WritePosition(uint32_t cur, uint32_t split);
  // Records the normals `cur` re-codes: placeholders for positions later
  // updates re-code again, and for the rest what the block's coder needs to
  // work out their final normals.
  void WriteNormals(uint32_t cur);
  void FindFacetCorners();
  // Fills sourceCorner_ and cornerNormal_ from the plan, for every face at
  // once: the walk then reads them in order.
  void PlaceCorners(uint32_t positions);
  // The corner of a face to be created (corners `r`, in update numbers)
  // that is the split position.
  static uint32_t SplitCorner(const uint32_t* r, uint32_t split) { return r[0] == split ? 0 : r[1] == split ? 1 : 2; }

  // Source data of kept face `face` (a number into kept_).
  uint32_t SourceAttribute(AttributeKind kind, uint32_t layer, uint32_t keptFace, uint32_t corner) const;
  uint32_t SourceNormal(uint32_t keptFace, uint32_t corner) const {
    return src_.faceNormals[3 * static_cast<size_t>(kept_[keptFace]) + corner];
  }
  void AttributeSet(AttributeKind kind, uint32_t layer, uint32_t p, U3DOrderedSet* out);
  uint32_t CornerAt(uint32_t face, uint32_t p) const {
    const uint32_t* c = &dec_.facePositions[3 * static_cast<size_t>(face)];
    return c[0] == p ? 0 : c[1] == p ? 1 : 2;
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

  std::vector<uint32_t> kept_;         // source face of each kept face
  std::vector<uint32_t> keptCorners_;  // their positions, welded
  // Positions with equal coordinates are written once: weldOf_ maps a
  // source position to its welded one, welded_ holds their coordinates and
  // weldSource_ the first source position of each.
  std::vector<uint32_t> weldOf_;
  std::vector<float> welded_;
  // welded_ in the order the updates place them (x y z per update): read
  // one after the other rather than all over the source's order.
  std::vector<float> placed_;
  // The shading of each entry of plan_.newFaces, gathered likewise.
  std::vector<uint32_t> newFaceShading_;
  std::vector<uint32_t> weldSource_;
  U3DSplitPlan plan_;
  float positionStep_ = 1;

  // The mesh as a decoder sees it, in update and creation numbers.
  U3DMeshUnderConstruction dec_;
  U3DProgressiveState state_;
  std::vector<uint32_t> faceNumber_;   // kept face -> created face number
  // Created face numbers are those of plan_.newFaces: the kept face of
  // created face f is plan_.newFaces[f].
  std::vector<uint8_t> sourceCorner_;  // created face corner -> its kept face's corner
  std::vector<uint32_t> cornerNormal_; // created face corner -> its source normal
  // Per update, the positions it re-codes for the last time:
  // finals_[finalStart_[u] .. finalStart_[u + 1]).
  std::vector<uint32_t> finalStart_, finals_;
  std::vector<uint32_t> movedFaces_;   // plan_.moved in created face numbers
  std::vector<uint32_t> finalIndex_[kAttributeKinds];  // source attribute -> written index
  // Per kept face, bit c: corner c's source normal is the face's own.
  std::vector<uint8_t> facetCorners_;
  double smoothingCosine_ = 1;
  uint32_t normalsWritten_ = 0;

  // One block's values as the walk chose them, waiting for its coder.
  struct FinalNormals {
    uint32_t position, firstFace, faceCount;  // faces in BlockJob::faces
  };
  struct BlockJob {
    uint32_t index = 0;  // into out_->blocks
    U3DBlockSymbols symbols;
    std::vector<FinalNormals> finals;       // named by the marks in symbols
    std::vector<U3DFinalNormalFace> faces;  // the finals' faces, one after the other
  };
  static constexpr uint32_t kPlaceholderMark = 1;  // value: the faces at the position
  static constexpr uint32_t kFinalMark = 2;        // value: an entry of finals
  U3DBlockSymbols* w_ = nullptr;
  BlockJob* job_ = nullptr;
  U3DFinalNormalSettings normalSettings_;
  std::vector<std::unique_ptr<U3DFinalNormalWriter>> normalWriters_;  // one per worker
  std::vector<uint32_t> blockNormals_;  // per block: the final normals its coder wrote
  std::vector<uint8_t> blockOk_;        // per block: 1 when its coder kept within its limits
  uint32_t previous_[kAttributeKinds][3] = {};
  uint32_t oldCount_[kAttributeKinds] = {};
  uint32_t newCount_[kAttributeKinds] = {};
  uint32_t firstNew_ = 0;
  uint32_t newFaces_ = 0;

  U3DOrderedSet around_, corners_, left_, right_, moved_, recoded_, scratchSet_;
  U3DStayMoveSides sides_;
  std::vector<uint32_t> scratch_;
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
    kept_.push_back(f);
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

void MeshEncoder::BeginBlock(BlockJob& job, uint32_t index, uint32_t start, uint32_t end) {
  out_->blocks[index].start = start;
  out_->blocks[index].end = end;
  job.index = index;
  job.symbols.Clear();
  job.finals.clear();
  job.faces.clear();
  job_ = &job;
  w_ = &job.symbols;
  for (auto& triple : previous_) triple[0] = triple[1] = triple[2] = 0;
}

void MeshEncoder::CodeBlock(BlockJob& job, unsigned worker) {
  const U3DExtendedPrecisionScope precision;
  U3DProgressiveBlockData& block = out_->blocks[job.index];
  U3DFinalNormalWriter& normals = *normalWriters_[worker];
  U3DBitWriter w;
  w.WriteString(in_.name);
  w.WriteU32(0);
  w.WriteU32(block.start);
  w.WriteU32(block.end);
  uint32_t written = 0;
  job.symbols.Replay(w, [&](uint32_t kind, uint32_t value, U3DBitWriter& writer) {
    if (kind == kPlaceholderMark) {
      U3DFinalNormalWriter::WritePlaceholder(value, writer);
      return;
    }
    const FinalNormals& f = job.finals[value];
    written += normals.Write(f.position, job.faces.data() + f.firstFace, f.faceCount, writer);
  });
  blockOk_[job.index] = w.Ok() ? 1 : 0;
  block.data = w.Finish();
  blockNormals_[job.index] = written;
}

uint32_t MeshEncoder::SourceAttribute(AttributeKind kind, uint32_t layer, uint32_t keptFace,
                                      uint32_t corner) const {
  const size_t f = kept_[keptFace];
  switch (kind) {
    case kDiffuse: return src_.faceDiffuse[3 * f + corner];
    case kSpecular: return src_.faceSpecular[3 * f + corner];
    default: return src_.faceTexCoords[3 * layout_.MaxLayers() * f + 3 * layer + corner];
  }
}

void MeshEncoder::AttributeSet(AttributeKind kind, uint32_t layer, uint32_t p, U3DOrderedSet* out) {
  out->Clear();
  for (uint32_t g : state_.adjacency[p]) {
    if (!layout_.Carries(dec_.faceShading[g], kind, layer)) continue;
    out->Insert(*layout_.Corner(dec_, kind, layer, g, CornerAt(g, p)));
  }
}

bool MeshEncoder::Run() {
  out_->declaration = in_;
  out_->blocks.clear();
  out_->droppedFaces = 0;
  if (!Validate() || !ChooseSteps()) return false;
  const uint32_t positions = static_cast<uint32_t>(weldSource_.size());
  U3DPlanSplits(welded_, positions, keptCorners_, &plan_);
  if (layout_.HasNormals() && options_.facetSmoothingDegrees > 0) FindFacetCorners();

  const size_t faces = kept_.size();
  placed_.resize(3 * static_cast<size_t>(positions));
  for (uint32_t i = 0; i < positions; ++i) {
    for (int c = 0; c < 3; ++c) placed_[3 * static_cast<size_t>(i) + c] = welded_[3 * static_cast<size_t>(plan_.order[i]) + c];
  }
  newFaceShading_.resize(plan_.newFaces.size());
  for (size_t e = 0; e < plan_.newFaces.size(); ++e) newFaceShading_[e] = src_.faceShading[kept_[plan_.newFaces[e]]];
  // Every kept face is created once: the decoder's face arrays get their size up front.
  dec_.faceShading.reserve(faces);
  dec_.facePositions.reserve(3 * faces);
  if (layout_.HasNormals()) dec_.faceNormals.reserve(3 * faces);
  if (layout_.HasCorners(kDiffuse)) dec_.faceDiffuse.reserve(3 * faces);
  if (layout_.HasCorners(kSpecular)) dec_.faceSpecular.reserve(3 * faces);
  if (layout_.MaxLayers() > 0) dec_.faceTexCoords.reserve(3 * static_cast<size_t>(layout_.MaxLayers()) * faces);
  // Faces are created in the plan's order, one after the other.
  faceNumber_.assign(faces, kNone);
  for (size_t e = 0; e < plan_.newFaces.size(); ++e) faceNumber_[plan_.newFaces[e]] = static_cast<uint32_t>(e);
  movedFaces_.resize(plan_.moved.size());
  for (size_t e = 0; e < plan_.moved.size(); ++e) movedFaces_[e] = faceNumber_[plan_.moved[e]];
  PlaceCorners(positions);
  if (layout_.HasNormals()) {
    finalStart_.assign(static_cast<size_t>(positions) + 1, 0);
    for (uint32_t q = 0; q < positions; ++q) {
      if (plan_.lastRecode[q] != U3DSplitPlan::kNever) ++finalStart_[plan_.lastRecode[q] + 1];
    }
    for (uint32_t u = 0; u < positions; ++u) finalStart_[u + 1] += finalStart_[u];
    finals_.resize(finalStart_[positions]);
    std::vector<uint32_t> fill(finalStart_.begin(), finalStart_.end() - 1);
    for (uint32_t q = 0; q < positions; ++q) {
      if (plan_.lastRecode[q] != U3DSplitPlan::kNever) finals_[fill[plan_.lastRecode[q]]++] = q;
    }
  }
  for (uint32_t k = 0; k < kAttributeKinds; ++k)
    finalIndex_[k].assign(layout_.Values(src_, static_cast<AttributeKind>(k)).size() / 4, kNone);
  dec_.positions.reserve(3 * static_cast<size_t>(positions));
  state_.adjacency.Reserve(positions);

  if (!CodeUpdates(positions)) return false;

  U3DMeshDeclaration& d = out_->declaration;
  d.faceCount = static_cast<uint32_t>(faces);
  d.positionCount = positions;
  d.normalCount = normalsWritten_;
  d.diffuseCount = layout_.Count(dec_, kDiffuse);
  d.specularCount = layout_.Count(dec_, kSpecular);
  d.texCoordCount = layout_.Count(dec_, kTexture);
  d.minimumResolution = 0;
  d.finalMaximumResolution = positions;
  double worst = 0;
  for (uint32_t v = 0; v < src_.ResolutionNow(); ++v) {
    const size_t a = 3 * static_cast<size_t>(v), b = 3 * static_cast<size_t>(plan_.rank[weldOf_[v]]);
    double e = 0;
    for (int c = 0; c < 3; ++c) {
      const double diff = static_cast<double>(src_.positions[a + c]) - dec_.positions[b + c];
      e += diff * diff;
    }
    worst = std::max(worst, e);
  }
  out_->largestPositionError = std::sqrt(worst);
  out_->sourcePosition.resize(positions);
  for (uint32_t i = 0; i < positions; ++i) out_->sourcePosition[i] = weldSource_[plan_.order[i]];
  return true;
}

unsigned MeshEncoder::WorkerThreads(uint32_t positions) const {
  // A small mesh is coded at once: starting threads would cost more.
  const unsigned limit = options_.threads > 0 ? options_.threads : std::thread::hardware_concurrency();
  if (positions < kThreadedUpdates || limit < 2) return 0;
  return std::min(limit - 1, kMostWorkers);
}

bool MeshEncoder::CodeUpdates(uint32_t positions) {
  const uint64_t perBlock = std::max(1u, options_.updatesPerBlock);
  const size_t blocks = static_cast<size_t>((positions + perBlock - 1) / perBlock);
  out_->blocks.resize(blocks);
  blockNormals_.assign(blocks, 0);
  blockOk_.assign(blocks, 0);
  const unsigned threads = WorkerThreads(positions);
  // Workers read the decoded positions as the walk appends them: they were
  // reserved in full, so they never move.
  normalSettings_.positions = dec_.positions.data();
  normalSettings_.sourceNormals = src_.normals.data();
  normalSettings_.positionStep = positionStep_;
  normalSettings_.normalStep = out_->declaration.inverseQuant[1];
  normalSettings_.smoothing = !facetCorners_.empty();
  normalSettings_.smoothingCosine = smoothingCosine_;
  for (unsigned t = 0; t < std::max(1u, threads); ++t)
    normalWriters_.push_back(std::make_unique<U3DFinalNormalWriter>(normalSettings_));
  // Two blocks beyond the workers' let the walk go on while they code.
  U3DBlockWorkers<BlockJob> workers(threads, threads + 2,
                                    [this](BlockJob& job, unsigned worker) { CodeBlock(job, worker); });
  for (size_t b = 0; b < blocks; ++b) {
    const uint32_t start = static_cast<uint32_t>(b * perBlock);
    const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(positions, start + perBlock));
    BeginBlock(workers.Next(), static_cast<uint32_t>(b), start, end);
    for (uint32_t cur = start; cur < end; ++cur) {
      if (!Update(cur)) return false;
    }
    workers.Submit();
  }
  workers.Finish();
  if (workers.Failed()) return Fail("out of memory while coding the blocks");
  for (size_t b = 0; b < blocks; ++b) {
    if (!blockOk_[b]) return Fail("a value broke the coder's limits");
    normalsWritten_ += blockNormals_[b];
  }
  return true;
}

bool MeshEncoder::Update(uint32_t cur) {
  const uint32_t split = cur <= 1 ? 0 : plan_.split[cur];
  // The splits to come are known: their rows, faces and positions are
  // fetched ahead, a row two updates early and what it names one early.
  const size_t updates = plan_.split.size();
  if (cur + 2 < updates && plan_.split[cur + 2] < cur) state_.adjacency.Prefetch(plan_.split[cur + 2]);
  if (cur + 1 < updates && cur + 1 > 1 && plan_.split[cur + 1] < cur) {
    const uint32_t next = plan_.split[cur + 1];
    U3DPrefetch(dec_.positions.data() + 3 * static_cast<size_t>(next));
    for (uint32_t g : state_.adjacency[next]) U3DPrefetch(&dec_.facePositions[3 * static_cast<size_t>(g)]);
  }
  WriteSplit(cur, split);
  for (uint32_t k = 0; k < kAttributeKinds; ++k) {
    oldCount_[k] = layout_.Count(dec_, static_cast<AttributeKind>(k));
    newCount_[k] = 0;
  }
  if (!WriteNewAttributes(cur, split)) return false;
  WriteNewFaces(cur, split);
  WriteStayMove(cur, split);
  WriteMovedAttributes(cur, split);
  WriteNewFaceAttributes(split);
  Bookkeeping(cur, split);
  WritePosition(cur, split);
  if (layout_.HasNormals()) WriteNormals(cur);
  if (!w_->Ok()) return Fail("a value broke the coder's limits");
  return true;
}

void MeshEncoder::WriteSplit(uint32_t cur, uint32_t split) {
  w_->WriteCompressedU32(ResolutionContext(cur), split);
  around_.Clear();
  corners_.Clear();
  if (cur == 0) return;
  around_.Assign(state_.adjacency[split]);
  scratch_.clear();
  for (uint32_t g : state_.adjacency[split]) {
    const uint32_t* p = &dec_.facePositions[3 * static_cast<size_t>(g)];
    for (int c = 0; c < 3; ++c) {
      if (p[c] != split) scratch_.push_back(p[c]);
    }
  }
  corners_.AssignUnordered(scratch_);
  // Most of these are among the positions whose normals the update re-codes.
  for (uint32_t p : corners_) state_.adjacency.Prefetch(p);
}

bool MeshEncoder::WriteNewAttributes(uint32_t cur, uint32_t split) {
  const uint32_t begin = plan_.newFaceStart[cur], end = plan_.newFaceStart[cur + 1];
  for (uint32_t k = 0; k < kAttributeKinds; ++k) {
    const AttributeKind kind = static_cast<AttributeKind>(k);
    const AttributeCoding& coding = kAttributeCoding[kind];
    if (!layout_.HasCorners(kind)) {
      w_->WriteCompressedU16(coding.countContext, 0);
      continue;
    }
    // The values this update's faces use first, numbered as they come.
    std::vector<uint32_t> fresh;
    for (uint32_t e = begin; e < end; ++e) {
      const uint32_t keptFace = plan_.newFaces[e];
      for (const AttributeSlot& slot : layout_.Slots(newFaceShading_[e])) {
        if (slot.kind != kind) continue;
        for (uint32_t c = 0; c < 3; ++c) {
          const uint32_t source = SourceAttribute(kind, slot.layer, keptFace, c);
          if (finalIndex_[k][source] == kNone) {
            finalIndex_[k][source] = oldCount_[k] + static_cast<uint32_t>(fresh.size());
            fresh.push_back(source);
          }
        }
      }
    }
    if (fresh.size() > 0xFFFF) return Fail("too many new colours or texture coordinates at one position");
    w_->WriteCompressedU16(coding.countContext, static_cast<uint16_t>(fresh.size()));
    if (fresh.empty()) continue;
    AttributeSet(kind, 0, split, &scratchSet_);
    std::vector<float>& values = layout_.Values(dec_, kind);
    float prediction[4] = {0, 0, 0, 0};
    if (!scratchSet_.Empty()) {
      for (uint32_t index : scratchSet_) {
        for (int c = 0; c < 4; ++c) prediction[c] += values[4 * static_cast<size_t>(index) + c];
      }
      const float size = static_cast<float>(scratchSet_.Size());
      for (int c = 0; c < 4; ++c) prediction[c] /= size;
    }
    const float step = out_->declaration.inverseQuant[coding.stepIndex];
    const std::vector<float>& sourceValues = layout_.Values(src_, kind);
    for (uint32_t source : fresh) {
      uint8_t signs = 0;
      uint32_t magnitude[4];
      float value[4];
      for (int c = 0; c < 4; ++c) {
        const int component = coding.componentOrder[c];
        const double difference =
            static_cast<double>(sourceValues[4 * static_cast<size_t>(source) + component]) - prediction[component];
        if (difference < 0) signs = static_cast<uint8_t>(signs | (1 << c));
        magnitude[c] = Magnitude(difference, step);
        value[component] = U3DRebuildQuantised(prediction[component], step, difference < 0, magnitude[c]);
      }
      w_->WriteCompressedU8(coding.signContext, signs);
      for (int c = 0; c < 4; ++c) w_->WriteCompressedU32(coding.diffContext + c, magnitude[c]);
      values.insert(values.end(), value, value + 4);
    }
    newCount_[k] = static_cast<uint32_t>(fresh.size());
  }
  return true;
}

void MeshEncoder::WriteNewFaces(uint32_t cur, uint32_t split) {
  const uint32_t begin = plan_.newFaceStart[cur], end = plan_.newFaceStart[cur + 1];
  firstNew_ = dec_.FaceCount();
  newFaces_ = end - begin;
  left_.Clear();
  right_.Clear();
  w_->WriteCompressedU32(kFaceCount, newFaces_);
  for (uint32_t e = begin; e < end; ++e) {
    const uint32_t* r = &plan_.newFaceCorners[3 * static_cast<size_t>(e)];
    const bool leftFace = sourceCorner_[3 * static_cast<size_t>(e)] == SplitCorner(r, split);
    const uint32_t third = r[sourceCorner_[3 * static_cast<size_t>(e) + 2]];
    const uint32_t shading = newFaceShading_[e];
    w_->WriteCompressedU32(kShading, shading);
    w_->WriteCompressedU8(kFaceOrientation, leftFace ? kLeft : kRight);
    size_t local = 0;
    while (local < corners_.Size() && corners_[local] != third) ++local;
    if (local < corners_.Size()) {
      w_->WriteCompressedU8(kThirdPositionType, kLocal);
      w_->WriteCompressedU32(kLocalThirdPosition, static_cast<uint32_t>(local));
    } else {
      w_->WriteCompressedU8(kThirdPositionType, kGlobal);
      w_->WriteCompressedU32(ResolutionContext(cur), third);
      corners_.Insert(third);
    }
    uint32_t corner[3];
    if (leftFace) {
      left_.Insert(third);
      corner[0] = split, corner[1] = cur, corner[2] = third;
    } else {
      right_.Insert(third);
      corner[0] = cur, corner[1] = split, corner[2] = third;
    }
    layout_.AppendFace(dec_, shading, corner);
  }
}

void MeshEncoder::WriteStayMove(uint32_t cur, uint32_t split) {
  U3DWalkStayMove(dec_.facePositions, split, around_, left_, right_, sides_, moved_,
                  [this, cur](uint32_t g, uint32_t prediction) -> uint32_t {
                    const uint32_t* first = movedFaces_.data() + plan_.movedStart[cur];
                    const uint32_t* last = movedFaces_.data() + plan_.movedStart[cur + 1];
                    const uint32_t moves = std::find(first, last, g) != last ? 1 : 0;
                    w_->WriteCompressedU8(kStayMove0 + prediction, static_cast<uint8_t>(moves));
                    return moves;
                  });
}

void MeshEncoder::WriteMovedAttributes(uint32_t cur, uint32_t split) {
  // A moved face takes its corner's colours and texture coordinates along.
  (void)cur;
  (void)split;
  // Without corner attributes nothing is written, and the moved faces'
  // shadings need not be looked up.
  if (!layout_.HasCorners(kDiffuse) && !layout_.HasCorners(kSpecular) && !layout_.HasCorners(kTexture)) return;
  for (uint32_t g : moved_) {
    for (const AttributeSlot& slot : layout_.Slots(dec_.faceShading[g]))
      w_->WriteCompressedU8(kAttributeCoding[slot.kind].keepChangeContext, kKeep);
  }
}

void MeshEncoder::WriteCornerValue(AttributeKind kind, uint32_t layer, uint32_t p, uint32_t value) {
  const AttributeCoding& coding = kAttributeCoding[kind];
  AttributeSet(kind, layer, p, &scratchSet_);
  size_t local = 0;
  while (local < scratchSet_.Size() && scratchSet_[local] != value) ++local;
  if (local < scratchSet_.Size()) {
    w_->WriteCompressedU8(coding.cornerTypeContext, kCornerLocal);
    w_->WriteCompressedU32(coding.cornerLocalContext, static_cast<uint32_t>(local));
  } else {
    w_->WriteCompressedU8(coding.cornerTypeContext, kCornerGlobal);
    w_->WriteCompressedU32(coding.cornerGlobalContext, value);
  }
}

void MeshEncoder::WriteNewFaceAttributes(uint32_t split) {
  for (uint32_t f = firstNew_; f < firstNew_ + newFaces_; ++f) {
    const uint32_t* p = &dec_.facePositions[3 * static_cast<size_t>(f)];
    const bool leftFace = p[0] == split;
    const uint32_t roleCorner[3] = {leftFace ? 0u : 1u, leftFace ? 1u : 0u, 2u};
    const uint32_t rolePosition[3] = {split, split, p[2]};
    for (const AttributeSlot& slot : layout_.Slots(dec_.faceShading[f])) {
      const AttributeCoding& coding = kAttributeCoding[slot.kind];
      uint32_t value[3];
      uint8_t dup = 0;
      uint32_t* prev = previous_[slot.kind];
      for (int role = 0; role < 3; ++role) {
        const uint32_t source = SourceAttribute(slot.kind, slot.layer, plan_.newFaces[f],
                                                sourceCorner_[3 * static_cast<size_t>(f) + roleCorner[role]]);
        value[role] = finalIndex_[slot.kind][source];
        if (value[role] == prev[role]) dup = static_cast<uint8_t>(dup | (1 << role));
      }
      w_->WriteCompressedU8(coding.dupContext, dup);
      for (int role = 0; role < 3; ++role) {
        if (!(dup & (1 << role))) WriteCornerValue(slot.kind, slot.layer, rolePosition[role], value[role]);
      }
      for (int role = 0; role < 3; ++role) {
        *layout_.Corner(dec_, slot.kind, slot.layer, f, roleCorner[role]) = value[role];
        prev[role] = value[role];
      }
    }
  }
}

void MeshEncoder::Bookkeeping(uint32_t cur, uint32_t split) {
  U3DApplySplitAdjacency(state_, dec_.facePositions, cur, split, moved_, firstNew_, newFaces_, scratch_, recoded_);
}

void MeshEncoder::WritePosition(uint32_t cur, uint32_t split) {
  float prediction[3] = {0, 0, 0};
  if (cur > 0) {
    for (int c = 0; c < 3; ++c) prediction[c] = dec_.positions[3 * static_cast<size_t>(split) + c];
  }
  uint8_t signs = 0;
  uint32_t magnitude[3];
  for (int c = 0; c < 3; ++c) {
    const double difference = static_cast<double>(placed_[3 * static_cast<size_t>(cur) + c]) - prediction[c];
    if (difference < 0) signs = static_cast<uint8_t>(signs | (1 << c));
    magnitude[c] = Magnitude(difference, positionStep_);
    dec_.positions.push_back(U3DRebuildQuantised(prediction[c], positionStep_, difference < 0, magnitude[c]));
  }
  w_->WriteCompressedU8(kPositionSign, signs);
  for (int c = 0; c < 3; ++c) w_->WriteCompressedU32(kPositionX + c, magnitude[c]);
  // The moved faces reach the new position.
  for (uint32_t g : moved_) dec_.facePositions[3 * static_cast<size_t>(g) + CornerAt(g, split)] = cur;
}

void MeshEncoder::PlaceCorners(uint32_t positions) {
  // A face is written split, new, third on the left of the split and new,
  // split, third on its right; its kept face's corners in that order.
  sourceCorner_.resize(plan_.newFaceCorners.size());
  for (uint32_t cur = 0; cur < positions; ++cur) {
    const uint32_t split = cur <= 1 ? 0 : plan_.split[cur];
    for (uint32_t e = plan_.newFaceStart[cur]; e < plan_.newFaceStart[cur + 1]; ++e) {
      const uint32_t* r = &plan_.newFaceCorners[3 * static_cast<size_t>(e)];
      const uint32_t a = SplitCorner(r, split);
      const bool leftFace = r[(a + 1) % 3] == cur;
      const uint32_t b = leftFace ? (a + 1) % 3 : (a + 2) % 3;  // the new corner
      uint8_t* source = &sourceCorner_[3 * static_cast<size_t>(e)];
      source[0] = static_cast<uint8_t>(leftFace ? a : b);
      source[1] = static_cast<uint8_t>(leftFace ? b : a);
      source[2] = static_cast<uint8_t>(3 - a - b);
    }
  }
  if (!layout_.HasNormals()) return;
  cornerNormal_.resize(sourceCorner_.size());
  for (size_t i = 0; i < cornerNormal_.size(); ++i) cornerNormal_[i] = SourceNormal(plan_.newFaces[i / 3], sourceCorner_[i]);
}

void MeshEncoder::FindFacetCorners() {
  constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;
  smoothingCosine_ = std::cos(std::min(90.0, options_.facetSmoothingDegrees) * kRadiansPerDegree);
  facetCorners_.assign(kept_.size(), 0);
  for (size_t k = 0; k < kept_.size(); ++k) {
    const size_t f = kept_[k];
    const float* p[3];
    for (int c = 0; c < 3; ++c) p[c] = &src_.positions[3 * static_cast<size_t>(src_.facePositions[3 * f + c])];
    for (int c = 0; c < 3; ++c) {
      if (ZUNOIsFacetNormal(p[0], p[1], p[2], &src_.normals[3 * static_cast<size_t>(src_.faceNormals[3 * f + c])]))
        facetCorners_[k] = static_cast<uint8_t>(facetCorners_[k] | (1 << c));
    }
  }
}

void MeshEncoder::WriteNormals(uint32_t cur) {
  const uint32_t* finalFirst = finals_.data() + finalStart_[cur];
  const uint32_t* finalLast = finals_.data() + finalStart_[cur + 1];
  for (uint32_t q : recoded_) {
    const U3DSetView faces = state_.adjacency[q];
    if (std::find(finalFirst, finalLast, q) == finalLast) {
      // Later updates re-code q: the cheapest placeholder, one normal equal
      // to its prediction.
      w_->Mark(kPlaceholderMark, static_cast<uint32_t>(faces.Size()));
      normalsWritten_ += faces.Empty() ? 0 : 1;
      continue;
    }
    // Final: the block's coder works the normals out from the faces as they
    // are now.
    const FinalNormals entry = {q, static_cast<uint32_t>(job_->faces.size()), static_cast<uint32_t>(faces.Size())};
    for (uint32_t g : faces) {
      const uint32_t* p = &dec_.facePositions[3 * static_cast<size_t>(g)];
      const uint32_t c = CornerAt(g, q);
      U3DFinalNormalFace face;
      face.corners[0] = p[0], face.corners[1] = p[1], face.corners[2] = p[2];
      face.sourceNormal = cornerNormal_[3 * static_cast<size_t>(g) + c];
      face.facet = facetCorners_.empty() ? 0 : (facetCorners_[plan_.newFaces[g]] >> sourceCorner_[3 * static_cast<size_t>(g) + c]) & 1;
      job_->faces.push_back(face);
    }
    w_->Mark(kFinalMark, static_cast<uint32_t>(job_->finals.size()));
    job_->finals.push_back(entry);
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
