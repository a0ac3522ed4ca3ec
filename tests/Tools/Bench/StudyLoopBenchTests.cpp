// The study-loop benchmark's parts on a small bench deck: the deck's shape,
// a short study in-process (the child's work), a second one floored on the
// file the first left, the result file, the JSON line's shape, and what the
// bench processes read of themselves. No timing is checked.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <regex>
#include <tuple>

#include "BenchDeck.h"
#include "PowerCutFiles.h"
#include "QueryText.h"
#include "StudyLoopFloor.h"
#include "StudyLoopProcess.h"
#include "StudyLoopReport.h"
#include "TempFolder.h"
#include "TestRoot.h"

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace Kova {
namespace {

using namespace Testing;

constexpr int32_t kCards = 200;

class StudyLoopBenchTest : public testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directories(Folder / "decks");
    // Its own root, gone before a study starts the runtime.
    TOwnedPtr<TTestRoot> root(New<TTestRoot>());
    TBenchDeck::Build(root.get(), kCards, DeckPath());
  }
  std::string DeckPath() const { return TBenchDeck::DeckPath(Folder.Path(), kCards); }

  TTempFolder Folder;
};

TEST_F(StudyLoopBenchTest, TheDeckHasTheBenchShape) {
  TDatabaseConnection deck;
  deck.Params.Database = DeckPath();
  deck.Params.ReadOnly = true;
  deck.Open();
  EXPECT_EQ(QueryText(deck, "SELECT count(*), count(DISTINCT concept_uuid), count(DISTINCT distractor_pool), "
                             "count(DISTINCT category), min(rank), max(rank) FROM cards"),
            "200|200|12|12|1|200");
  EXPECT_EQ(QueryText(deck, "SELECT rank, distractor_pool FROM cards WHERE card_uuid = 'card-7'"), "7|pool-7");
  // Every 7th card has a variant.
  EXPECT_EQ(QueryText(deck, "SELECT count(*), min(card_uuid) FROM card_variants"), "28|card-105");
  EXPECT_EQ(QueryText(deck, "SELECT deck_uuid, band_size FROM deck_info"), "bench-200|100");
}

TEST_F(StudyLoopBenchTest, AShortStudyIsMeasuredSavedAndFlooredBesideASecond) {
  const TBenchStudyResult study = TBenchStudy::Run(Folder.Path(), kCards, 45);
  ASSERT_EQ(study.Answers.size(), 45u);
  // One card after each answer; the first card is timed on its own.
  EXPECT_EQ(study.NextCards.size(), 45u);
  EXPECT_GT(study.FirstCardMs, 0);
  for (const TBenchOperation& answer : study.Answers) {
    // The event row at least, then the states.
    EXPECT_GE(answer.Counts.RowsWritten, 2u);
    EXPECT_GT(answer.Counts.Statements, answer.Counts.Queries);
    EXPECT_EQ(answer.FloorMs, 0);
  }

  // The second study, from the start in a folder of its own, floors each call on the files the first left.
  const std::string learner = Folder.At({"learner", "QuilloSRS.db"});
  const auto learnerRows = [&] {
    TDatabaseConnection file;
    file.Params.Database = learner;
    file.Open();
    return QueryText(file, "SELECT count(*), max(modified_at_utc) FROM srs_answer_events UNION ALL "
                           "SELECT count(*), max(modified_at_utc) FROM srs_deck_state UNION ALL "
                           "SELECT count(*), max(modified_at_utc) FROM srs_session_state");
  };
  const std::string before = learnerRows();
  const std::filesystem::path second = Folder / "beside";
  std::filesystem::create_directories(second / "decks");
  std::filesystem::copy_file(DeckPath(), TBenchDeck::DeckPath(second.string(), kCards));
  const TBenchStudyResult beside = TBenchStudy::Run(second.string(), kCards, 45, Folder.Path());
  ASSERT_EQ(beside.Answers.size(), 45u);
  ASSERT_EQ(beside.NextCards.size(), 45u);
  for (const TBenchOperation& answer : beside.Answers) {
    EXPECT_GT(answer.FloorMs, 0);
    EXPECT_GT(answer.FloorNormalMs, 0);
    EXPECT_GT(answer.FloorWritesMs, 0);
  }
  for (const TBenchOperation& next : beside.NextCards) {
    EXPECT_GT(next.FloorMs, 0);
    EXPECT_GT(next.FloorNormalMs, 0);
    EXPECT_EQ(next.FloorWritesMs, 0);
  }
  // The answer writes add an event row for each answer, and change card, deck and session states.
  const std::string after = learnerRows();
  EXPECT_EQ(std::stoi(after), std::stoi(before) + 45) << before << " / " << after;
  EXPECT_NE(after.substr(after.find(';')), before.substr(before.find(';')));

  const std::string saved = Folder / "study.txt";
  TBenchStudy::Save(beside, saved);
  const TBenchStudyResult loaded = TBenchStudy::Load(saved);
  EXPECT_EQ(loaded.Cards, kCards);
  EXPECT_EQ(loaded.FirstCardMs, beside.FirstCardMs);
  EXPECT_EQ(loaded.FirstCardSyncs, beside.FirstCardSyncs);
  ASSERT_EQ(loaded.Answers.size(), beside.Answers.size());
  for (size_t i = 0; i < beside.Answers.size(); ++i) {
    const TBenchOperation& was = beside.Answers[i];
    const TBenchOperation& is = loaded.Answers[i];
    EXPECT_EQ(std::make_tuple(is.Ms, is.Counts.RowsRead, is.Counts.RowsWritten, is.FloorMs, is.FloorNormalMs,
                              is.FloorWritesMs, is.Syncs),
              std::make_tuple(was.Ms, was.Counts.RowsRead, was.Counts.RowsWritten, was.FloorMs, was.FloorNormalMs,
                              was.FloorWritesMs, was.Syncs));
  }

  // Latencies, first card and peak come from the study alone; the floors and the answer beside them from the second.
  TBenchStudyResult alone = study;
  alone.PeakMiB = 3.5;
  const TBenchSizeFigures figures = TBenchReport::Figures(alone, loaded);
  EXPECT_EQ(figures.PeakMiB, 3.5);
  EXPECT_EQ(figures.FirstCardMs, study.FirstCardMs);
  EXPECT_EQ(figures.RecordAnswer.MedianMs, TBenchReport::Summarise(study.Answers).MedianMs);
  EXPECT_EQ(figures.AnswerBesideFloorMs, TBenchReport::Summarise(beside.Answers).MedianMs);
  const std::string json = TBenchReport::Json({figures});
  const std::string number = "-?[0-9]+\\.[0-9]+";
  const std::string latency = "\\{\"median_ms\": " + number + ", \"p99_ms\": " + number + ", \"max_ms\": " + number +
                              ", \"statements\": " + number + "\\}";
  EXPECT_TRUE(std::regex_match(json, std::regex("\\{\"sizes\": \\{\"200\": \\{\"next_card\": " + latency +
                                                ", \"record_answer\": " + latency + ", \"answer_beside_floor_ms\": " +
                                                number + ", \"floor_answer_ms\": " + number +
                                                ", \"floor_answer_normal_ms\": " + number +
                                                ", \"floor_answer_writes_ms\": " + number +
                                                ", \"floor_next_ms\": " + number + ", \"next_beside_floor_ms\": " +
                                                number + ", \"floor_next_no_sync_ms\": " + number +
                                                ", \"syncs_per_answer_cycle\": " + number +
                                                ", \"mean_syncs_per_answer_cycle\": " + number +
                                                ", \"first_card_ms\": " + number + ", \"first_card_syncs\": [0-9]+" +
                                                ", \"returning_first_card_ms\": " + number +
                                                ", \"peak_rss_mib\": 3\\.5\\}\\}\\}")))
      << json;
}

// The floor's sync is what it is asked for: a FULL commit leaves nothing of the floor's file unsynced, a NORMAL
// one leaves its log frames for the next FULL commit to sync.
TEST_F(StudyLoopBenchTest, TheFloorSyncsItsFullCommitsAndLeavesItsNormalOnesUnsynced) {
  TPowerCutFiles::Install();
  TBenchStudy::Run(Folder.Path(), kCards, 5);
  TPowerCutFiles::Watch(Folder.At({"learner"}));
  TBenchFloor floor(Folder.At({"learner", "QuilloSRS.db"}), DeckPath());
  TStatementCounts counts;
  counts.Queries = 1;
  counts.RowsRead = 3;
  counts.RowsWritten = 2;
  const struct {
    const char* what;
    std::function<double()> run;
    bool synced;
  } steps[] = {
      {"FULL", [&] { return floor.Transaction(counts); }, true},
      {"NORMAL", [&] { return floor.Transaction(counts, false); }, false},
      {"answer writes", [&] { return floor.AnswerWrites(); }, true},
      {"NORMAL again", [&] { return floor.Transaction(counts, false); }, false},
      {"FULL again", [&] { return floor.Transaction(counts); }, true},
  };
  for (const auto& step : steps) {
    EXPECT_GT(step.run(), 0) << step.what;
    EXPECT_EQ(TPowerCutFiles::Pending() == 0, step.synced) << step.what << ": " << TPowerCutFiles::Pending();
  }
  TPowerCutFiles::Restore(TPowerCutFiles::Pending());
}

TEST(StudyLoopBenchReport, PercentilesAreNearestRanks) {
  std::vector<double> hundred;
  for (int i = 100; i >= 1; --i) hundred.push_back(i);
  const struct {
    std::vector<double> values;
    double at, rank;
  } cases[] = {
      {hundred, 0.5, 50}, {hundred, 0.99, 99}, {hundred, 1.0, 100}, {{3, 1, 2}, 0.5, 2},
      {{3, 1, 2}, 0.99, 3}, {{7}, 0.99, 7},    {{}, 0.5, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TBenchReport::Rank(c.values, c.at), c.rank) << c.values.size() << " values at " << c.at;
}

// Each target fails on its own figure alone: a set of figures that meets
// every target, and one figure at a time moved past its limit.
TEST(StudyLoopBenchReport, EachTargetFailsOnItsOwnFigure) {
  TBenchSizeFigures good;
  good.Cards = 1000;
  good.NextCard = {0.1, 1.5, 3, 20};
  good.NextBesideFloorMs = 0.11;
  good.FloorNextNoSyncMs = 0.1;
  good.SyncsPerCycle = 1;
  good.AnswerBesideFloorMs = 1.4;
  good.FloorAnswerMs = 1;
  good.FirstCardMs = 40;
  good.FirstCardSyncs = 3;
  good.ReturningFirstCardMs = 15;
  good.PeakMiB = 19;
  const auto failed = [](const TBenchSizeFigures& AFigures) {
    std::vector<std::string> lines;
    for (const std::string& line : TBenchReport::Checks({AFigures}))
      if (!line.starts_with("PASS ")) lines.push_back(line);
    return lines;
  };
  EXPECT_EQ(failed(good), std::vector<std::string>{});
  const struct {
    const char* target;
    std::function<void(TBenchSizeFigures&)> spoil;
  } cases[] = {
      {"1.2x its no-sync floor", [](TBenchSizeFigures& F) { F.NextBesideFloorMs = 0.13; }},
      {"0.13 ms", [](TBenchSizeFigures& F) { F.NextCard.MedianMs = 0.14; }},
      {"p99 <= 2 ms", [](TBenchSizeFigures& F) { F.NextCard.P99Ms = 2.1; }},
      {"exactly 1 sync", [](TBenchSizeFigures& F) { F.SyncsPerCycle = 2; }},
      {"1.5x the FULL floor", [](TBenchSizeFigures& F) { F.AnswerBesideFloorMs = 1.6; }},
      {"returning learner", [](TBenchSizeFigures& F) { F.ReturningFirstCardMs = 21; }},
      {"new learner: stores opened", [](TBenchSizeFigures& F) { F.FirstCardMs = 51; }},
      {"syncs before the first card", [](TBenchSizeFigures& F) { F.FirstCardSyncs = 4; }},
      {"peak memory", [](TBenchSizeFigures& F) { F.PeakMiB = 21; }},
  };
  for (const auto& c : cases) {
    TBenchSizeFigures spoilt = good;
    c.spoil(spoilt);
    const std::vector<std::string> lines = failed(spoilt);
    ASSERT_EQ(lines.size(), 1u) << c.target;
    EXPECT_TRUE(lines[0].starts_with("FAIL ") && lines[0].find(c.target) != std::string::npos) << lines[0];
  }
  // A slow floor excuses the 0.13 ms figure, not the ratio to it.
  TBenchSizeFigures slowFloor = good;
  slowFloor.FloorNextNoSyncMs = 0.5;
  slowFloor.NextBesideFloorMs = 0.55;
  slowFloor.NextCard.MedianMs = 0.55;
  EXPECT_EQ(failed(slowFloor), std::vector<std::string>{});
}

// The new learner's exec is checked only when it ran, against its median.
TEST(StudyLoopBenchReport, TheNewLearnersExecIsCheckedAndReportedWhenItRan) {
  TBenchSizeFigures figures;
  figures.Cards = 1000;
  const auto execLines = [&](const TBenchNewLearner& ANewLearner) {
    std::vector<std::string> lines;
    for (const std::string& line : TBenchReport::Checks({figures}, ANewLearner))
      if (line.find("exec to first card") != std::string::npos) lines.push_back(line.substr(0, 4));
    return lines;
  };
  EXPECT_EQ(execLines({}), std::vector<std::string>{});
  EXPECT_EQ(execLines({7, 50, 90}), std::vector<std::string>{"PASS"});
  EXPECT_EQ(execLines({7, 50.5, 51}), std::vector<std::string>{"FAIL"});
  EXPECT_TRUE(TBenchReport::Json({figures}, {7, 42.5, 61.25})
                  .ends_with("}}, \"new_learner_exec\": {\"runs\": 7, \"median_ms\": 42.500, \"max_ms\": 61.250}}"))
      << TBenchReport::Json({figures}, {7, 42.5, 61.25});
  EXPECT_NE(TBenchReport::Markdown({figures}, "run.", {7, 42.5, 61.25}).find("median 42.5 ms, max 61.2 ms of 7 runs"),
            std::string::npos);
}

#ifndef _WIN32
// The time runs from the start to the first line's end, not to the program's end.
TEST(StudyLoopBenchProcess, TimesAProgramToItsFirstLineAndWaitsForItsEnd) {
  const auto started = std::chrono::steady_clock::now();
  int exitCode = -1;
  const double ms =
      TBenchProcess::TimeToFirstLine("/bin/sh", {"-c", "sleep 0.2; printf 'card '; echo c1; sleep 0.4; exit 3"}, exitCode);
  const double whole =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(exitCode, 3);
  EXPECT_GE(ms, 200);
  EXPECT_LT(ms, 550);
  EXPECT_GE(whole, 600);
  EXPECT_EQ(TBenchProcess::TimeToFirstLine("/bin/sh", {"-c", "exit 0"}, exitCode), -1);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(TBenchProcess::TimeToFirstLine("/no/such/program", {}, exitCode), -1);
  EXPECT_NE(exitCode, 0);
}

// As a child reads its own start: the peak lowered to the resident set, then
// raised by what is touched after, and not by what was touched before.
// Pages mapped and unmapped directly, so that no allocator keeps them.
TEST(StudyLoopBenchProcess, ThePeakIsLoweredToTheResidentSetAndCountsWhatIsTouchedAfter) {
  constexpr size_t kMiB = 1024 * 1024;
  const auto touch = [](size_t ABytes) {
    void* pages = mmap(nullptr, ABytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    std::memset(pages, 1, ABytes);
    munmap(pages, ABytes);
  };
  touch(64 * kMiB);
  const double resident = TBenchProcess::OwnResidentMiB();
  EXPECT_GT(resident, 0);
  EXPECT_GE(TBenchProcess::OwnPeakMiB(), resident + 60);
  ASSERT_TRUE(TBenchProcess::ResetOwnPeak());
  EXPECT_LT(TBenchProcess::OwnPeakMiB(), resident + 8);
  touch(32 * kMiB);
  EXPECT_GE(TBenchProcess::OwnPeakMiB(), resident + 30);
  EXPECT_LT(TBenchProcess::OwnPeakMiB(), resident + 48);
}
#endif

}  // namespace
}  // namespace Kova
