// A parse reports how far it has read through its stream's progress, and stops when the answer
// is false, telling its caller so.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/edi_file.h"
#include "engine/edi_parse_progress.h"
#include "engine/edi_stream.h"
#include "engine/tests/orders_fixture.h"
#include "engine/tests/write_util.h"

namespace {

struct ProgressRun {
  EDIParseResult result = EDIParseResult::kParsed;
  std::vector<std::int64_t> told;  // every `done` reported
  std::int64_t stoppedAt = -1;     // the stream's position after the parse
  int interchanges = 0;
  std::string written;
};

// Parses `data` reporting every `every` bytes; the answer is false from the `stopAt`-th report on
// (0: never).
ProgressRun ParseWithProgress(const std::string& data, std::int64_t every, int stopAt) {
  ProgressRun run;
  CEDIParseProgress progress;
  progress.total = static_cast<std::int64_t>(data.size());
  progress.every = every;
  progress.report = [&](std::int64_t done, std::int64_t total) {
    EXPECT_EQ(total, static_cast<std::int64_t>(data.size()));
    run.told.push_back(done);
    return stopAt == 0 || static_cast<int>(run.told.size()) < stopAt;
  };
  CFileStream stream;
  stream.OpenMemory(data);
  stream.SetProgress(&progress);
  CEDIFile file;
  run.result = file.Parse(stream, -1);
  run.stoppedAt = stream.Tell();
  run.interchanges = file.GetEnvelopeCount();
  if (run.result != EDIParseResult::kStopped) run.written = WrittenText(file);
  return run;
}

TEST(ParseProgress, ReportsRiseThroughTheDataAndLeaveTheModelAsWithout) {
  const std::string data = ManyX12Orders(3, 200);
  CEDIFile plain;
  CFileStream stream;
  stream.OpenMemory(data);
  ASSERT_EQ(plain.Parse(stream, -1), EDIParseResult::kParsed);

  const ProgressRun run = ParseWithProgress(data, 1000, 0);
  EXPECT_EQ(run.result, EDIParseResult::kParsed);
  EXPECT_EQ(run.interchanges, 3);
  EXPECT_EQ(run.written, WrittenText(plain));
  EXPECT_EQ(run.written, data);
  // One report per 1000 bytes or so (a report falls at a segment's end), rising, never beyond
  // the data.
  const auto expected = static_cast<std::size_t>(data.size() / 1000);
  EXPECT_GE(run.told.size(), expected - 1);
  EXPECT_LE(run.told.size(), expected + 2);
  for (std::size_t i = 1; i < run.told.size(); ++i) {
    EXPECT_GE(run.told[i] - run.told[i - 1], 1000) << i;
    EXPECT_LE(run.told[i] - run.told[i - 1], 1100) << i;  // a segment here is at most 60 bytes
  }
  EXPECT_LE(run.told.back(), static_cast<std::int64_t>(data.size()));
}

TEST(ParseProgress, AFalseAnswerStopsTheParseAtOnce) {
  struct Case {
    const char* name;
    int interchanges;
    int orders;
    std::int64_t every;
    int stopAt;
  };
  const Case cases[] = {
      {"inside one large interchange", 1, 2000, 4096, 3},
      {"at the first report", 1, 2000, 4096, 1},
      {"among many small interchanges", 400, 1, 2000, 5},
      {"before the first interchange", 4, 500, 1 << 20, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = ManyX12Orders(c.interchanges, c.orders);
    const ProgressRun run = ParseWithProgress(data, c.every, c.stopAt);
    EXPECT_EQ(run.result, EDIParseResult::kStopped);
    // Nothing is asked after the answer, and the parse read no further than one segment past it.
    ASSERT_EQ(static_cast<int>(run.told.size()), c.stopAt);
    EXPECT_GE(run.stoppedAt, run.told.back());
    EXPECT_LE(run.stoppedAt, run.told.back() + 100);
    EXPECT_LT(run.stoppedAt, static_cast<std::int64_t>(data.size()));
    // The interchange being read when the parse stopped is not in the model.
    EXPECT_LT(run.interchanges, c.interchanges);
  }
}

TEST(ParseProgress, AStreamWithoutProgressNeverStops) {
  const std::string data = ManyX12Orders(2, 10);
  CFileStream stream;
  stream.OpenMemory(data);
  EXPECT_TRUE(stream.GoesOn());
  EXPECT_FALSE(stream.ParseStopped());
  CEDIFile file;
  EXPECT_EQ(file.Parse(stream, -1), EDIParseResult::kParsed);
  EXPECT_FALSE(stream.ParseStopped());
}

}  // namespace
