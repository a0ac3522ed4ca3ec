// The event journal's append: 10,000 answer-sized lines into a log that
// rotates every 100 lines, as the program runs it. Every line is opened,
// written, flushed to disk and closed; every 100th also moves a segment,
// syncs the folder and gzips the segment. The figure is the time per line.
// And a start's replay from the level's spot on a log of 5,000 segments
// (500,000 lines), every segment known from the last start: the folder
// listed, each known segment looked for and its key checked, the current
// file read. The figure is the time per start.
// And a learner's start over a long event log, as the program starts its
// stores (Quillo::OpenQuilloStores: the deck opened, the event log created
// over the users folder, the learner database's guard, the learner store
// opened and the SRS subsystem made, whose take-in of the event log reads
// from the level's spot), with
// 1,000 and 5,000 older segments of 100 lines (and none), every segment known
// from the start before. The log's worker finishes its first sweep outside
// the timing, as the learner does not wait for it. The figure is
// the time per start; target: the 5,000 start at most 3.5 times the 1,000
// start. Counted through the log's file operations, per start: the folder's
// listings (`listings`), the reads of known segments (`known_segment_reads`)
// and, on one more start after a segment was added, the reads of that new
// one (`new_segment_reads`).
// And a start of the study tool over a learner database put back from before
// the learner's last 1,000 answers, which it brings back from the event log,
// beside the same start with nothing to bring back.
// And the same learner's first start over 1,000 older segments whose keys it
// does not know: before each start every segment gets a new time of last
// write, as a copy of the learner's folder to another disk gives them, so the
// start reads every segment and checks each line before the level's; the
// target: at most 3 times the start over the same segments known.
#include <benchmark/benchmark.h>

#include "BenchMain.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "BenchDeck.h"
#include "Kova.Core.UUIDv7.h"
#include "Kova.Core.Units.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Runtime.h"
#include "Kova.SRS.Storage.EventLines.h"
#include "Kova.SRS.Storage.Relational.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Net.Compression.h"
#include "Kova.Storage.Helpers.h"
#include "Kova.Storage.JSONL.h"
#include "QuilloRuntime.h"
#include "StudyLoop.h"
#include "StudyRuntime.h"
#include "StudyStores.h"

namespace {

const std::string kLine =
    R"({"event_id":"AZgq3yT1cXK8bmSxV0nEhw","user_id":"u1","deck_id":"d1","card_id":"c1042",)"
    R"("correct":true,"response_time_ms":1834,"stage_before":3,"timestamp_utc":46367.51234})";
const std::string kDevice = "DEVICEdevice0123456789";

// A gzipped segment of 100 lines.
Kova::TBytes PackedSegment(const std::string& ALine = kLine) {
  std::string segment;
  for (int32_t i = 0; i < 100; ++i) segment += ALine + "\r\n";
  return Kova::TCompressionUtils::Compress(Kova::TBytes(segment.begin(), segment.end()), Kova::caGZip,
                                           Kova::clFastest);
}

// Writes APacked into AFolder as a segment of a fresh id made on ADevice;
// gives its name.
std::string WriteSegment(const std::filesystem::path& AFolder, const Kova::TBytes& APacked,
                         const std::string& ADevice = kDevice) {
  const std::string name = Kova::NewCompactUuidv7() + "." + ADevice + ".srs.events.jsonl.gz";
  std::ofstream out(AFolder / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(APacked.data()), static_cast<std::streamsize>(APacked.size()));
  return name;
}

void AppendLine(benchmark::State& state) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kova-jsonl-bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  {
    Kova::TOwnedPtr<Kova::TKovaRuntime> root(Kova::New<Kova::TKovaRuntime>());
    Kova::TKovaFile* file = Kova::New<Kova::TKovaFile>(root.get(), nullptr, (folder / "srs.events.jsonl").string());
    Kova::IStorageLineLog* log =
        Kova::TStorageJSONL::CreateRotatingLineLog(root.get(), file, kDevice, 100);
    for (auto _ : state) log->AppendLine(kLine);
  }
  std::filesystem::remove_all(folder);
}

BENCHMARK(AppendLine)->Name("AppendLine/rotating-every-100")->Iterations(10000)->Unit(benchmark::kMicrosecond);

void ReplayFromSpot(benchmark::State& state) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kova-jsonl-replay-bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const Kova::TBytes packed = PackedSegment();
  for (int32_t i = 0; i < 5000; ++i) WriteSegment(folder, packed);
  {
    Kova::TOwnedPtr<Kova::TKovaRuntime> root(Kova::New<Kova::TKovaRuntime>());
    Kova::TKovaFile* file = Kova::New<Kova::TKovaFile>(root.get(), nullptr, (folder / "srs.events.jsonl").string());
    Kova::IStorageLineLog* log = Kova::TStorageJSONL::CreateRotatingLineLog(root.get(), file, kDevice, 100);
    const Kova::TStorageLineSpot spot = log->AppendLine(kLine);
    const Kova::TStorageLineVisitor ignore = [](const std::string&, const Kova::TStorageLineSpot&) {};
    // The start before read every segment.
    Kova::TStorageSegmentKeys known;
    if (!log->ProcessLinesFrom(spot, ignore, known) || known.size() != 5000) state.SkipWithError("no replay");
    for (auto _ : state) {
      Kova::TStorageSegmentKeys readable = known;
      benchmark::DoNotOptimize(log->ProcessLinesFrom(spot, ignore, readable));
    }
  }
  std::filesystem::remove_all(folder);
}

BENCHMARK(ReplayFromSpot)->Name("ReplayFromSpot/5000-segments-known")->Iterations(20)->Unit(benchmark::kMillisecond);

constexpr int32_t kCards = 100;

// AFolder made anew with empty "users" and "decks" folders.
std::filesystem::path Fresh(const std::filesystem::path& AFolder) {
  std::filesystem::remove_all(AFolder);
  std::filesystem::create_directories(AFolder / "users");
  std::filesystem::create_directories(AFolder / "decks");
  return AFolder;
}

// Standard operations that count the folder's listings and the reads of
// segment files; the log's worker calls them too.
class TCountingFileOperations : public Kova::TStandardFileOperations {
public:
  std::atomic<int> Listings = 0;
  std::atomic<int> SegmentReads = 0;
  std::atomic<int> NewSegmentReads = 0;
  std::string NewSegment;

  Kova::TBytes ReadBinaryFile(const std::string& APath) override {
    const bool isNew = !NewSegment.empty() && APath.ends_with(NewSegment);
    if (APath.ends_with(".gz")) ++(isNew ? NewSegmentReads : SegmentReads);
    return TStandardFileOperations::ReadBinaryFile(APath);
  }
  std::vector<std::string> GetFiles(const std::string& APath, const std::string& AMask) override {
    ++Listings;
    return TStandardFileOperations::GetFiles(APath, AMask);
  }
  void Reset() {
    Listings = 0;
    SegmentReads = 0;
    NewSegmentReads = 0;
  }
};

// One learner folder with its deck and its stores, started again and again
// as the program starts them, in a runtime of its own (the device id is kept
// in its support folder).
class TLearner {
public:
  TLearner(const std::filesystem::path& AFolder, int32_t ASegments)
      : FFolder(Fresh(AFolder)), FRuntime((FFolder / "support").string()) {
    Kova::TBenchDeck::Build(FRuntime.Runtime(), kCards, Kova::TBenchDeck::DeckPath(FFolder.string(), kCards));
    const std::string device = Kova::TStorageHelpers::DeviceId();
    for (int32_t i = 0; i < ASegments; ++i) WriteSegment(FFolder / "users", FPacked, device);
    // The first start reads the whole log, the second from the level's spot;
    // an answer after each keeps what it found.
    for (int i = 0; i < 2; ++i) {
      Start();
      Answer();
      Stop();
    }
  }
  ~TLearner() { std::filesystem::remove_all(FFolder); }

  // Gives the next start a segment it has not seen.
  void AddSegment() { Ops->NewSegment = WriteSegment(FFolder / "users", FPacked, Kova::TStorageHelpers::DeviceId()); }

  // Gives every segment a new time of last write, as a copy to another disk
  // does: the next start knows none of their keys.
  void TouchSegments() {
    FTouched += std::chrono::seconds(1);
    for (const auto& entry : std::filesystem::directory_iterator(FFolder / "users"))
      if (entry.path().extension() == ".gz") std::filesystem::last_write_time(entry.path(), FTouched);
  }

  void Start() {
    FStart = Kova::New<Kova::TKovaObject>(FRuntime.Runtime());
    auto* users = Kova::New<Kova::TSmartFolder>(FStart, nullptr, (FFolder / "users").string(), Ops);
    auto* decks = Kova::New<Kova::TSmartFolder>(FStart, nullptr, (FFolder / "decks").string());
    FStores = Quillo::OpenQuilloStores(FStart, decks, Kova::TBenchDeck::DeckId(kCards), users);
  }

  // Lets the log's worker finish its first sweep, then frees the stores.
  void Stop() {
    dynamic_cast<Kova::TStorageJSONLRotatingLineLog*>(FStores.EventLog)->WaitForWorker(60000);
    FStart->Free();
  }

  void Answer() { FStores.Adapter->WriteEvent(NewAnswer().get()); }

  const std::shared_ptr<TCountingFileOperations> Ops = std::make_shared<TCountingFileOperations>();

private:
  Kova::TOwnedPtr<Kova::TSRSAnswerEvent> NewAnswer() {
    Kova::TOwnedPtr<Kova::TSRSAnswerEvent> event(Kova::New<Kova::TSRSAnswerEvent>(FRuntime.Runtime()));
    event->EventId = Kova::NewCompactUuidv7();
    event->UserId = "u1";
    event->DeckId = Kova::TBenchDeck::DeckId(kCards);
    event->CardId = "card-1";
    event->SessionId = "s1";
    event->TimestampUTC = 46000;
    return event;
  }

  std::filesystem::path FFolder;
  Kova::TStudyRuntime FRuntime;
  // Answer lines as the store writes them: a start checks each line it reads before its spot.
  const Kova::TBytes FPacked = PackedSegment(Kova::TSRSEventLines::BuildAnswerEventLine(*NewAnswer()));
  Kova::TKovaObject* FStart = nullptr;
  Quillo::TQuilloStores FStores;
  std::filesystem::file_time_type FTouched = std::filesystem::file_time_type::clock::now();
};

void Start(benchmark::State& state) {
  const auto segments = static_cast<int32_t>(state.range(0));
  TLearner learner(std::filesystem::temp_directory_path() / "kova-log-start-bench", segments);
  learner.Ops->Reset();
  for (auto _ : state) {
    learner.Start();
    state.PauseTiming();
    learner.Stop();
    state.ResumeTiming();
  }
  const auto perStart = [&](int ACount) {
    return static_cast<double>(ACount) / static_cast<double>(state.iterations());
  };
  state.counters["listings"] = perStart(learner.Ops->Listings);
  state.counters["known_segment_reads"] = perStart(learner.Ops->SegmentReads);
  learner.AddSegment();
  learner.Ops->Reset();
  learner.Start();
  learner.Stop();
  state.counters["new_segment_reads"] = learner.Ops->NewSegmentReads.load();
}

BENCHMARK(Start)
    ->Name("Start/older-segments")
    ->Arg(0)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// A learner whose database was put back from before its last 1,000 answers,
// started as the study tool starts (the stores opened, then the answers the
// database lacks brought back from the event log for the learner and deck
// resolved); beside it the same start over the database that kept them,
// with nothing to bring back.
class TPutBackLearner {
public:
  static constexpr int32_t kDeckCards = 1000;
  static constexpr int64_t kStartMs = 1777622400000LL;

  explicit TPutBackLearner(const std::filesystem::path& AFolder)
      : FFolder(AFolder), FRuntime((Fresh(AFolder) / "support").string()) {
    Kova::TBenchDeck::Build(FRuntime.Runtime(), kDeckCards, Kova::TBenchDeck::DeckPath(FFolder.string(), kDeckCards));
    Study(50, kStartMs);
    FBefore = ReadFile(Learner());
    Study(1000, kStartMs + 30LL * 86400000);
    FAfter = ReadFile(Learner());
  }
  ~TPutBackLearner() { std::filesystem::remove_all(FFolder); }

  // The learner database as it was before the 1,000 answers, or after them.
  void PutBack(bool ABefore) {
    for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(Learner() + suffix);
    std::ofstream(Learner(), std::ios::binary | std::ios::trunc) << (ABefore ? FBefore : FAfter);
  }
  void Start() {
    FStores = Kova::New<Kova::TStudyStores>(FRuntime.Runtime(), (FFolder / "decks").string(),
                                            Kova::TBenchDeck::DeckId(kDeckCards), (FFolder / "users").string());
    Kova::TStudyLoop loop(*FStores, Kova::TStudyLoop::DefaultUserId, kStartMs, 1);
  }
  void Stop() {
    dynamic_cast<Kova::TStorageJSONLRotatingLineLog*>(FStores->EventLog())->WaitForWorker(60000);
    FStores->Free();
  }
  // The answers the learner database holds.
  int64_t Answers() {
    Start();
    const int64_t count = FStores->LearnerStore()->GetSchema().GetTable("srs_answer_events").Query()->Count();
    Stop();
    return count;
  }

private:
  void Study(int32_t AAnswers, int64_t AStartMs) {
    Kova::TStudyStores* stores = Kova::New<Kova::TStudyStores>(
        FRuntime.Runtime(), (FFolder / "decks").string(), Kova::TBenchDeck::DeckId(kDeckCards),
        (FFolder / "users").string());
    {
      Kova::TStudyLoop loop(*stores, Kova::TStudyLoop::DefaultUserId, AStartMs, 1);
      Kova::TStudyPlan plan;
      plan.Answers = AAnswers;
      loop.Run(plan);
    }
    stores->Free();
  }
  std::string Learner() const { return (FFolder / "users" / "QuilloSRS.db").string(); }
  static std::string ReadFile(const std::string& APath) {
    std::ifstream in(APath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::path FFolder;
  Kova::TStudyRuntime FRuntime;
  std::string FBefore;
  std::string FAfter;
  Kova::TStudyStores* FStores = nullptr;
};

void StartBringingBack(benchmark::State& state) {
  const bool putBack = state.range(0) != 0;
  TPutBackLearner learner(std::filesystem::temp_directory_path() / "kova-bring-back-bench");
  for (auto _ : state) {
    state.PauseTiming();
    learner.PutBack(putBack);
    state.ResumeTiming();
    learner.Start();
    state.PauseTiming();
    learner.Stop();
    state.ResumeTiming();
  }
  learner.PutBack(putBack);
  state.counters["answers_after_start"] = static_cast<double>(learner.Answers());
}

BENCHMARK(StartBringingBack)
    ->Name("Start/brought-back")
    ->ArgName("answers")
    ->Arg(0)
    ->Arg(1000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The same learner's start after every segment got a new time of last write:
// each is read and its lines checked.
void UnseenStart(benchmark::State& state) {
  TLearner learner(std::filesystem::temp_directory_path() / "kova-log-unseen-start-bench",
                   static_cast<int32_t>(state.range(0)));
  learner.Ops->Reset();
  for (auto _ : state) {
    state.PauseTiming();
    learner.TouchSegments();
    state.ResumeTiming();
    learner.Start();
    state.PauseTiming();
    learner.Stop();
    state.ResumeTiming();
  }
  state.counters["segment_reads"] =
      static_cast<double>(learner.Ops->SegmentReads) / static_cast<double>(state.iterations());
}

BENCHMARK(UnseenStart)->Name("Start/unseen-segments")->Arg(1000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Kova::InitializeUnits({Kova::LoggerUnit, Kova::RuntimeUnit});
  RunRegisteredBenchmarks(argc, argv);
  Kova::FinalizeUnits();
  return 0;
}
