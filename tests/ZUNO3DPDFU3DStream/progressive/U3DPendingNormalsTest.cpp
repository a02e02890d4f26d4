#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "U3DPendingNormals.h"
#include "U3DProgressiveArithmetic.h"
#include "U3DProgressiveNormals.h"
#include "U3DProgressiveState.h"

namespace {

using u3d::U3DPendingNormals;

constexpr uint32_t kUntouched = 0x7FC0BEEFu;  // a NaN no normal comes out as

uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

struct PendingCase {
  std::vector<float> positions;
  // The faces of the open groups, around positions of their own.
  std::vector<uint32_t> facePositions;
  u3d::U3DFaceLists faceLists;
  float step = 1.0f / 4096;
  U3DPendingNormals pending;
  uint32_t normals = 0;
};

// Groups of 0 to 9 faces around random positions, some of them degenerate
// (two equal corners, or three in a line), with 1 to 3 normals each; every
// fifth group is used by no face, every third is open.
PendingCase MakeCase(uint32_t groups) {
  PendingCase c;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-10, 10);
  const uint32_t positions = 512;
  for (uint32_t i = 0; i < 3 * positions; ++i) c.positions.push_back(coordinate(random));
  for (int k = 0; k < 3; ++k) c.positions[3 * 2 + k] = (c.positions[k] + c.positions[3 + k]) / 2;  // 0, 2, 1 in a line
  U3DPendingNormals& p = c.pending;
  c.faceLists.Reset(groups);
  for (uint32_t g = 0; g < groups; ++g) {
    const uint32_t count = 1 + random() % 3, faces = random() % 10;
    const bool open = g % 3 == 1;
    p.groups.push_back({c.normals, count, open ? U3DPendingNormals::kOpen : static_cast<uint32_t>(p.faces.size()),
                        faces, static_cast<uint32_t>(p.rotations.size()), g});
    p.users.push_back(g % 5 == 4 ? 0 : 1 + g % 3);
    c.normals += count;
    for (uint32_t f = 0; f < faces; ++f) {
      U3DPendingNormals::FaceCorners corners{{static_cast<uint32_t>(random() % positions),
                                               static_cast<uint32_t>(random() % positions),
                                               static_cast<uint32_t>(random() % positions)}};
      if (random() % 8 == 0) corners.position[2] = corners.position[0];
      if (random() % 8 == 0) corners = {{0, 2, 1}};
      if (open) {
        c.faceLists.Insert(g, static_cast<uint32_t>(c.facePositions.size() / 3));
        c.facePositions.insert(c.facePositions.end(), corners.position, corners.position + 3);
      } else {
        p.faces.push_back(corners);
      }
    }
    for (uint32_t e = 0; e < count; ++e) {
      p.rotations.push_back({static_cast<uint8_t>(random() % 16),
                             {static_cast<uint32_t>(random() % 600), static_cast<uint32_t>(random() % 600),
                              static_cast<uint32_t>(random() % 600)}});
    }
  }
  return c;
}

std::vector<uint32_t> WorkOut(const PendingCase& c, unsigned threads) {
  std::vector<float> normals(3 * static_cast<size_t>(c.normals));
  for (float& v : normals) std::memcpy(&v, &kUntouched, sizeof v);
  const u3d::U3DMeshNow now{c.positions.data(), c.facePositions.data(), &c.faceLists};
  u3d::U3DWorkOutPendingNormals(c.pending, now, c.step, normals.data(), threads);
  std::vector<uint32_t> bits;
  for (float v : normals) bits.push_back(Bits(v));
  return bits;
}

// Each group on its own, the way a decoder without deferral would: the
// normals of its non-degenerate faces, predicted, then rotated.
std::vector<uint32_t> OneByOne(const PendingCase& c) {
  std::vector<uint32_t> bits(3 * static_cast<size_t>(c.normals), kUntouched);
  const U3DPendingNormals& p = c.pending;
  std::vector<u3d::U3DVec3f> faceNormals, predictions;
  std::vector<long double> scratch;
  for (size_t i = 0; i < p.groups.size(); ++i) {
    const U3DPendingNormals::Group& g = p.groups[i];
    if (p.users[i] == 0) continue;
    faceNormals.clear();
    auto add = [&](const uint32_t* q) {
      u3d::U3DVec3f n;
      if (u3d::U3DFaceNormal(&c.positions[3 * q[0]], &c.positions[3 * q[1]], &c.positions[3 * q[2]], &n))
        faceNormals.push_back(n);
    };
    if (g.faceOffset == U3DPendingNormals::kOpen) {
      for (uint32_t f : c.faceLists[g.position]) add(&c.facePositions[3 * f]);
    } else {
      for (uint32_t f = 0; f < g.faceCount; ++f) add(p.faces[g.faceOffset + f].position);
    }
    u3d::U3DPredictNormals(faceNormals, g.count, &predictions, &scratch);
    for (uint32_t e = 0; e < g.count; ++e) {
      const U3DPendingNormals::Rotation& r = p.rotations[g.rotationOffset + e];
      const u3d::U3DVec3f n =
          u3d::U3DRebuildNormal(predictions[e], r.signs, r.magnitude[0], r.magnitude[1], r.magnitude[2], c.step);
      const size_t at = 3 * (static_cast<size_t>(g.first) + e);
      bits[at] = Bits(n.x), bits[at + 1] = Bits(n.y), bits[at + 2] = Bits(n.z);
    }
  }
  return bits;
}

TEST(PendingNormalsTest, UsedGroupsComeOutAsOneByOneWhateverTheThreadCount) {
  const PendingCase c = MakeCase(6000);
  std::vector<uint32_t> expected;
  {
    const u3d::U3DExtendedPrecisionScope precision;
    expected = OneByOne(c);
  }
  for (unsigned threads : {1u, 2u, 3u, 8u, 0u}) {
    SCOPED_TRACE(threads);
    EXPECT_EQ(WorkOut(c, threads), expected);  // unused groups' normals untouched
  }
}

TEST(PendingNormalsTest, MoreThreadsThanGroups) {
  const PendingCase c = MakeCase(3);
  EXPECT_EQ(WorkOut(c, 8), WorkOut(c, 1));
}

TEST(PendingNormalsTest, FacesBeforeASplitLeaveOutTheNewOnesAndGiveMovedFacesBackTheirCorner) {
  // Position 9 made from 4; faces 4 and 5 are new; 1 and 2 moved to 9 (face
  // 2 had two corners at 4, only the first moved).
  const uint32_t cur = 9, split = 4;
  const std::vector<uint32_t> facePositions = {4, 1, 2, 9, 2, 3, 9, 4, 5, 4, 6, 7, 4, 9, 2, 9, 4, 3};
  struct Case {
    const char* what;
    std::vector<uint32_t> now, moved;
    std::vector<uint32_t> expected;  // corners, three per face, largest face first
  };
  const Case cases[] = {
      {"split", {5, 4, 3, 0}, {2, 1}, {4, 6, 7, 4, 4, 5, 4, 2, 3, 4, 1, 2}},
      {"a corner of a moved and a new face", {4, 1, 0}, {}, {4, 2, 3, 4, 1, 2}},
      {"a face both around and moved", {3, 2}, {2}, {4, 6, 7, 4, 4, 5}},
      {"only new faces", {5, 4}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<U3DPendingNormals::FaceCorners> out(1, {{7, 7, 7}});  // kept: appended to
    u3d::U3DAppendFacesBefore({cur, split, 4}, c.now.data(), c.now.size(), c.moved.data(), c.moved.size(),
                              facePositions.data(), &out);
    std::vector<uint32_t> corners;
    for (const U3DPendingNormals::FaceCorners& face : out) corners.insert(corners.end(), face.position, face.position + 3);
    std::vector<uint32_t> expected = {7, 7, 7};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(corners, expected);
  }
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
TEST(PendingNormalsTest, EveryThreadWorksAtFullPrecisionWhenTheCallerIsAt53Bits) {
  PendingCase c = MakeCase(6000);
  // A face of normal (0, 1, 0) and a normal whose z rotation, step * 3098192554,
  // needs 56 bits: rounded to 53 first it lands on a binary32 tie and comes
  // out one step lower.
  const uint32_t corner = static_cast<uint32_t>(c.positions.size() / 3);
  c.positions.insert(c.positions.end(), {0, 0, 0, 0, 0, 1, 1, 0, 0});
  c.step = 16777213.0f / 16777216.0f;
  U3DPendingNormals& p = c.pending;
  p.groups.push_back({c.normals++, 1, static_cast<uint32_t>(p.faces.size()), 1,
                      static_cast<uint32_t>(p.rotations.size()), 0});
  p.users.push_back(1);
  p.faces.push_back({{corner, corner + 1, corner + 2}});
  p.rotations.push_back({0, {0, 0, 3098192554u}});
  const std::vector<uint32_t> full = WorkOut(c, 1);
  uint16_t saved, reduced;
  __asm__ __volatile__("fnstcw %0" : "=m"(saved));
  reduced = static_cast<uint16_t>((saved & ~0x0300) | 0x0200);
  __asm__ __volatile__("fldcw %0" : : "m"(reduced));
  // Threads start with their creator's setting.
  const std::vector<uint32_t> at53 = OneByOne(c);
  std::vector<std::vector<uint32_t>> results;
  for (unsigned threads : {1u, 4u}) results.push_back(WorkOut(c, threads));
  __asm__ __volatile__("fldcw %0" : : "m"(saved));
  ASSERT_NE(at53, full);
  for (const std::vector<uint32_t>& result : results) EXPECT_EQ(result, full);
}
#endif

}  // namespace
