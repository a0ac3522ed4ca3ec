// A power cut in the middle of study, during a learner's first start and
// around a rotation of the event log: the file layer drops every write the
// disk had not confirmed with a sync (or all but some first ones, or any of
// their pages), and the event log, whose writes are never synced, loses what
// such a cut can take from it. Then the learner folder is opened again. The learner must start,
// every answer recorded before the cut must be in the database and exactly
// once in the readable log, each card's state must agree with its answers, no
// plain segment may stand beside its .gz, and the database must pass its
// integrity check; studying then goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "Kova.Core.UUIDv7.h"
#include "Kova.Net.Compression.h"
#include "PowerCutFiles.h"
#include "QueryText.h"
#include "StudyLoop.h"
#include "StudyRuntime.h"
#include "StudyTestSupport.h"

namespace Kova {
namespace {

using namespace Testing;

// 2026-05-04 07:30 UTC.
constexpr int64_t kStart = 1777879800000LL;
constexpr int64_t kDayMs = 86400000LL;

// Cards whose total exposures differ from their answer rows, and answer rows without a card state.
const char* const kStateAgainstHistory =
    "SELECT (SELECT count(*) FROM srs_card_state s WHERE s.total_exposures <> "
    "(SELECT count(*) FROM srs_answer_events e WHERE e.user_uuid = s.user_uuid AND e.card_uuid = s.card_uuid)) + "
    "(SELECT count(*) FROM srs_answer_events e WHERE NOT EXISTS "
    "(SELECT 1 FROM srs_card_state s WHERE s.user_uuid = e.user_uuid AND s.card_uuid = e.card_uuid))";

// What a cut can take from the event log, none of whose writes is synced:
// the end of the current file (also inside a line), the delete of a rotated
// segment (its plain file back beside its .gz, short or empty), or the move
// of a rotation whose .gz reached the disk (the current file again holding a
// start of that .gz's lines, the lines after it gone). These are what a disk
// that keeps a start of the writes leaves; one that writes pages in any order
// and keeps a file's size loses any of the current file's pages, and those of
// a segment whose delete it lost.
enum TLogLoss { llNone, llCurrentTail, llPlainTwin, llMoveUndone, llScattered };
constexpr int llInOrder = llScattered;
const char* const LogLossNames[] = {"log as written", "end of the current file lost", "segment's delete undone",
                                    "rotation's move undone", "pages lost anywhere"};

// What reaches the disk of the learner database's unsynced writes: none, a
// start of them, or each page at random, the rest reading as before them.
enum TKept { kNone, kPrefix, kScattered };

// Stops the study where the power went off.
struct TPowerOff {};

class StudyPowerCut : public testing::Test {
protected:
  // Studies up to AAnswers answers from AStartMs on a fresh open of the
  // folder, until the power goes off; the keys of the answers recorded before
  // that go to Recorded. The stores stay open in FStores unless AFreeStores.
  // AOnAnswer sees the number of answers recorded in this study.
  void Study(int32_t AAnswers, int64_t AStartMs, uint64_t ASeed, bool AFreeStores,
             const std::function<void(int32_t)>& AOnAnswer = {}) {
    TStudyStores* stores = nullptr;
    try {
      // A cut during the first start may fail the opening itself.
      stores = New<TStudyStores>(Runtime.Runtime(), ShippedDeckFolder(), ShippedDeckId, Users);
      TStudyLoop loop(*stores, TStudyLoop::DefaultUserId, AStartMs, ASeed);
      if (Wrapper) loop.SetCallWrapper(Wrapper);
      TStudyPlan plan;
      plan.Answers = AAnswers;
      plan.AnswersPerSession = 12;
      int32_t count = 0;
      loop.Run(plan, [&](const TStudyAnswer& AAnswer) {
        // An answer whose commit the cut interrupted was never acknowledged.
        if (TPowerCutFiles::IsCut()) throw TPowerOff();
        Recorded.insert(AAnswer.CardId + " " + TSRSEventLines::FormatDayNumber(AAnswer.TimestampUTC));
        if (AOnAnswer) AOnAnswer(++count);
      });
    } catch (...) {
      // Past the cut the engine may also fail on what it never wrote.
      if (!TPowerCutFiles::IsCut()) throw;
    }
    if (AFreeStores && stores)
      stores->Free();
    else
      FStores = stores;
  }
  // The stores freed, the disk as the cut left it: the database's unsynced
  // writes undone as AKept says, the log's loss played.
  void PowerBackOn(TKept AKept, TLogLoss ALoss) {
    ++Cuts;
    const size_t pending = TPowerCutFiles::Pending();
    if (FStores) FStores->Free();
    FStores = nullptr;
    if (AKept == kScattered)
      TPowerCutFiles::RestoreScattered(Random());
    else
      TPowerCutFiles::Restore(AKept == kPrefix ? std::uniform_int_distribution<size_t>(0, pending)(Random) : 0);
    LoseUnsyncedLogWrites(ALoss);
  }
  std::string CurrentLog() const { return Users + "/" + Quillo::TQuilloRuntime::EventLogName; }
  // The newest .gz segment's name, empty when there is none.
  std::string NewestSegment() const {
    std::string newest;
    for (const std::string& name : TTempFolder::Names(Users))
      if (name.ends_with(".gz") && name > newest) newest = name;
    return newest;
  }
  std::string Gunzipped(const std::string& APath) const {
    const std::string packed = TTempFolder::ReadBytes(APath);
    TCompressionResult result;
    const TBytes text = TCompressionUtils::Decompress(TBytes(packed.begin(), packed.end()), result, caGZip);
    EXPECT_TRUE(result.Success) << APath;
    return std::string(text.begin(), text.end());
  }
  std::string StartOf(const std::string& ABytes) {
    return ABytes.substr(0, std::uniform_int_distribution<size_t>(0, ABytes.size())(Random));
  }
  void LoseUnsyncedLogWrites(TLogLoss ALoss) {
    const std::string newest = NewestSegment();
    switch (ALoss) {
      case llCurrentTail:
        if (TTempFolder::Exists(CurrentLog())) TTempFolder::WriteBytes(CurrentLog(), StartOf(TTempFolder::ReadBytes(CurrentLog())));
        break;
      case llPlainTwin:
        if (!newest.empty())
          TTempFolder::WriteBytes(Users + "/" + newest.substr(0, newest.size() - 3), StartOf(Gunzipped(Users + "/" + newest)));
        break;
      case llMoveUndone:
        if (!newest.empty()) TTempFolder::WriteBytes(CurrentLog(), StartOf(Gunzipped(Users + "/" + newest)));
        break;
      case llScattered:
        TPowerCutFiles::ScatterUnsynced(CurrentLog(), 0, Random());
        if (!newest.empty()) {
          const std::string twin = Users + "/" + newest.substr(0, newest.size() - 3);
          TTempFolder::WriteBytes(twin, Gunzipped(Users + "/" + newest));
          TPowerCutFiles::ScatterUnsynced(twin, 0, Random());
        }
        break;
      default: break;
    }
  }

  void ExpectEveryRecordedAnswerKept() {
    auto database = OpenLearnerDatabase(Users);
    EXPECT_EQ(QueryText(*database, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(QueryText(*database, kStateAgainstHistory), "0");
    std::set<std::string> stored;
    for (const TStoredAnswer& row : StoredAnswers(*database)) stored.insert(row.Key());
    for (const std::string& answer : Recorded) EXPECT_EQ(stored.count(answer), 1u) << answer << " was lost";
    // At most the answer each cut caught in its recording is there without
    // having been acknowledged, and only when its whole line stands in the log.
    EXPECT_LE(stored.size(), Recorded.size() + Cuts);
    std::vector<std::string> broken;
    std::set<std::string> logged;
    for (const TStoredAnswer& answer : LoggedAnswers(Users, broken)) logged.insert(answer.Key());
    for (const std::string& answer : stored) {
      if (Recorded.contains(answer)) continue;
      EXPECT_EQ(logged.count(answer), 1u) << answer << " was never acknowledged nor logged";
    }
  }
  // Every recorded answer once in the readable log, no line twice, and no
  // plain segment beside its .gz once the log has settled its folder.
  void ExpectEveryRecordedAnswerLoggedOnce() {
    std::vector<std::string> broken;
    std::map<std::string, int> lines;
    for (const TStoredAnswer& answer : LoggedAnswers(Users, broken)) ++lines[answer.EventId + " " + answer.Key()];
    std::map<std::string, int> byKey;
    for (const auto& [line, count] : lines) {
      EXPECT_EQ(count, 1) << line << " stands twice in the log";
      byKey[line.substr(line.find(' ') + 1)] += count;
    }
    for (const std::string& answer : Recorded) EXPECT_EQ(byKey[answer], 1) << answer << " is not in the log once";
    {
      TOwnedPtr<TTestRoot> root(New<TTestRoot>());
      auto* log = New<TStorageJSONLRotatingLineLog>(root.get(), New<TSmartFolder>(root.get(), nullptr, Users)
                                                                    ->GetFile(Quillo::TQuilloRuntime::EventLogName),
                                                    "AAAAAAAAAAAAAAAAAAAAAA", Quillo::TQuilloRuntime::EventLogMaxLines);
      ASSERT_TRUE(log->WaitForWorker(20000));
    }
    for (const std::string& name : TTempFolder::Names(Users)) {
      if (name.ends_with(".gz")) {
        EXPECT_FALSE(TTempFolder::Exists(Users + "/" + name.substr(0, name.size() - 3))) << name << " has a plain twin";
      }
    }
  }
  // After the cut the learner starts and studies on; everything recorded holds.
  void ExpectTheLearnerStartsWithEverythingKept(uint64_t ASeed, int64_t AStartMs = kStart + 5 * kDayMs) {
    Study(10, AStartMs, ASeed + 100, true);
    EXPECT_FALSE(TPowerCutFiles::IsCut());
    ExpectEveryRecordedAnswerKept();
    ExpectEveryRecordedAnswerLoggedOnce();
  }
  void Begin(const std::string& AName) {
    Recorded.clear();
    Cuts = 0;
    Users = Folder / AName;
  }

  TTempFolder Folder;
  std::string Users;
  TStudyRuntime Runtime{Folder / "support"};
  std::set<std::string> Recorded;
  // The power cuts since Begin.
  size_t Cuts = 0;
  TStudyStores* FStores = nullptr;
  std::mt19937 Random{11};
  // Wraps the engine calls of the studies from here on, when set.
  TStudyCallWrapper Wrapper;
};

// What the learner's served cards leave in the database: the session and the deck's state.
std::string ServedState(const std::string& AUsers) {
  auto database = OpenLearnerDatabase(AUsers);
  return QueryText(*database, "SELECT * FROM srs_session_state ORDER BY id") + " / " +
         QueryText(*database, "SELECT * FROM srs_deck_state ORDER BY id");
}

TEST_F(StudyPowerCut, EveryRecordedAnswerSurvivesACutWhateverReachedTheDisk) {
  const struct {
    const char* name;
    TKept kept;  // what of the unsynced writes reaches the disk before the cut
  } modes[] = {{"nothing unsynced kept", kNone}, {"a prefix of the unsynced writes kept", kPrefix}};
  for (const auto& mode : modes) {
    for (uint64_t seed = 1; seed <= 4; ++seed) {
      const TLogLoss loss = static_cast<TLogLoss>(seed % llInOrder);
      SCOPED_TRACE(std::string(mode.name) + ", " + LogLossNames[loss] + ", seed " + std::to_string(seed));
      Begin("users-" + std::to_string(seed) + (mode.kept == kPrefix ? "-prefix" : "-none"));
      Random.seed(static_cast<unsigned>(seed));
      // Anywhere from the learner database's creation to well into study.
      TPowerCutFiles::Watch(Users, std::uniform_int_distribution<size_t>(5, 120)(Random));
      Study(60, kStart, seed, false);
      ASSERT_GT(TPowerCutFiles::Opened(), 0u) << "the cut would miss the learner database";
      ASSERT_TRUE(TPowerCutFiles::IsCut()) << "the study ended before the power went off";
      PowerBackOn(mode.kept, loss);
      if (TTempFolder::Exists(Users + "/" + Quillo::TQuilloRuntime::LearnerStoreName + ".db")) ExpectEveryRecordedAnswerKept();

      // The folder opens as before and study goes on from where it was.
      ExpectTheLearnerStartsWithEverythingKept(seed);
      if (HasFailure()) return;
    }
  }
}

// A next card's commit waits for no sync: its frames stay unsynced until the
// answer's commit syncs the log, which takes them to the disk too. A cut
// right after that answer keeps what the card served wrote.
TEST_F(StudyPowerCut, TheAnswersSyncTakesTheServedCardsWritesToTheDisk) {
  Begin("users-served");
  TPowerCutFiles::Watch(Users);
  int32_t served = 0;
  size_t syncsBefore = 0;
  // What the first start left unsynced in files it has deleted since (the
  // new file's own journal, gone with the folder's first sync).
  size_t leftByTheStart = 0;
  Wrapper = [&](TStudyCall ACall, const std::function<void()>& AMake) {
    if (ACall == TStudyCall::NextCard && served == 2) leftByTheStart = TPowerCutFiles::Pending();
    syncsBefore = TPowerCutFiles::Syncs();
    AMake();
    if (ACall == TStudyCall::NextCard) {
      // Past the first start, whose schema and learner are synced.
      if (++served < 3) return;
      EXPECT_EQ(TPowerCutFiles::Syncs(), syncsBefore) << "the next card synced, card " << served;
      EXPECT_GT(TPowerCutFiles::Pending(), leftByTheStart) << "the next card wrote nothing, card " << served;
      return;
    }
    EXPECT_GT(TPowerCutFiles::Syncs(), syncsBefore) << "the answer did not sync, card " << served;
    if (served < 6) return;
    EXPECT_EQ(TPowerCutFiles::Pending(), leftByTheStart) << "the answer's sync left writes behind";
    TPowerCutFiles::Cut();
  };
  Study(10, kStart, 7, false);
  ASSERT_TRUE(TPowerCutFiles::IsCut());
  const std::string atTheCut = ServedState(Users);
  PowerBackOn(kNone, llNone);
  EXPECT_EQ(ServedState(Users), atTheCut);
  Wrapper = nullptr;
  ExpectTheLearnerStartsWithEverythingKept(7);
}

// A cut between a next card's commit and its answer's loses at most what
// the card served wrote: every answer acknowledged before stays, and the
// learner is served a card again.
TEST_F(StudyPowerCut, ACutBetweenANextCardAndItsAnswerKeepsEveryAnswer) {
  for (uint64_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Begin("users-between-" + std::to_string(seed));
    Random.seed(static_cast<unsigned>(seed));
    TPowerCutFiles::Watch(Users);
    const int32_t cutAt = std::uniform_int_distribution<int32_t>(2, 30)(Random);
    int32_t served = 0;
    Wrapper = [&](TStudyCall ACall, const std::function<void()>& AMake) {
      AMake();
      if (ACall == TStudyCall::NextCard && ++served == cutAt) TPowerCutFiles::Cut();
    };
    Study(40, kStart, seed, false);
    ASSERT_TRUE(TPowerCutFiles::IsCut()) << "the study ended before the power went off";
    EXPECT_EQ(Recorded.size(), static_cast<size_t>(cutAt - 1));
    PowerBackOn(seed % 2 == 0 ? kPrefix : kNone, static_cast<TLogLoss>(seed % llInOrder));
    Wrapper = nullptr;
    ExpectTheLearnerStartsWithEverythingKept(seed);
    if (HasFailure()) return;
  }
}

// A first start writes the new learner database's schema; a cut anywhere in
// it, whatever of it reached the disk (also all of it but the journal's
// delete), leaves a learner who starts as new.
TEST_F(StudyPowerCut, ALearnerCutDuringTheFirstStartStartsAfterwards) {
  Begin("users-first-start");
  TPowerCutFiles::Watch(Users);
  TStudyStores* stores = New<TStudyStores>(Runtime.Runtime(), ShippedDeckFolder(), ShippedDeckId, Users);
  const size_t firstStart = TPowerCutFiles::Writes();
  stores->Free();
  TPowerCutFiles::Restore(SIZE_MAX);
  ASSERT_GT(firstStart, 3u);
  // Every cut point while they are few, else an even sample of them.
  const size_t step = std::max<size_t>(1, firstStart / 24);
  for (size_t cut = 0; cut < firstStart; cut += step) {
    for (const size_t kept : {size_t{0}, SIZE_MAX, size_t{1}}) {
      SCOPED_TRACE("cut at write " + std::to_string(cut) + " of " + std::to_string(firstStart) + ", kept " +
                   std::to_string(kept == SIZE_MAX ? -1 : static_cast<int>(kept)));
      Begin("users-first-" + std::to_string(cut) + "-" + std::to_string(kept == SIZE_MAX ? 9 : kept));
      TPowerCutFiles::Watch(Users, cut);
      Study(5, kStart, cut + 1, false);
      ASSERT_TRUE(TPowerCutFiles::IsCut());
      if (FStores) FStores->Free();
      FStores = nullptr;
      // Kept: SIZE_MAX keeps every write the layer saw (a kill's disk).
      TPowerCutFiles::Restore(kept == SIZE_MAX ? TPowerCutFiles::Pending() : kept);
      ++Cuts;
      ExpectTheLearnerStartsWithEverythingKept(cut);
      if (HasFailure()) return;
    }
  }
}

// Around the log's rotation at its hundredth line: the cut falls anywhere in
// the answers that rotate, and the log loses what the cut can take of the
// rotation.
TEST_F(StudyPowerCut, ACutAroundARotationOfTheEventLogKeepsEveryAnswerOnce) {
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    const TLogLoss loss = static_cast<TLogLoss>(seed % llInOrder);
    SCOPED_TRACE(std::string(LogLossNames[loss]) + ", seed " + std::to_string(seed));
    Begin("users-rotation-" + std::to_string(seed));
    Random.seed(static_cast<unsigned>(seed));
    TPowerCutFiles::Watch(Users);
    const int32_t before = 96;
    Study(before + 20, kStart, seed, false, [&](int32_t ACount) {
      if (ACount != before) return;
      // The writes of the answers so far tell where the next few end.
      const size_t perAnswer = TPowerCutFiles::Writes() / static_cast<size_t>(before);
      TPowerCutFiles::CutAfter(std::uniform_int_distribution<size_t>(0, 8 * perAnswer)(Random));
    });
    ASSERT_TRUE(TPowerCutFiles::IsCut()) << "the study ended before the power went off";
    ASSERT_GE(Recorded.size(), static_cast<size_t>(before));
    PowerBackOn(seed % 2 == 0 ? kPrefix : kNone, loss);
    ExpectTheLearnerStartsWithEverythingKept(seed);
    if (HasFailure()) return;
  }
}

// A disk that writes pages back in any order and keeps a file's size but not
// all its data: after a cut each page written since the last sync holds what
// was written or what it held before, zeros past the old end, the event
// log's anywhere (it is never synced). Two cuts in a row, anywhere in study
// or around the log's rotation; after each next start every answer
// acknowledged has one whole line.
TEST_F(StudyPowerCut, ACutThatLosesAnyUnsyncedPageKeepsEveryAnswerOnce) {
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Begin("users-scattered-" + std::to_string(seed));
    Random.seed(static_cast<unsigned>(seed));
    for (int32_t cut = 0; cut < 2; ++cut) {
      SCOPED_TRACE("cut " + std::to_string(cut + 1));
      TPowerCutFiles::Watch(Users);
      // Every other seed's first cut falls around the rotation at the log's hundredth line.
      const int32_t before = seed % 2 == 0 && cut == 0 ? 96 : std::uniform_int_distribution<int32_t>(5, 50)(Random);
      const int64_t startMs = kStart + cut * 10 * kDayMs;
      Study(before + 20, startMs, seed * 10 + static_cast<uint64_t>(cut), false, [&](int32_t ACount) {
        if (ACount != before) return;
        const size_t perAnswer = TPowerCutFiles::Writes() / static_cast<size_t>(before);
        TPowerCutFiles::CutAfter(std::uniform_int_distribution<size_t>(0, 8 * perAnswer)(Random));
      });
      ASSERT_TRUE(TPowerCutFiles::IsCut()) << "the study ended before the power went off";
      PowerBackOn(kScattered, llScattered);
      ExpectTheLearnerStartsWithEverythingKept(seed * 10 + static_cast<uint64_t>(cut), startMs + 5 * kDayMs);
      if (HasFailure()) return;
    }
  }
}

// A disk that kept the event log's size but lost some of its writes shows
// what their blocks held before: zeros, or bytes of an older file, into which
// the lines around them run. Lost before the line of the last answer
// recorded, they leave answers without a line that reads whole as theirs, one
// run on into the tail of another line, one with a hole of zeros; a loss that
// ends where the next line starts leaves that next line whole at the end of
// the torn one. The next start, whose lines rotate the file into a segment,
// writes each answer's line that no longer reads whole again, and only those:
// after it every answer has one whole line.
TEST_F(StudyPowerCut, AnAnswerWhoseLineNoLongerReadsWholeHasItWrittenAgain) {
  struct TLoss {
    int32_t Line;     // the line the loss starts in, counted from 0
    double From, To;  // where it starts in that line and ends in the next, as parts of their lengths
    bool Zeros;       // else the blocks held the log's bytes from a little before
  };
  const struct {
    const char* Name;
    std::vector<TLoss> Losses;
  } cases[] = {
      {"a line run into the tail of another", {{40, 0.5, 0.6, false}}},
      {"a line run into the tail of another, a later one with a hole of zeros",
       {{40, 0.5, 0.6, false}, {70, 0.2, 0.1, true}}},
      {"a line torn and a later one zeroed up to the next line's start", {{40, 0.5, 0, false}, {70, 0.2, 0, true}}},
  };
  const int32_t answers = Quillo::TQuilloRuntime::EventLogMaxLines - 1;
  uint64_t seed = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Begin("users-merged-" + std::to_string(++seed));
    Study(answers, kStart, seed, true);
    ASSERT_EQ(Recorded.size(), static_cast<size_t>(answers));
    const std::string bytes = TTempFolder::ReadBytes(CurrentLog());
    std::vector<int64_t> starts{0};
    for (size_t end = bytes.find("\r\n"); end != std::string::npos; end = bytes.find("\r\n", end + 2))
      starts.push_back(static_cast<int64_t>(end) + 2);
    ASSERT_EQ(starts.size(), static_cast<size_t>(answers) + 1) << "one line for each answer";
    const auto at = [&](int32_t ALine, double APart) {
      return starts[ALine] + static_cast<int64_t>(APart * static_cast<double>(starts[ALine + 1] - 2 - starts[ALine]));
    };
    for (const TLoss& loss : c.Losses) {
      const int64_t from = at(loss.Line, loss.From), to = at(loss.Line + 1, loss.To);
      // An older file's bytes, 30 off from these: no line of it lines up with one here.
      const std::string held = loss.Zeros ? std::string(1, '\0')
                                          : bytes.substr(static_cast<size_t>(from - 30), static_cast<size_t>(to - from));
      TPowerCutFiles::LoseWrite(CurrentLog(), from, to, held);
    }
    ExpectTheLearnerStartsWithEverythingKept(seed);
    EXPECT_FALSE(NewestSegment().empty()) << "the log did not rotate";
    if (HasFailure()) return;
  }
}

// A segment of the event log goes missing: a cut right after a rotation on a
// disk that kept the new current file but lost the rename before it (what
// the rotation's sync of its folder rules out, and what a removed newest
// segment leaves), or the oldest removed or replaced by a folder by hand.
// After the next start every answer acknowledged has one readable line.
TEST_F(StudyPowerCut, AMissingSegmentOfTheEventLogHasItsLinesWrittenAgain) {
  const struct {
    const char* Name;
    bool Cut;     // the power goes off right after the rotation, which loses its rename
    bool Folder;  // the oldest segment's name then holds a folder
  } cases[] = {
      {"a rotation's rename lost", true, false},
      {"the oldest segment removed", false, false},
      {"the oldest segment replaced by a folder", false, true},
  };
  uint64_t seed = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Begin("users-missing-" + std::to_string(++seed));
    TPowerCutFiles::Watch(Users);
    // Two rotations, the second a few answers before the end.
    const int32_t answers = 2 * Quillo::TQuilloRuntime::EventLogMaxLines + 3;
    Study(answers + 10, kStart, seed, false, [&](int32_t ACount) {
      if (ACount == answers) TPowerCutFiles::CutAfter(c.Cut ? 0 : SIZE_MAX);
    });
    ASSERT_EQ(TPowerCutFiles::IsCut(), c.Cut);
    PowerBackOn(kNone, llNone);
    // By their plain names, compressed or not yet.
    std::set<std::string> segments;
    const std::string current = Quillo::TQuilloRuntime::EventLogName;
    for (std::string name : TTempFolder::Names(Users)) {
      if (name.ends_with(".gz")) name.resize(name.size() - 3);
      if (name.ends_with("." + current)) segments.insert(name);
    }
    ASSERT_EQ(segments.size(), 2u);
    const auto byTime = [](const std::string& A, const std::string& B) { return CompareCompactIds(A, B) < 0; };
    const std::string gone = Users + "/" + (c.Cut ? std::max(*segments.begin(), *segments.rbegin(), byTime)
                                                  : std::min(*segments.begin(), *segments.rbegin(), byTime));
    if (c.Cut) {
      TPowerCutFiles::LoseRename(gone);
    } else {
      std::filesystem::remove(gone);
      std::filesystem::remove(gone + ".gz");
    }
    if (c.Folder) std::filesystem::create_directory(gone + ".gz");
    ExpectTheLearnerStartsWithEverythingKept(seed);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace Kova
