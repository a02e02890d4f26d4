#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <vector>

#include "U3DProgressiveState.h"

namespace {

using Reference = std::vector<std::set<uint32_t, std::greater<uint32_t>>>;

void ExpectSame(const u3d::U3DFaceLists& lists, const Reference& reference, int step) {
  ASSERT_EQ(lists.Positions(), reference.size()) << "step " << step;
  for (uint32_t p = 0; p < reference.size(); ++p) {
    const u3d::U3DSetView row = lists[p];
    const std::vector<uint32_t> got(row.begin(), row.end());
    const std::vector<uint32_t> want(reference[p].begin(), reference[p].end());
    ASSERT_EQ(got, want) << "step " << step << ", position " << p;
  }
}

// The splits' bookkeeping against plain sets: faces gathered at one position
// until its row spills, then handed on in large groups, so that every path
// (inline, spilling, spilled source or target) is taken.
TEST(FaceListsTest, SplitsKeepEveryPositionsFacesLargestFirst) {
  std::mt19937 random(7);
  auto below = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  u3d::U3DFaceLists lists;
  lists.Reset(3);
  Reference reference(3);
  uint32_t faces = 0;
  for (int step = 0; step < 400; ++step) {
    const uint32_t positions = lists.Positions();
    // New faces, all at position 0 now and then, so that its row outgrows
    // one cache line; each lists at most one face twice (a repeated corner).
    const uint32_t added = below(4);
    for (uint32_t j = 0; j < added; ++j, ++faces) {
      const uint32_t corners[3] = {step % 50 < 25 ? 0u : below(positions), below(positions), below(positions)};
      for (uint32_t p : corners) {
        lists.InsertLargest(p, faces);
        reference[p].insert(faces);
      }
    }
    // A split: some faces of one position go to a new one.
    const uint32_t from = step % 50 == 49 ? 0 : below(positions);
    std::vector<uint32_t> moved;
    for (uint32_t g : reference[from]) {
      if (below(2)) moved.push_back(g);
    }
    u3d::U3DOrderedSet set;
    set.AssignUnordered(moved);
    lists.Append();
    reference.emplace_back();
    lists.MoveAll(from, positions, set);
    for (uint32_t g : moved) {
      reference[from].erase(g);
      reference[positions].insert(g);
    }
    ASSERT_NO_FATAL_FAILURE(ExpectSame(lists, reference, step));
  }
  EXPECT_GT(reference[0].size() + reference.back().size(), 0u);
}

TEST(FaceListsTest, AnUnorderedSetComesOutLargestFirstWithoutRepeats) {
  const std::vector<std::vector<uint32_t>> cases = {
      {}, {5}, {5, 5}, {1, 2, 3}, {3, 2, 1}, {4, 9, 4, 1, 9, 9, 0}, {7, 3, 7, 3, 8, 1, 8, 2, 1, 2, 0, 0}};
  for (const std::vector<uint32_t>& values : cases) {
    u3d::U3DOrderedSet set;
    set.AssignUnordered(values);
    const std::set<uint32_t, std::greater<uint32_t>> want(values.begin(), values.end());
    EXPECT_EQ(std::vector<uint32_t>(set.begin(), set.end()), std::vector<uint32_t>(want.begin(), want.end()))
        << ::testing::PrintToString(values);
  }
}

}  // namespace
