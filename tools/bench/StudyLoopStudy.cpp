/*
 * Studies one deck as a simulated learner and times the study loop's calls through a wrapper set
 * on the loop. The wrapper takes differences of running statement and sync counters and of a
 * steady clock and, given an earlier study's folder, times the floor from those counts before the
 * loop goes on. The first call is kept apart, since its figures include opening the stores.
 * RunAndReturn opens the stores again after Run has let go of its own, and Save and Load carry a
 * result through a text file.
 */
#include "StudyLoopStudy.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "BenchDeck.h"
#include "Kova.Core.Exceptions.h"
#include "Kova.Platform.DateTime.h"
#include "StudyLoop.h"
#include "StudyLoopFloor.h"
#include "StudyLoopSyncs.h"
#include "StudyRuntime.h"
#include "StudyStores.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

using TClockTime = std::chrono::steady_clock;

constexpr uint64_t kSeed = 20260302;
// With three sessions a day this makes 120 answers a simulated day, so a plan of 300 answers
// reaches into the third day.
constexpr int32_t kAnswersPerSession = 40;
constexpr int32_t kSessionsPerDay = 3;
// Longer than the session time-out: the next request rotates the session.
constexpr int64_t kIdleGapMs = 20 * 60 * 1000;
constexpr int32_t kMorningHour = 8;

double MsSince(TClockTime::time_point AStart) {
  return std::chrono::duration<double, std::milli>(TClockTime::now() - AStart).count();
}

// The totals are read and not reset, so one measurement does not disturb another. The result is
// filled by position and has to follow the field order of TStatementCounts.
TStatementCounts CountsSince(const TStatementCounts& ABefore) {
  const TStatementCounts now = TDatabaseConnection::StatementCounts();
  return {now.Statements - ABefore.Statements, now.Queries - ABefore.Queries, now.RowsRead - ABefore.RowsRead,
          now.RowsWritten - ABefore.RowsWritten};
}

// Times AStep and counts its statements.
TBenchOperation Measure(const std::function<void()>& AStep) {
  // Both counters are read before the clock starts and again after it has stopped, which keeps the
  // cost of reading them out of Ms.
  const TStatementCounts before = TDatabaseConnection::StatementCounts();
  const uint64_t syncs = TBenchSyncs::Count();
  const auto start = TClockTime::now();
  AStep();
  TBenchOperation operation;
  operation.Ms = MsSince(start);
  operation.Counts = CountsSince(before);
  operation.Syncs = TBenchSyncs::Count() - syncs;
  return operation;
}

// The floor of AOperation, timed after it. NORMAL last: the next FULL commit
// on the floor's file also syncs what it left in the log.
void MeasureFloor(TBenchFloor& AFloor, TStudyCall ACall, TBenchOperation& AOperation) {
  // The operation's counts and syncs are complete by now, so the floor's own commits do not enter
  // them.
  AOperation.FloorMs = AFloor.Transaction(AOperation.Counts);
  if (ACall == TStudyCall::Answer) AOperation.FloorWritesMs = AFloor.AnswerWrites();
  AOperation.FloorNormalMs = AFloor.Transaction(AOperation.Counts, false);
}

// A returning learner's start: the stores of AFolder opened again, to the first card.
double ReturningFirstCardMs(TStudyRuntime& ARuntime, const std::filesystem::path& AFolder, int32_t ACards) {
  // The runtime already exists, so the time covers opening the stores, making the loop and
  // choosing the card, as the first card's time in Run does.
  const auto opening = TClockTime::now();
  TOwnedPtr<TStudyStores> stores(New<TStudyStores>(ARuntime.Runtime(), (AFolder / "decks").string(),
                                                   TBenchDeck::DeckId(ACards), (AFolder / "learner").string()));
  // 91 days after the start time Run gives its loop, at the same hour.
  TStudyLoop loop(*stores, TStudyLoop::DefaultUserId, DateTimeToUnixMillis(EncodeDateTime({2026, 6, 1, 7, 0, 0, 0})),
                  kSeed);
  loop.NextCard();
  return MsSince(opening);
}

}  // namespace

// The locals are destroyed in reverse order: the loop before the stores it works on, and the
// stores before the runtime they were made with.
TBenchStudyResult TBenchStudy::Run(const std::string& AFolder, int32_t ACards, int32_t AAnswers,
                                   const std::string& AFloorFolder) {
  KOVA_TRACK();
  TBenchStudyResult result;
  result.Cards = ACards;
  const std::filesystem::path folder(AFolder);
  // The floor attaches the earlier study's deck: with the one this study's stores hold open, the
  // engine refused the floor's commits as locked.
  const std::filesystem::path floorFolder(AFloorFolder);
  const std::unique_ptr<TBenchFloor> floor =
      AFloorFolder.empty() ? nullptr
                           : std::make_unique<TBenchFloor>((floorFolder / "learner" / "QuilloSRS.db").string(),
                                                           TBenchDeck::DeckPath(AFloorFolder, ACards));
  // A SQLite connection keeps the file layer it was opened with, so the counting layer has to be
  // in place before the stores open.
  TBenchSyncs::Install();
  TStudyRuntime runtime((folder / "support").string());
  // Both starting points are taken after the runtime is made, which leaves its start-up out of the
  // first card's figures.
  const uint64_t syncs = TBenchSyncs::Count();
  const auto opening = TClockTime::now();
  TOwnedPtr<TStudyStores> stores(New<TStudyStores>(runtime.Runtime(), (folder / "decks").string(),
                                                   TBenchDeck::DeckId(ACards), (folder / "learner").string()));
  // Monday 2 March 2026, 07:00 UTC, in a zone at UTC.
  TStudyLoop loop(*stores, TStudyLoop::DefaultUserId, DateTimeToUnixMillis(EncodeDateTime({2026, 3, 2, 7, 0, 0, 0})),
                  kSeed);
  bool first = true;
  // The first call yields only the two first-card figures, counted from the opening of the stores,
  // and returns before any floor is timed. With 300 answers the loop asks for 301 cards counting
  // the one after the last answer; the first is left out, so both lists hold 300 operations.
  loop.SetCallWrapper([&](TStudyCall ACall, const std::function<void()>& AMake) {
    TBenchOperation operation = Measure(AMake);
    if (first) {
      result.FirstCardMs = MsSince(opening);
      result.FirstCardSyncs = TBenchSyncs::Count() - syncs;
      first = false;
      return;
    }
    if (floor) MeasureFloor(*floor, ACall, operation);
    (ACall == TStudyCall::NextCard ? result.NextCards : result.Answers).push_back(operation);
  });
  TStudyPlan plan;
  plan.Answers = AAnswers;
  plan.AnswersPerSession = kAnswersPerSession;
  plan.SessionsPerDay = kSessionsPerDay;
  plan.IdleGapMs = kIdleGapMs;
  plan.MorningHour = kMorningHour;
  // The card after the last answer is timed too: one next card per answer.
  if (loop.Run(plan) == AAnswers) loop.NextCard();
  return result;
}

TBenchStudyResult TBenchStudy::RunAndReturn(const std::string& AFolder, int32_t ACards, int32_t AAnswers,
                                            const std::string& AFloorFolder) {
  KOVA_TRACK();
  TBenchStudyResult result = Run(AFolder, ACards, AAnswers, AFloorFolder);
  // Run's stores and runtime are gone when it returns, so this start opens everything anew on the
  // files they left.
  TStudyRuntime runtime((std::filesystem::path(AFolder) / "support").string());
  result.ReturningFirstCardMs = ReturningFirstCardMs(runtime, AFolder, ACards);
  return result;
}

void TBenchStudy::Save(const TBenchStudyResult& AResult, const std::string& APath) {
  KOVA_TRACK();
  std::ofstream out(APath);
  // With 17 significant digits a double reads back as the same value; the default of 6 would turn
  // 1234.5678 into 1234.57.
  out.precision(17);
  out << "cards " << AResult.Cards << "\nfirst " << AResult.FirstCardMs << "\nfirstsyncs " << AResult.FirstCardSyncs
      << "\nreturning " << AResult.ReturningFirstCardMs << "\npeak " << AResult.PeakMiB << "\n";
  const auto write = [&](const char* AKind, const std::vector<TBenchOperation>& AOperations) {
    for (const TBenchOperation& o : AOperations)
      out << AKind << " " << o.Ms << " " << o.Counts.Statements << " " << o.Counts.Queries << " " << o.Counts.RowsRead
          << " " << o.Counts.RowsWritten << " " << o.FloorMs << " " << o.FloorNormalMs << " " << o.FloorWritesMs
          << " " << o.Syncs << "\n";
  };
  write("next", AResult.NextCards);
  write("answer", AResult.Answers);
  // A stream that failed stays failed, so this one check also catches a file that could not be
  // opened and any earlier write that went wrong.
  if (!out.flush()) throw EKovaException("Cannot write the study result " + APath);
}

TBenchStudyResult TBenchStudy::Load(const std::string& APath) {
  KOVA_TRACK();
  std::ifstream in(APath);
  if (!in) throw EKovaException("No study result in " + APath);
  TBenchStudyResult result;
  std::string kind;
  while (in >> kind) {
    if (kind == "cards") {
      in >> result.Cards;
    } else if (kind == "first") {
      in >> result.FirstCardMs;
    } else if (kind == "firstsyncs") {
      in >> result.FirstCardSyncs;
    } else if (kind == "returning") {
      in >> result.ReturningFirstCardMs;
    } else if (kind == "peak") {
      in >> result.PeakMiB;
    } else {
      // The fields are read in the order Save writes them, so a new figure has to go in at the
      // same place in both.
      TBenchOperation o;
      in >> o.Ms >> o.Counts.Statements >> o.Counts.Queries >> o.Counts.RowsRead >> o.Counts.RowsWritten >> o.FloorMs >>
          o.FloorNormalMs >> o.FloorWritesMs >> o.Syncs;
      (kind == "next" ? result.NextCards : result.Answers).push_back(o);
    }
  }
  return result;
}

}  // namespace Kova
