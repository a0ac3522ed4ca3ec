/*
 * Drives method timing from the tracked scope through to the written reports, mostly under a test
 * counter that moves only when a test advances it, so expected times are exact. Scopes opened with
 * KOVA_TRACK record into the running thread's table; a snapshot gives what that thread may see,
 * and its items are compared by name. Other tests fill tables by hand to check merging, sorting
 * and formatting, then the report files. Timing samples, the on/off switch, report paths and the
 * clock outlive a single test, so tests use method names of their own, compare with earlier
 * figures or put the setting back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Kova.Platform.DateTime.h"
#include "RaisedMessage.h"
#include "TempFolder.h"
#include "TestCounter.h"
#include "zorit.timing.h"
#include "zorit.timing.report.h"
#include "zorit.tracking.h"

namespace {

using Kova::Testing::TTempFolder;
using Kova::Testing::TTestCounter;

// Keyed by text, so of two entries with equal names the later one replaces the earlier; a test
// that needs both must read the item list itself.
std::map<std::string, Zorit::TTimingReportItem> ItemsByName(const Zorit::TTimingTable& table) {
  std::map<std::string, Zorit::TTimingReportItem> items;
  for (const Zorit::TTimingReportItem& item : Zorit::TimingReportItems(table)) items[item.MethodName] = item;
  return items;
}

// Takes the snapshot on the calling thread, so that thread's unflushed samples count while another
// thread's do not. An unknown name gives 0, which lets the result serve as a starting figure.
int64_t CallsSeenHere(const char* name) {
  const auto items = ItemsByName(*Zorit::SnapshotTimingTable());
  const auto found = items.find(name);
  return found == items.end() ? 0 : found->second.CallCount;
}

// The writer's answer before any test of this process set report paths.
class TBeforeAnyReportPaths : public ::testing::Environment {
public:
  // The guard keeps the first answer: if a repeated run calls SetUp again, earlier tests have
  // already set paths and the message would differ.
  void SetUp() override {
    if (!Message) Message = Kova::Testing::RaisedMessage([] { Zorit::WriteProfilerReport(); });
  }
  static inline std::optional<std::string> Message;
};
// Registration happens during static initialization, ahead of the test run. GoogleTest takes
// ownership of the environment, so nothing here deletes it.
const ::testing::Environment* const kBeforeAnyReportPaths =
    ::testing::AddGlobalTestEnvironment(new TBeforeAnyReportPaths);

// Setting two empty paths still counts as initializing, so only the flag in the message changes
// from False to True.
TEST(TimingReportPaths, WriterRaisesWithoutPathsAndTellsWhetherTheyWereEverSet) {
  EXPECT_EQ(TBeforeAnyReportPaths::Message, "WriteProfilerReport: paths empty (initialized=False)");
  Zorit::SetProfilerReportPaths("", "");
  EXPECT_EQ(Kova::Testing::RaisedMessage([] { Zorit::WriteProfilerReport(); }),
            "WriteProfilerReport: paths empty (initialized=True)");
}

TEST(Timing, NestedCallSplitsInclusiveAndExclusiveTime) {
  // The table is process-wide: a repeated run adds to the last one's figures.
  const auto before = ItemsByName(*Zorit::SnapshotTimingTable());
  // A name without earlier samples yields a default item, so the subtractions below also work on
  // the first run.
  const auto was = [&](const char* AName) {
    const auto found = before.find(AName);
    return found == before.end() ? Zorit::TTimingReportItem{} : found->second;
  };
  const Zorit::TTimingReportItem outerBefore = was("TTimingExample.Outer");
  const Zorit::TTimingReportItem innerBefore = was("TTimingExample.Inner");
  // Outer is open for 1 + 7 + 2 = 10 ms and Inner for 7 ms of it, which leaves Outer 10 - 7 = 3 ms
  // of its own. The report items hold microseconds, hence 10000, 7000 and 3000.
  TTestCounter counter;
  {
    KOVA_TRACK("TTimingExample.Outer");
    counter.Advance(1);
    {
      KOVA_TRACK("TTimingExample.Inner");
      counter.Advance(7);
    }
    counter.Advance(2);
  }
  // The main thread's own samples show at once, unflushed.
  const auto items = ItemsByName(*Zorit::SnapshotTimingTable());
  const Zorit::TTimingReportItem& outer = items.at("TTimingExample.Outer");
  const Zorit::TTimingReportItem& inner = items.at("TTimingExample.Inner");
  EXPECT_NEAR(outer.InclusiveUs - outerBefore.InclusiveUs, 10000, 0.01);
  EXPECT_NEAR(outer.ExclusiveUs - outerBefore.ExclusiveUs, 3000, 0.01);
  // A maximum does not add up over repeated runs, so it is compared directly and not as a
  // difference.
  EXPECT_NEAR(outer.MaxUs, 10000, 0.01);
  EXPECT_NEAR(inner.InclusiveUs - innerBefore.InclusiveUs, 7000, 0.01);
  EXPECT_NEAR(inner.ExclusiveUs - innerBefore.ExclusiveUs, 7000, 0.01);
  EXPECT_EQ(outer.CallCount - outerBefore.CallCount, 1);
  EXPECT_EQ(inner.CallCount - innerBefore.CallCount, 1);
}

TEST(Timing, WorkerSamplesShowOnlyOnceTheWorkerFlushes) {
  // Entries are told apart by the address of the name, so the array is static and outlives both
  // the worker and the test.
  static const char kName[] = "TTimingWorker.Run";
  // The promises fix the order: the worker records, the main thread looks, the worker flushes, the
  // main thread looks again. The worker is held alive during the first look, so its exit can play
  // no part in the result.
  std::promise<void> recorded, flushed, mayFlush;
  std::thread worker([&] {
    { KOVA_TRACK(kName); }
    recorded.set_value();
    mayFlush.get_future().wait();
    Zorit::FlushThreadTiming();
    flushed.set_value();
  });
  // The worker may already have recorded by now, but it cannot flush before mayFlush is set, so
  // the figure is the same either way.
  const int64_t before = CallsSeenHere(kName);  // of an earlier run of this test
  recorded.get_future().wait();
  EXPECT_EQ(CallsSeenHere(kName), before);
  mayFlush.set_value();
  flushed.get_future().wait();
  EXPECT_EQ(CallsSeenHere(kName), before + 1);
  worker.join();
}

TEST(Timing, UnmatchedLeaveWhileTimingIsOffDoesNotShiftLaterCalls) {
  static const char kOuter[] = "TTimingUnmatched.Outer";
  static const char kInner[] = "TTimingUnmatched.Inner";
  // A new thread starts with no open calls, so the lone TrackLeave meets an empty stack. Were it
  // to change the depth or be remembered, the exits of Outer and Inner would be paired with the
  // wrong entries and the counts would not both be 1.
  std::thread([] {
    Zorit::SetTimingEnabled(false);
    Zorit::TrackLeave();
    Zorit::SetTimingEnabled(true);
    {
      KOVA_TRACK(kOuter);
      { KOVA_TRACK(kInner); }
    }
    EXPECT_EQ(CallsSeenHere(kOuter), 1);
    EXPECT_EQ(CallsSeenHere(kInner), 1);
  }).join();
}

// Nests the names from depth on, 1 ms of the test counter passing at the bottom.
void NestedTimed(const std::vector<std::string>& names, size_t depth, TTestCounter& counter) {
  // The scope stays open across the recursion, so each name encloses all deeper ones and has the
  // same 1 ms inclusive. The table keeps the pointer, so the strings must outlive it and must not
  // move.
  KOVA_TRACK(names[depth].c_str());
  if (depth + 1 < names.size())
    NestedTimed(names, depth + 1, counter);
  else
    counter.Advance(1);
}

TEST(Timing, CallsPast256DeepAreNotTimedAndTheOuterOnesStillMatchTheirExits) {
  // The list is complete before any c_str() is taken, since growing the vector could move the
  // strings; being static, it also outlasts the thread.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int i = 0; i < 300; ++i) n.push_back("TTimingDeep.M" + std::to_string(i));
    return n;
  }();
  TTestCounter counter;
  std::thread([&] {
    NestedTimed(names, 0, counter);
    // The second descent shows that the first unwound fully: if the 44 untimed exits had closed
    // timed calls, the counts and times of the outer names would be off. Two descents of 1 ms give
    // 2000 us.
    NestedTimed(names, 0, counter);
    const auto items = ItemsByName(*Zorit::SnapshotTimingTable());
    for (const size_t depth : {size_t{0}, size_t{128}, size_t{255}}) {
      const auto& item = items.at(names[depth]);
      EXPECT_EQ(item.CallCount, 2) << depth;
      EXPECT_NEAR(item.InclusiveUs, 2000, 0.01) << depth;
    }
    // The deepest timed call holds the untimed ones' time as its own.
    EXPECT_NEAR(items.at(names[255]).ExclusiveUs, 2000, 0.01);
    // All of M0's time passes inside M1, which is timed, so nothing is left as its own.
    EXPECT_NEAR(items.at(names[0]).ExclusiveUs, 0, 0.01);
    for (const size_t depth : {size_t{256}, size_t{299}}) EXPECT_FALSE(items.contains(names[depth])) << depth;
  }).join();
}

TEST(Timing, ACallOpenAcrossAFlushIsRecordedAfterIt) {
  static const char kOpen[] = "TTimingFlush.Open";
  static const char kDone[] = "TTimingFlush.Done";
  TTestCounter counter;
  std::thread([&] {
    {
      KOVA_TRACK(kOpen);
      { KOVA_TRACK(kDone); }
      // Only finished calls can be handed over here; kOpen is still on the stack and must survive
      // the flush. The first kDone sample leaves with the flush and the second stays with the
      // thread, and the snapshot adds them up to 2.
      Zorit::FlushThreadTiming();
      { KOVA_TRACK(kDone); }
      counter.Advance(4);
    }
    const auto items = ItemsByName(*Zorit::SnapshotTimingTable());
    EXPECT_EQ(items.at(kOpen).CallCount, 1);
    EXPECT_NEAR(items.at(kOpen).InclusiveUs, 4000, 0.01);
    EXPECT_EQ(items.at(kDone).CallCount, 2);
  }).join();
}

// The callee enters at 5 ms and leaves at 3 ms, so its sample of -2 ms is dropped. The caller runs
// from 0 to 3 ms; had the -2 ms been charged to it as callee time, its exclusive time would come
// out as 3 + 2 = 5 ms.
TEST(Timing, ACounterGoingBackwardsDropsTheSampleAndChargesNoCaller) {
  static const char kCaller[] = "TTimingBackwards.Caller";
  static const char kCallee[] = "TTimingBackwards.Callee";
  TTestCounter counter;
  std::thread([&] {
    {
      KOVA_TRACK(kCaller);
      counter.Advance(5);
      {
        KOVA_TRACK(kCallee);
        counter.Advance(-2);
      }
    }
    const auto items = ItemsByName(*Zorit::SnapshotTimingTable());
    EXPECT_FALSE(items.contains(kCallee));
    EXPECT_NEAR(items.at(kCaller).InclusiveUs, 3000, 0.01);
    EXPECT_NEAR(items.at(kCaller).ExclusiveUs, 3000, 0.01);
  }).join();
}

TEST(Timing, AThreadRecordsAfterTheUnitRestartsOnIt) {
  static const char kName[] = "TTimingRestart.Method";
  TTestCounter counter;
  std::thread([&] {
    for (int call = 0; call < 3; ++call) {
      KOVA_TRACK(kName);
    }
    // The unit's end frees this thread's table.
    Zorit::FinalizeTimingUnit();
    // The thread used its table before the restart and must get a new one instead of writing to
    // the freed one. The count of 1 below shows that the three earlier calls went with the old
    // table.
    Zorit::InitializeTimingUnit();
    {
      KOVA_TRACK(kName);
      counter.Advance(3);
    }
    const auto items = ItemsByName(*Zorit::SnapshotTimingTable());
    EXPECT_EQ(items.at(kName).CallCount, 1);
    EXPECT_NEAR(items.at(kName).InclusiveUs, 3000, 0.01);
  }).join();
}

TEST(Timing, TimingOffRecordsNothing) {
  static const char kName[] = "TTimingOff.Method";
  Zorit::SetTimingEnabled(false);
  { KOVA_TRACK(kName); }
  // Switched back on before the check, so that later tests record again.
  Zorit::SetTimingEnabled(true);
  EXPECT_EQ(CallsSeenHere(kName), 0);
}

// Two arrays have two addresses even when their text is equal. The counts are 1 and 2, and they
// are summed because the order of the items is not part of the check.
TEST(Timing, NamesWithTheSameTextAreTwoEntries) {
  static const char kFirst[] = "TSame.Name";
  static const char kSecond[] = "TSame.Name";
  auto table = std::make_unique<Zorit::TTimingTable>();
  Zorit::RecordTiming(*table, kFirst, 1, 1);
  Zorit::RecordTiming(*table, kSecond, 1, 1);
  Zorit::RecordTiming(*table, kSecond, 1, 1);
  const Zorit::TTimingReportItems items = Zorit::TimingReportItems(*table);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].CallCount + items[1].CallCount, 3);
}

// Ten methods: "M<i>" has i + 1 calls of 2.6 ms inclusive and 1.4 ms exclusive.
std::unique_ptr<Zorit::TTimingTable> TenMethods() {
  // String literals live for the whole program, so the returned table can go on pointing at them.
  static const char* const kNames[] = {"M0", "M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8", "M9"};
  auto table = std::make_unique<Zorit::TTimingTable>();
  for (int i = 0; i < 10; ++i)
    for (int call = 0; call <= i; ++call)
      Zorit::RecordTiming(*table, kNames[i], TTestCounter::Ticks(2.6), TTestCounter::Ticks(1.4));
  return table;
}

TEST(TimingTable, TopNListsTheLargestFirstWithTimesOfTheSortKey) {
  const auto table = TenMethods();
  // Each row leads with a total, the call count and the average: inclusive time when sorted by it,
  // exclusive time for the other two keys listed. M8 has 9 calls, so 9 x 1.4 = 12.6 shows as 13ms
  // and 9 x 2.6 = 23.4 as 23ms, while values below ten keep one decimal.
  const struct {
    int32_t topN;
    uint8_t sortKey;
    std::string expected;
  } cases[] = {
      {3, Zorit::tsCalls,
       "Top 3 by calls (10 methods tracked)\r\n\r\n"
       "14ms (10x-1.4ms) M9 | incl 26ms | max 2.6ms\r\n\r\n"
       "13ms (9x-1.4ms) M8 | incl 23ms | max 2.6ms\r\n\r\n"
       "11ms (8x-1.4ms) M7 | incl 21ms | max 2.6ms\r\n"},
      {1, Zorit::tsInclusive,
       "Top 1 by incl (10 methods tracked)\r\n\r\n"
       "26ms (10x-2.6ms) M9 | excl 14ms | max 2.6ms\r\n"},
      {1, Zorit::tsExclusive,
       "Top 1 by excl (10 methods tracked)\r\n\r\n"
       "14ms (10x-1.4ms) M9 | incl 26ms | max 2.6ms\r\n"},
      {0, Zorit::tsCalls, "(no timing data)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Zorit::FormatTimingTable(*table, c.topN, c.sortKey), c.expected) << c.topN;
  // The heading gives the number of rows listed, not the number asked for: 50 becomes 10.
  const std::string all = Zorit::FormatTimingTable(*table, 50, Zorit::tsMax);
  EXPECT_EQ(all.substr(0, all.find("\r\n")), "Top 10 by max (10 methods tracked)");
}

TEST(TimingTable, EmptyTableHasNoTimingData) {
  const auto table = std::make_unique<Zorit::TTimingTable>();
  EXPECT_EQ(Zorit::FormatTimingTable(*table, 20, Zorit::tsExclusive), "(no timing data)");
  // This reads the process-wide timings, which may hold samples of other tests; asking for 0 rows
  // gives the same text regardless.
  EXPECT_EQ(Zorit::GetTimingTable(0, Zorit::tsExclusive), "(no timing data)");
}

// Both tables record kShared through the same array, so the merge meets one key: 4 + 6 + 2 = 12 ms
// inclusive, 1 + 2 + 2 = 5 ms exclusive, and a maximum of 6 ms. A name known only to the source
// becomes a new entry.
TEST(TimingTable, MergeAddsTimesAndCallsAndKeepsTheLargerMax) {
  static const char kShared[] = "TMerge.Shared";
  static const char kOnlySource[] = "TMerge.OnlySource";
  auto target = std::make_unique<Zorit::TTimingTable>();
  auto source = std::make_unique<Zorit::TTimingTable>();
  Zorit::RecordTiming(*target, kShared, TTestCounter::Ticks(4), TTestCounter::Ticks(1));
  Zorit::RecordTiming(*source, kShared, TTestCounter::Ticks(6), TTestCounter::Ticks(2));
  Zorit::RecordTiming(*source, kShared, TTestCounter::Ticks(2), TTestCounter::Ticks(2));
  Zorit::RecordTiming(*source, kOnlySource, TTestCounter::Ticks(3), TTestCounter::Ticks(3));
  Zorit::MergeTable(*target, *source);
  const auto items = ItemsByName(*target);
  EXPECT_EQ(items.at(kShared).CallCount, 3);
  EXPECT_NEAR(items.at(kShared).InclusiveUs, 12000, 0.01);
  EXPECT_NEAR(items.at(kShared).ExclusiveUs, 5000, 0.01);
  EXPECT_NEAR(items.at(kShared).MaxUs, 6000, 0.01);
  EXPECT_EQ(items.at(kOnlySource).CallCount, 1);
}

// One method called 3 times: 2.0 + 3.0 + 7.3 ms inclusive, 0.1 + 0.2 + 0.2 ms exclusive.
std::unique_ptr<Zorit::TTimingTable> OneOddlyNamedMethod() {
  // The quotes, backslash and tab need escaping in JSON but appear as they are in markdown.
  static const char kName[] = "TReport.\"Odd\"\\Name\t";
  auto table = std::make_unique<Zorit::TTimingTable>();
  for (const auto& [inclusive, exclusive] : {std::pair{2.0, 0.1}, {3.0, 0.2}, {7.3, 0.2}})
    Zorit::RecordTiming(*table, kName, TTestCounter::Ticks(inclusive), TTestCounter::Ticks(exclusive));
  return table;
}

// The file starts with a UTF-8 byte order mark, which the writer adds: the text returned by the
// Build functions has none.
const char kMarkdownStart[] = "\xEF\xBB\xBF# Zorit Profiler Report\r\n\r\nGenerated: 2026-03-01T14:05:09Z\r\n";

// Reports show UTC in whole seconds, so neither the two-hour offset nor the 42 ms may appear;
// local time would read 16:05:09.
class TimingReports : public testing::Test {
protected:
  void SetUp() override { Kova::SetClock(&FClock); }
  // The clock was installed by address, so it is withdrawn before FClock is destroyed with the
  // fixture.
  void TearDown() override { Kova::SetClock(nullptr); }
  // 2026-03-01 14:05:09.042 UTC, in a zone two hours east.
  Kova::TFixedClock FClock{1772373909042, 7200};
};

TEST_F(TimingReports, MarkdownHasTheHeadingsAndBothTables) {
  EXPECT_EQ(Zorit::BuildProfilerMarkdown(*OneOddlyNamedMethod()),
            "# Zorit Profiler Report\r\n"
            "\r\n"
            "Generated: 2026-03-01T14:05:09Z\r\n"
            "Methods tracked: 1\r\n"
            "\r\n"
            "## Top 100 by Exclusive Time\r\n"
            "\r\n"
            "```\r\n"
            "Top 1 by excl (1 methods tracked)\r\n\r\n"
            "500us (3x-167us) TReport.\"Odd\"\\Name\t | incl 12ms | max 7.3ms\r\n"
            "```\r\n"
            "\r\n"
            "## Top 100 by Inclusive Time\r\n"
            "\r\n"
            "```\r\n"
            "Top 1 by incl (1 methods tracked)\r\n\r\n"
            "12ms (3x-4.1ms) TReport.\"Odd\"\\Name\t | excl 500us | max 7.3ms\r\n"
            "```\r\n");
  const auto empty = std::make_unique<Zorit::TTimingTable>();
  const std::string emptyReport = Zorit::BuildProfilerMarkdown(*empty);
  EXPECT_NE(emptyReport.find("Methods tracked: 0\r\n"), std::string::npos);
  EXPECT_NE(emptyReport.find("```\r\n(no timing data)```\r\n\r\n## Top 100 by Inclusive Time"), std::string::npos);
}

// Times are plain microseconds, unshortened, and avg_us is the inclusive average: 12300 / 3 =
// 4100.
TEST_F(TimingReports, JsonIsOneLineWithFixedKeysAndOneDecimal) {
  EXPECT_EQ(Zorit::BuildProfilerJson(*OneOddlyNamedMethod()),
            "{\"generated_at\":\"2026-03-01T14:05:09Z\",\"method_count\":1,\"methods\":["
            "{\"method\":\"TReport.\\\"Odd\\\"\\\\Name\\t\",\"calls\":3,"
            "\"incl_us\":12300.0,\"excl_us\":500.0,\"avg_us\":4100.0,\"max_us\":7300.0}]}");
  const auto empty = std::make_unique<Zorit::TTimingTable>();
  EXPECT_EQ(Zorit::BuildProfilerJson(*empty),
            "{\"generated_at\":\"2026-03-01T14:05:09Z\",\"method_count\":0,\"methods\":[]}");
}

TEST_F(TimingReports, OnlyTheReportsWithAPathAreWrittenInFoldersMadeForThem) {
  TTempFolder folder;
  // The folders already exist when this call returns, before anything is written. The empty
  // markdown path means that report is skipped, and the listing at the end also shows that no
  // temporary file stays behind.
  Zorit::SetProfilerReportPaths("", folder.At({"a", "b", "Pellu.profiler.zorit.json"}));
  EXPECT_TRUE(std::filesystem::is_directory(folder.At({"a", "b"})));
  Zorit::WriteProfilerReport();
  const std::string json = TTempFolder::ReadBytes(folder.At({"a", "b", "Pellu.profiler.zorit.json"}));
  EXPECT_TRUE(json.starts_with("\xEF\xBB\xBF{\"generated_at\":\"2026-03-01T14:05:09Z\",")) << json;
  EXPECT_EQ(json.back(), '}');
  EXPECT_EQ(TTempFolder::Names(folder.At({"a", "b"})), std::vector<std::string>{"Pellu.profiler.zorit.json"});
}

TEST_F(TimingReports, PathsAreCutTo259Characters) {
  TTempFolder folder;
  const std::string prefix = folder.Path() + "/";
  // Keeps the cut inside the file name and the subtractions below from wrapping. With a prefix of
  // 40 characters the name has 260, of which 259 - 40 = 219 remain.
  ASSERT_LT(prefix.size(), 200u);
  const std::string longName = std::string(300 - prefix.size(), 'p');
  Zorit::SetProfilerReportPaths(prefix + longName, "");
  Zorit::WriteProfilerReport();
  const std::string cutName = longName.substr(0, 259 - prefix.size());
  const std::string markdown = TTempFolder::ReadBytes(folder / cutName);
  EXPECT_TRUE(markdown.starts_with(kMarkdownStart)) << markdown;
}

TEST_F(TimingReports, AFailedWriteLeavesTheOldReports) {
  TTempFolder folder;
  const std::string markdown = folder / "r.md";
  const std::string json = folder / "r.json";
  TTempFolder::WriteBytes(markdown, "old markdown");
  TTempFolder::WriteBytes(json, "old json");
  Zorit::SetProfilerReportPaths(markdown, json);
  // The new report cannot be written beside the old one.
  std::filesystem::create_directory(folder / "r.md.tmp");
  // A folder now occupies the name of the markdown's temporary file, so the write raises. The JSON
  // report must stay old as well, although nothing blocks its own path.
  EXPECT_NE(Kova::Testing::RaisedMessage([] { Zorit::WriteProfilerReport(); }), "(nothing raised)");
  EXPECT_EQ(TTempFolder::ReadBytes(markdown), "old markdown");
  EXPECT_EQ(TTempFolder::ReadBytes(json), "old json");
  // Once it can, both are replaced.
  std::filesystem::remove(folder / "r.md.tmp");
  Zorit::WriteProfilerReport();
  EXPECT_TRUE(TTempFolder::ReadBytes(markdown).starts_with(kMarkdownStart));
  EXPECT_TRUE(TTempFolder::ReadBytes(json).starts_with("\xEF\xBB\xBF{\"generated_at\""));
}

}  // namespace
