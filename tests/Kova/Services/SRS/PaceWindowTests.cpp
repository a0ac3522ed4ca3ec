// The pace window against the learner database it stands for: kept as a
// replay keeps it, adding each answer before its row goes in, and asked for
// days that go on, go back past what it holds and jump past its window, it
// gives what a window that reads the database afresh gives.
#include <random>

#include "Kova.SRS.Engine.h"
#include "Kova.SRS.PaceWindow.h"
#include "Kova.SRS.Repository.h"
#include "StorageTestSupport.h"

namespace Kova {
namespace {

using namespace Testing;

const std::string kLearner = "user-1";

class SRSPaceWindow : public TStorageTest {
protected:
  void SetUp() override {
    TStorageTest::SetUp();
    Open();
    Repository = New<TSRSRepository>(Root.get(), New<TSRSEngine>(Root.get()), Adapter);
  }

  TSRSRepository* Repository = nullptr;
};

TEST_F(SRSPaceWindow, GivesWhatAFreshReadOfTheDatabaseGives) {
  std::mt19937 random(11);
  const auto pick = [&](int32_t ACount) { return static_cast<int32_t>(random() % static_cast<uint32_t>(ACount)); };
  // Events of the deck (in either case), of another deck and of another
  // learner, each flag and response time telling or not, at times that
  // mostly go on, sometimes meet again, go back or jump ahead.
  const auto write = [&](int32_t AIndex, TDateTime ATime, TSRSPaceWindow* AKept) {
    TOwnedPtr<TSRSAnswerEvent> event(FullAnswerEvent(Root.get()));
    event->EventId = "e" + std::to_string(AIndex);
    event->UserId = pick(8) == 0 ? "user-2" : kLearner;
    event->DeckId = std::vector<std::string>{"es-nl", "ES-NL", "fr-nl"}[static_cast<size_t>(pick(3))];
    event->SessionId = "s" + std::to_string(AIndex / 5);
    event->TimestampUTC = ATime;
    event->LocalDate = DateOf(ATime);
    event->ResponseTimeMs = std::vector<int32_t>{200, 300, 1500, 4000, 9000, 61000}[static_cast<size_t>(pick(6))];
    event->IsFirstShowingToday = pick(5) != 0;
    event->IsDopamineCard = pick(8) == 0;
    event->TotalExposuresBefore = pick(6);
    if (AKept) AKept->Add(*event);
    Adapter->WriteEvent(event.get());
  };
  TDateTime time = 46000.25;
  for (int32_t i = 0; i < 150; ++i) write(i, time += 0.05 * pick(20), nullptr);
  TSRSPaceWindow kept;
  // Comparisons whose times are not all empty.
  int32_t held = 0;
  for (int32_t i = 150; i < 900; ++i) {
    const int32_t step = pick(40);
    if (step == 0)
      time -= 100 + pick(60);
    else if (step == 1)
      time += 95 + pick(30);
    else if (step > 3)
      time += 0.004 * pick(100);
    // The ceiling changes as the deck's baseline does.
    const int32_t ceiling = pick(4) == 0 ? 5000 : 60000;
    if (i % 3 == 0) {
      const TDate today = DateOf(time);
      const std::deque<int32_t> paces = kept.Paces(*Repository, kLearner, "es-nl", today, 300, ceiling);
      EXPECT_EQ(paces, TSRSPaceWindow().Paces(*Repository, kLearner, "es-nl", today, 300, ceiling))
          << "event " << i << ", day " << today;
      held += paces.empty() ? 0 : 1;
    }
    write(i, time, &kept);
  }
  EXPECT_GT(held, 150);
}

}  // namespace
}  // namespace Kova
