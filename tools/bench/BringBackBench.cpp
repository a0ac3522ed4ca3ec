// A learner's start that brings a big gap back from the event log: the
// learner database put back from before the learner's last 10,000 or 100,000
// answers, each a distinct answer line of the journal (segments of 100 lines,
// gzipped), so the start brings every one back with the card state it derives.
// The start is the program's (StartLearner): the stores opened as
// Quillo::OpenQuilloStores opens them, which brings the gap back. Each start
// runs in a child process (this program with --start), which times it and
// reads its own peak resident set around it; the figure is
// the time per start (`BringBack/answers:0` is the same learner with no answer
// to bring back). Beside each it starts the same folder with the database that
// kept the answers (nothing to bring back): `none_ms`, `none_peak_MiB`, and
// `peak_over_none_MiB`. `BringBackSessions` brings gaps back that fall into
// many short sessions on one or a few days. The targets, printed after the
// run: the 100,000 start at most 12 times the 10,000 start, 20,000 answers in
// 800 sessions at most 2.5 times 20,000 in one, 100,000 in 4,000 sessions at
// most 12 times 10,000 in 400, and each start's peak at most 16 MiB over the
// start with nothing to bring back.
#include <benchmark/benchmark.h>

#include "BenchMain.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <vector>

#include "BenchDeck.h"
#include "Kova.Core.UUIDv7.h"
#include "Kova.Core.Units.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Runtime.h"
#include "Kova.SRS.Service.h"
#include "Kova.SRS.Storage.EventLines.h"
#include "Kova.SRS.Storage.Relational.h"
#include "Kova.Storage.Data.Relational.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.Helpers.h"
#include "Kova.Storage.JSONL.h"
#include "QuilloRuntime.h"
#include "StudyLoop.h"
#include "StudyLoopProcess.h"
#include "StudyRuntime.h"
#include "StudyStores.h"

namespace {

namespace fs = std::filesystem;

// Enough cards for 100,000 answers over 500 days, 15 new cards a day.
constexpr int32_t kDeckCards = 10000;
// What the learner database holds before the gap: studied through the study loop.
constexpr int32_t kStudied = 300;
constexpr int64_t kStudyStartMs = 1777622400000LL;
constexpr const char* kLearner = Kova::TStudyLoop::DefaultUserId;

std::string DeckId() { return Kova::TBenchDeck::DeckId(kDeckCards); }

// The start the bench times, as the program starts a learner: the stores of
// the users folder opened, which brings the answers the learner database
// lacks back from the event log (the bench deck's "deck_uuid" is its file's id).
Quillo::TQuilloStores StartLearner(Kova::TKovaObject* AOwner, Kova::TSmartFolder* ADecks,
                                   Kova::TSmartFolder* AUsers) {
  return Quillo::OpenQuilloStores(AOwner, ADecks, DeckId(), AUsers);
}

// How the answers after the study fall into days and sessions.
struct TGapShape {
  // From the study's start (08:00) to the first day's first session: a month, and 8 hours.
  int64_t FirstMorningAfterStudyMs = 30LL * 86400000 + 8LL * 3600000;
  int32_t AnswersPerDay = 200;
  int32_t AnswersPerSession = 100;
  // From the day's first session's start to the next one's; 0: each starts right after the one before.
  int64_t SessionGapMs = 3 * 3600 * 1000;
  // Before each answer's response time.
  int64_t ReadingMs = 1500;
};

// The learner's answers after the study, as the service fills the events it
// records: a new v7 id each, by default 200 answers a day from 08:00 (the
// study loop's learner lives at UTC) in two sessions of 100, a new card in
// rank order every 13th answer among reviews of the cards seen, about four
// answers in five right, wrong ones choosing one of two wrong options of the
// card's pool, response times of 0.9 to 4.9 s, each card's state before the
// answer carried along.
class TAnswerScript {
public:
  TAnswerScript(Kova::TKovaObject* AOwner, int64_t AFirstMorningMs, const TGapShape& AShape)
      : FEvent(Kova::New<Kova::TSRSAnswerEvent>(AOwner)), FShape(AShape), FMorningMs(AFirstMorningMs),
        FCards(kDeckCards + 1) {
    FEvent->UserId = kLearner;
    FEvent->DeckId = DeckId();
    FEvent->AlgoVersion = "1.0";
    FEvent->InputMode = Kova::imMC;
    FEvent->DeviceType = "desktop";
    FEvent->DeviceOS = "Windows";
  }

  const Kova::TSRSAnswerEvent& Next() {
    if (FToday == FShape.AnswersPerDay) {
      FToday = 0;
      FMorningMs += kDayMs;
    }
    if (FToday % FShape.AnswersPerSession == 0) {
      FEvent->SessionId = Kova::NewCompactUuidv7();
      FClockMs = std::max(FClockMs, FMorningMs + (FToday / FShape.AnswersPerSession) * FShape.SessionGapMs);
    }
    ++FToday;
    const bool isNew = FSeen == 0 || (FToday % kNewEvery == 0 && FSeen < kDeckCards);
    const int32_t number = isNew ? ++FSeen : 1 + Pick(FSeen);
    TCardSoFar& card = FCards[static_cast<size_t>(number)];
    const int32_t responseMs = 900 + Pick(4000);
    FClockMs += FShape.ReadingMs + responseMs;
    const Kova::TDateTime time = Kova::UnixMillisToDateTime(FClockMs);
    const Kova::TDate today = Kova::DateOf(time);
    const bool correct = Pick(5) != 0;
    const std::string id = CardId(number);

    Kova::TSRSAnswerEvent& e = *FEvent;
    e.EventId = Kova::NewCompactUuidv7();
    e.CardId = id;
    e.TimestampUTC = time;
    e.CardType = card.Exposures == 0 ? Kova::qtNew : Kova::qtDue;
    e.ResponseTimeMs = responseMs;
    e.Correct = correct;
    e.DistractorIds = {CardId(PoolMate(number, 1)), CardId(PoolMate(number, 2))};
    e.ChosenAnswerId = correct ? id : e.DistractorIds[static_cast<size_t>(Pick(2))];
    e.CorrectAnswerId = id;
    e.IsFirstShowingToday = card.LastDay != today;
    e.StageBefore = card.Stage;
    e.IntervalBefore = card.Interval;
    e.DueDateBefore = card.Due;
    e.DaysOverdue = card.Due > 0 ? static_cast<int32_t>(today - card.Due) : 0;
    e.LapseCountBefore = card.Lapses;
    e.TotalExposuresBefore = card.Exposures;
    e.ConsecutiveCorrectBefore = card.Stage;
    e.LocalDate = today;
    e.TimeOfDayLocal = Kova::TSRSService::GetTimeOfDayLocal(time);

    if (e.IsFirstShowingToday) {
      card.Stage = correct ? std::min(card.Stage + 1, 8) : std::max(card.Stage - 1, 0);
      if (!correct) ++card.Lapses;
      card.Interval = card.Stage == 0 ? 0 : 1 << (card.Stage - 1);
      card.Due = today + card.Interval;
    }
    ++card.Exposures;
    card.LastDay = today;
    return e;
  }

private:
  static constexpr int32_t kNewEvery = 13;
  static constexpr int64_t kDayMs = 86400000;
  // The bench deck's pools: card i is in pool i mod 12.
  static constexpr int32_t kPools = 12;

  struct TCardSoFar {
    int32_t Stage = 0;
    int32_t Interval = 0;
    Kova::TDate Due = 0;
    int32_t Lapses = 0;
    int32_t Exposures = 0;
    Kova::TDate LastDay = 0;
  };

  static std::string CardId(int32_t ANumber) { return "card-" + std::to_string(ANumber); }
  // The card AStep places away in the same pool, below when above is past the deck.
  static int32_t PoolMate(int32_t ANumber, int32_t AStep) {
    const int32_t above = ANumber + AStep * kPools;
    return above <= kDeckCards ? above : ANumber - AStep * kPools;
  }
  // splitmix64: the same answers on every run.
  int32_t Pick(int32_t ACount) {
    uint64_t z = (FRandom += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<int32_t>((z ^ (z >> 31)) % static_cast<uint64_t>(ACount));
  }

  Kova::TOwnedPtr<Kova::TSRSAnswerEvent> FEvent;
  TGapShape FShape;
  int64_t FMorningMs;
  int64_t FClockMs = 0;
  int32_t FToday = 0;
  int32_t FSeen = 0;
  uint64_t FRandom = 7;
  std::vector<TCardSoFar> FCards;
};

// What a child's start tells: its time, its own peak (the peak resident set
// over what the process held before it) and the learner's answer rows after it.
struct TStartFigures {
  double Ms = 0;
  double PeakMiB = 0;
  int64_t Answers = 0;
};

fs::path ResultPath(const fs::path& AFolder) { return AFolder / "start.txt"; }

// The learner's answer rows in its database.
int32_t LearnerAnswers(Kova::IDataStore& ALearner) {
  return ALearner.GetSchema()
      .GetTable("srs_answer_events")
      .Query()
      ->Where("user_uuid", Kova::rwoEquals, std::string(kLearner))
      .Count();
}

// The child: one start over AFolder, its figures written to ResultPath.
int RunStartChild(const fs::path& AFolder) {
  Kova::TStudyRuntime runtime((AFolder / "support").string());
  Kova::TOwnedPtr<Kova::TKovaObject> owner(Kova::New<Kova::TKovaObject>(runtime.Runtime()));
  auto* decks = Kova::New<Kova::TSmartFolder>(owner.get(), nullptr, (AFolder / "decks").string());
  auto* users = Kova::New<Kova::TSmartFolder>(owner.get(), nullptr, (AFolder / "users").string());
  const double resident = Kova::TBenchProcess::OwnResidentMiB();
  if (!Kova::TBenchProcess::ResetOwnPeak()) throw Kova::Exception("The process's peak memory cannot be reset");
  const auto start = std::chrono::steady_clock::now();
  const Quillo::TQuilloStores stores = StartLearner(owner.get(), decks, users);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double peak = Kova::TBenchProcess::OwnPeakMiB() - resident;
  const int32_t answers = LearnerAnswers(*stores.Learner);
  if (!dynamic_cast<Kova::TStorageJSONLRotatingLineLog*>(stores.EventLog)->WaitForWorker(600000))
    throw Kova::Exception("The event log's worker did not finish");
  owner.reset();
  std::ofstream(ResultPath(AFolder)) << ms << " " << peak << " " << answers << "\n";
  return 0;
}

// A learner folder: the bench deck, a learner database that holds kStudied
// answers of the study loop, and a journal that holds those and AGap more
// lines; the database from before the gap and the one that kept it are
// written back before each start.
class TGapLearner {
public:
  TGapLearner(const fs::path& AFolder, int32_t AGap, const TGapShape& AShape = {})
      : FFolder(Fresh(AFolder)), FGap(AGap), FShape(AShape) {
    Kova::TStudyRuntime runtime((FFolder / "support").string());
    Kova::TBenchDeck::Build(runtime.Runtime(), kDeckCards, Kova::TBenchDeck::DeckPath(FFolder.string(), kDeckCards));
    Study(runtime);
    FBefore = SaveDatabase();
    AppendGap(runtime);
  }
  ~TGapLearner() { fs::remove_all(FFolder); }

  int64_t ExpectedAnswers() const { return FStudiedRows + FGap; }

  // A start in a child over the database from before the gap (true) or the one that kept it.
  TStartFigures Start(bool ABefore) {
    if (ABefore)
      PutBack(FBefore);
    else {
      if (!FKept) throw Kova::Exception("No database kept the gap yet");
      PutBack(*FKept);
    }
    fs::remove(ResultPath(FFolder));
    const int exitCode = Kova::TBenchProcess::RunSelf({"--start", FFolder.string()});
    if (exitCode != 0) throw Kova::Exception("The start failed (" + std::to_string(exitCode) + ")");
    TStartFigures figures;
    std::ifstream(ResultPath(FFolder)) >> figures.Ms >> figures.PeakMiB >> figures.Answers;
    if (ABefore && !FKept) FKept = SaveDatabase();
    return figures;
  }

private:
  // The learner database's files by their suffixes: the file, its write-ahead log and its index.
  using TDatabaseFiles = std::map<std::string, std::string>;
  static constexpr const char* kDatabaseSuffixes[] = {"", "-wal", "-shm"};

  static fs::path Fresh(const fs::path& AFolder) {
    fs::remove_all(AFolder);
    fs::create_directories(AFolder / "users");
    fs::create_directories(AFolder / "decks");
    return AFolder;
  }

  std::string Database() const {
    return (FFolder / "users" / (std::string(Quillo::TQuilloRuntime::LearnerStoreName) + ".db")).string();
  }

  void Study(Kova::TStudyRuntime& ARuntime) {
    Kova::TStudyStores* stores = Kova::New<Kova::TStudyStores>(ARuntime.Runtime(), (FFolder / "decks").string(),
                                                               DeckId(), (FFolder / "users").string());
    {
      Kova::TStudyLoop loop(*stores, kLearner, kStudyStartMs, 1);
      Kova::TStudyPlan plan;
      plan.Answers = kStudied;
      loop.Run(plan);
    }
    FStudiedRows = LearnerAnswers(*stores->LearnerStore());
    stores->Free();
  }

  // The gap's lines appended through the event log, as the store appends
  // them, from a month after the study on; the log's worker gzips every
  // segment before this returns.
  void AppendGap(Kova::TStudyRuntime& ARuntime) {
    Kova::TOwnedPtr<Kova::TKovaObject> owner(Kova::New<Kova::TKovaObject>(ARuntime.Runtime()));
    auto* users = Kova::New<Kova::TSmartFolder>(owner.get(), nullptr, (FFolder / "users").string());
    auto* log = dynamic_cast<Kova::TStorageJSONLRotatingLineLog*>(Kova::TStorageJSONL::CreateRotatingLineLog(
        owner.get(), users->GetFile(Quillo::TQuilloRuntime::EventLogName), Kova::TStorageHelpers::DeviceId(),
        Quillo::TQuilloRuntime::EventLogMaxLines));
    TAnswerScript script(owner.get(), kStudyStartMs + FShape.FirstMorningAfterStudyMs, FShape);
    for (int32_t i = 0; i < FGap; ++i) log->AppendLine(Kova::TSRSEventLines::BuildAnswerEventLine(script.Next()));
    if (!log->WaitForWorker(600000)) throw Kova::Exception("The event log's worker did not finish");
  }

  TDatabaseFiles SaveDatabase() const {
    TDatabaseFiles files;
    for (const char* suffix : kDatabaseSuffixes) {
      std::ifstream in(Database() + suffix, std::ios::binary);
      if (in) files[suffix] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
  }

  void PutBack(const TDatabaseFiles& AFiles) const {
    for (const char* suffix : kDatabaseSuffixes) fs::remove(Database() + suffix);
    for (const auto& [suffix, bytes] : AFiles) std::ofstream(Database() + suffix, std::ios::binary) << bytes;
  }

  fs::path FFolder;
  int32_t FGap;
  TGapShape FShape;
  int64_t FStudiedRows = 0;
  TDatabaseFiles FBefore;
  std::optional<TDatabaseFiles> FKept;
};

// The middle of AValues (the upper one of an even count).
double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  return AValues.empty() ? 0 : AValues[AValues.size() / 2];
}

std::string SessionsCase(int32_t AAnswers, int32_t ASessions) {
  return "BringBackSessions/answers:" + std::to_string(AAnswers) + "/sessions:" + std::to_string(ASessions);
}

struct TCaseFigures {
  double MedianMs = 0;
  double PeakOverNoneMiB = 0;
};
// By the case's name, for the targets after the run.
std::map<std::string, TCaseFigures> Figures;

// The starts over the database from before the gap, timed, then as many
// over the database that kept it.
void MeasureBringBack(benchmark::State& state, TGapLearner& ALearner, const std::string& ACase) {
  std::vector<double> times;
  double peak = 0;
  int64_t answers = 0;
  for (auto _ : state) {
    const TStartFigures start = ALearner.Start(true);
    state.SetIterationTime(start.Ms / 1000);
    times.push_back(start.Ms);
    peak = std::max(peak, start.PeakMiB);
    answers = start.Answers;
    // A bring-back that missed an answer measures nothing.
    if (answers != ALearner.ExpectedAnswers()) {
      state.SkipWithError(("the start left " + std::to_string(answers) + " answers of " +
                           std::to_string(ALearner.ExpectedAnswers()))
                              .c_str());
      break;
    }
  }
  if (state.error_occurred()) return;
  std::vector<double> noneTimes;
  double nonePeak = 0;
  for (int64_t i = 0; i < state.iterations(); ++i) {
    const TStartFigures start = ALearner.Start(false);
    noneTimes.push_back(start.Ms);
    nonePeak = std::max(nonePeak, start.PeakMiB);
  }
  state.counters["median_ms"] = Median(times);
  state.counters["none_ms"] = Median(noneTimes);
  state.counters["peak_MiB"] = peak;
  state.counters["none_peak_MiB"] = nonePeak;
  state.counters["peak_over_none_MiB"] = peak - nonePeak;
  state.counters["answers_after_start"] = static_cast<double>(answers);
  Figures[ACase] = {Median(times), peak - nonePeak};
}

void BringBack(benchmark::State& state) {
  const auto gap = static_cast<int32_t>(state.range(0));
  try {
    TGapLearner learner(fs::temp_directory_path() / "kova-bring-back-gap-bench", gap);
    MeasureBringBack(state, learner, "BringBack/answers:" + std::to_string(gap));
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

// The gap in as many sessions one after another, 20,000 answers a day from
// midnight, each answer's response time right after the one before: every
// session brought back seeds its response times from the answers before it.
void BringBackSessions(benchmark::State& state) {
  const auto gap = static_cast<int32_t>(state.range(0));
  const auto sessions = static_cast<int32_t>(state.range(1));
  TGapShape shape;
  shape.FirstMorningAfterStudyMs = 30LL * 86400000 - 8LL * 3600000;
  shape.AnswersPerDay = 20000;
  shape.AnswersPerSession = gap / sessions;
  shape.SessionGapMs = 0;
  shape.ReadingMs = 500;
  try {
    TGapLearner learner(fs::temp_directory_path() / "kova-bring-back-gap-bench", gap, shape);
    MeasureBringBack(state, learner, SessionsCase(gap, sessions));
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

BENCHMARK(BringBack)
    ->Name("BringBack")
    ->ArgName("answers")
    ->Arg(0)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BringBackSessions)
    ->Name("BringBackSessions")
    ->ArgNames({"answers", "sessions"})
    ->Args({20000, 1})
    ->Args({20000, 800})
    ->Args({10000, 400})
    ->Args({100000, 4000})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One line per target whose figures ran, PASS or FAIL first.
void PrintTargets() {
  const auto pass = [](bool AMet) { return AMet ? "PASS " : "FAIL "; };
  const auto within = [&](const std::string& ABig, const std::string& ASmall, double ATimes) {
    const auto small = Figures.find(ASmall);
    const auto big = Figures.find(ABig);
    if (small == Figures.end() || big == Figures.end() || small->second.MedianMs <= 0) return;
    const double ratio = big->second.MedianMs / small->second.MedianMs;
    std::printf("%s%s at most %g times %s: %.2f times (%.1f ms, %.1f ms)\n", pass(ratio <= ATimes), ABig.c_str(),
                ATimes, ASmall.c_str(), ratio, big->second.MedianMs, small->second.MedianMs);
  };
  within("BringBack/answers:100000", "BringBack/answers:10000", 12);
  within(SessionsCase(20000, 800), SessionsCase(20000, 1), 2.5);
  within(SessionsCase(100000, 4000), SessionsCase(10000, 400), 12);
  for (const auto& [name, figures] : Figures)
    if (name != "BringBack/answers:0")
      std::printf("%s%s peak at most 16 MiB over the start with nothing to bring back: %.1f MiB\n",
                  pass(figures.PeakOverNoneMiB <= 16), name.c_str(), figures.PeakOverNoneMiB);
}

}  // namespace

int main(int argc, char** argv) {
  Kova::InitializeUnits({Kova::LoggerUnit, Kova::RuntimeUnit});
  int exitCode = 0;
  if (argc == 3 && std::string(argv[1]) == "--start") {
    try {
      exitCode = RunStartChild(argv[2]);
    } catch (const std::exception& e) {
      std::cerr << "BringBackBench --start: " << e.what() << std::endl;
      exitCode = 1;
    }
  } else {
    RunRegisteredBenchmarks(argc, argv);
    PrintTargets();
  }
  Kova::FinalizeUnits();
  return exitCode;
}
