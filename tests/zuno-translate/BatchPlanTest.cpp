// The parts of a batch's plan that must agree on every machine and system:
// the normal form of a path, its shard, and where its output goes.

#include <gtest/gtest.h>

#include <sstream>

#include "Manifest.h"
#include "Report.h"

// Each pair is a path and its normal form. In "a/../../part.stp" the first ".." cancels "a", while
// the second has nothing left to cancel and stays, giving "../part.stp". Directly below a root it
// is dropped instead, so "/../part.stp" is "/part.stp". A path that cancels out, or an empty one,
// becomes ".".
TEST(BatchPlan, PathsHaveOneNormalForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"part.stp", "part.stp"},
      {"./a//b/./part.stp", "a/b/part.stp"},
      {"a/b/../c/part.stp", "a/c/part.stp"},
      {"../lib/x/../part.stp", "../lib/part.stp"},
      {"a/../../part.stp", "../part.stp"},
      {"/data/../lib/part.stp", "/lib/part.stp"},
      {"/../part.stp", "/part.stp"},
      {"a/..", "."},
      {"", "."},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalPath(c.first), c.second) << c.first;
#if defined(_WIN32)
  // The backslash is a separator on Windows only; on POSIX systems it is an ordinary character of
  // a file name.
  EXPECT_EQ(NormalPath("a\\b\\..\\part.stp"), "a/part.stp");
  EXPECT_EQ(NormalPath("C:\\lib\\.\\part.stp"), "C:/lib/part.stp");
#endif
}

TEST(BatchPlan, ShardsFollowTheFnv1aHashOfTheNormalPath) {
  // Published FNV-1a 64-bit test values.
  EXPECT_EQ(Fnv1a64(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(Fnv1a64("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(Fnv1a64("foobar"), 0x85944171f73967e8ull);
  // Shards are numbered from 1: the hash modulo the count gives 0 to 6 here, and the added one
  // makes that 1 to 7.
  EXPECT_EQ(ShardOf("foobar", 7), 0x85944171f73967e8ull % 7 + 1);
  // Every shard of a spread of names is used, and each name has one.
  const uint64_t count = 4;
  // One slot more than there are shards, so that a shard's number is its index; slot 0 stays
  // unused.
  std::vector<int> used(count + 1, 0);
  for (int i = 0; i < 200; ++i) {
    const uint64_t shard = ShardOf("lib/part" + std::to_string(i) + ".stp", count);
    // These two must stop the test, since a shard out of range would index past the end of the
    // counters.
    ASSERT_GE(shard, 1u);
    ASSERT_LE(shard, count);
    ++used[shard];
  }
  // 200 names over 4 shards average 50 each, so more than 20 is a loose bound. The hash is fixed,
  // so the counts do not vary between runs.
  for (uint64_t k = 1; k <= count; ++k) EXPECT_GT(used[k], 20) << "shard " << k;
}

TEST(BatchPlan, ShardArguments) {
  // The index must lie between 1 and the count, which rules out "0/3" and "3/2". The last case is
  // refused although its count would fit in a uint64_t.
  const std::pair<const char*, bool> cases[] = {
      {"1/1", true}, {"3/4", true}, {"4/4", true}, {"0/3", false}, {"3/2", false}, {"a/b", false},
      {"1/0", false}, {"1", false}, {"/2", false}, {"1/", false}, {"-1/2", false}, {"1/2/3", false},
      {"1/99999999999", false},
  };
  for (const auto& c : cases) {
    uint64_t index = 0, count = 0;
    std::string why;
    EXPECT_EQ(ParseShard(c.first, index, count, why), c.second) << c.first;
    EXPECT_EQ(why.empty(), c.second) << c.first;
  }
}

TEST(BatchPlan, ManifestLinesAndMirroredOutputs) {
  // Seven lines, of which three name inputs: comments, the empty line and the line of blanks are
  // passed over, and a carriage return at the end is dropped.
  std::istringstream text("# parts\r\n\nsub/part.stp\r\n  \n/abs/part.stp\n../up/part.stp\n#x\n");
  const std::vector<BatchInput> inputs = ReadManifestLines(text, "lists");
  ASSERT_EQ(inputs.size(), 3u);
  // The path is what gets opened, joined to the manifest's folder unless absolute; the key stays
  // as the manifest wrote it.
  EXPECT_EQ(inputs[0].path, "lists/sub/part.stp");
  EXPECT_EQ(inputs[0].key, "sub/part.stp");
  EXPECT_EQ(inputs[1].path, "/abs/part.stp");
  EXPECT_EQ(inputs[2].key, "../up/part.stp");
  EXPECT_EQ(MirroredName(inputs[0].key, "pdf"), "sub/part.pdf");
  // A leading "/" or "../" is dropped, so that the mirrored file stays below the output folder.
  EXPECT_EQ(MirroredName(inputs[1].key, "pdf"), "abs/part.pdf");
  EXPECT_EQ(MirroredName(inputs[2].key, "pdf"), "up/part.pdf");
  // The dot in the folder name does not begin an extension, so ".u3d" is appended rather than put
  // in place of "2/model".
  EXPECT_EQ(MirroredName("v1.2/model", "u3d"), "v1.2/model.u3d");
}

TEST(BatchPlan, ReportLinesAreJsonWithTheirKeysInOrder) {
  InputOutcome outcome;
  outcome.status = InputOutcome::Status::Failed;
  outcome.error = "a \"quoted\"\\ error\x01";
  // 0xFF cannot occur in UTF-8; the line must carry U+FFFD (EF BF BD) in its place to remain valid
  // JSON.
  outcome.warnings = {"one", "two\xff"};
  outcome.triangles = 12;
  EXPECT_EQ(ReportLine("in/p\"art.stl", "out/part.pdf", outcome),
            "{\"input\":\"in/p\\\"art.stl\",\"output\":\"out/part.pdf\",\"status\":\"failed\","
            "\"error\":\"a \\\"quoted\\\"\\\\ error\\u0001\",\"warnings\":[\"one\",\"two\xef\xbf\xbd\"],"
            "\"triangles\":12,\"bytes_in\":0,\"bytes_out\":0,\"seconds\":0.0}");
  outcome.status = InputOutcome::Status::Ok;
  outcome.error.clear();
  EXPECT_NE(ReportLine("a", "b", outcome).find("\"status\":\"ok\",\"error\":null"), std::string::npos);

  InputOutcome back;
  ASSERT_TRUE(ReadWorkerOutcome(WorkerOutcomeText(outcome), back));
  EXPECT_EQ(back.triangles, 12u);
  EXPECT_EQ(back.warnings.size(), 2u);
  // Empty text, the wrong kind of value, a member of the wrong type, a negative count and
  // unfinished JSON are all refused.
  for (const char* bad : {"", "[]", "{\"error\":1}", "{\"error\":\"\",\"warnings\":[],\"triangles\":-1}", "{"}) {
    EXPECT_FALSE(ReadWorkerOutcome(bad, back)) << bad;
  }
}
