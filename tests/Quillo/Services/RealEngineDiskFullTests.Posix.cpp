// The study-session adapter over the real engine when the disk is full: an
// answer the engine could not write leaves its card answerable, and the
// learner's next attempt at it is the one recorded once there is room again.
#include "AdapterTestSupport.h"
#include "FileSizeLimit.h"
#include "QueryText.h"

namespace Quillo::Testing {
namespace {

using Kova::Testing::QueryText;
using Kova::Testing::TFileSizeLimit;

class DiskFullTest : public AdapterTest {
protected:
  std::string AnswerRows() {
    return QueryText(*LearnerStore->GetSchema().GetProvider()->Connection(),
                     "SELECT count(*), coalesce(group_concat(correct), '') FROM srs_answer_events");
  }
};

TEST_F(DiskFullTest, AnAnswerTheEngineCouldNotWriteLeavesTheCardAnswerable) {
  NewAdapter();
  StartAndShow();
  const std::string card = Adapter->GetCurrentCard().WordId;
  const TQuilloGamePhase phase = Adapter->GetGamePhase();
  const int changesBefore = StateChanges;
  {
    // No file of the process can grow: the event log's line, the database's
    // row and the daily-activity file all meet a full disk.
    TFileSizeLimit full(1);
    Counter.Advance(2000);
    Adapter->RecordWrongAnswer(WrongIndex());
    Drain();
  }
  EXPECT_EQ(AnswerRows(), "0|");
  ASSERT_FALSE(Raised.empty());
  // The engine's error names the file it could not write.
  EXPECT_NE(Raised.back().find(UsersPath("")), std::string::npos) << Raised.back();
  // The same card, shown again as it was before the answer.
  EXPECT_EQ(StateChanges - changesBefore, 1);
  EXPECT_EQ(Adapter->GetCurrentCard().WordId, card);
  EXPECT_EQ(Adapter->GetGamePhase(), phase);
  EXPECT_EQ(Adapter->GetLastSelectedIndex(), 0);

  // With room again, the next attempt at the card is the one the engine gets.
  Adapter->RecordWrongAnswer(WrongIndex());
  Adapter->SelectAnswer(Adapter->GetCurrentCard().CorrectIndex, 2);
  Adapter->ProceedToNextCard();
  Drain();
  EXPECT_EQ(AnswerRows(), "1|0");
  EXPECT_EQ(QueryText(*LearnerStore->GetSchema().GetProvider()->Connection(),
                      "SELECT card_uuid FROM srs_answer_events"),
            card);
}

}  // namespace
}  // namespace Quillo::Testing
