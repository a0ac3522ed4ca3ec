// The study-session adapter over the real engine and a small deck: what the
// learner answers reaches the learner database and the event log.
#include <algorithm>
#include <chrono>
#include <thread>

#include "AdapterTestSupport.h"
#include "Kova.Core.Threading.Safe.h"
#include "QueryText.h"

namespace Quillo::Testing {
namespace {

using Kova::Testing::QueryText;

class RealEngineTest : public AdapterTest {
protected:
  int AnswerRows() {
    return std::stoi(QueryText(*LearnerStore->GetSchema().GetProvider()->Connection(),
                               "SELECT count(*) FROM srs_answer_events"));
  }
  int LogLines() const {
    const std::string text = TTempFolder::ReadBytes(UsersPath("srs.events.jsonl"));
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  }
  int32_t RightIndex() const { return Adapter->GetCurrentCard().CorrectIndex; }
};

TEST_F(RealEngineTest, EachFirstAttemptIsOneAnswerRowAndOneLogLineAndAQuitRightAfterAnswersLosesNone) {
  NewAdapter();
  StartAndShow();
  Adapter->SelectAnswer(RightIndex(), 1);
  Adapter->ProceedToNextCard();
  Drain();
  Adapter->RecordWrongAnswer(WrongIndex());
  Adapter->SelectAnswer(RightIndex(), 2);
  Adapter->ProceedToNextCard();
  Drain();
  EXPECT_EQ(AnswerRows(), 2);
  EXPECT_EQ(LogLines(), 2);
  ASSERT_TRUE(Adapter->GetGamePhase() == gpShowingQuestion || Adapter->GetGamePhase() == gpCalibrating);

  // The answer waits behind other work when the application begins to shut down.
  Adapter->RunInBackground([] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }, "Test.Busy");
  Adapter->SelectAnswer(RightIndex(), 1);
  TGlobalShutdownManager::InitiateShutdown();
  Adapter->Free();
  EXPECT_EQ(AnswerRows(), 3);
  EXPECT_EQ(LogLines(), 3);
  EXPECT_EQ(Raised, std::vector<std::string>{});
}

}  // namespace
}  // namespace Quillo::Testing
