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

// A wrong pick and a right one alike: the right one's feedback gives way to
// the card asked again, and its overlay's end then asks for no other card.
TEST_F(DiskFullTest, AnAnswerTheEngineCouldNotWriteLeavesTheCardAnswerable) {
  NewAdapter();
  StartAndShow();
  // The wrong pick's card, then the card served after it.
  for (const bool right : {false, true}) {
    SCOPED_TRACE(right ? "right answer" : "wrong answer");
    const std::string card = Adapter->GetCurrentCard().WordId;
    const TQuilloGamePhase phase = Adapter->GetGamePhase();
    const std::string rowsBefore = AnswerRows();
    const size_t raisedBefore = Raised.size();
    const int changesBefore = StateChanges;
    {
      // No file of the process can grow: the event log's line, the database's
      // row and the daily-activity file all meet a full disk.
      TFileSizeLimit full(1);
      Counter.Advance(2000);
      if (right)
        Adapter->SelectAnswer(Adapter->GetCurrentCard().CorrectIndex, 1);
      else
        Adapter->RecordWrongAnswer(WrongIndex());
      Drain();
    }
    EXPECT_EQ(AnswerRows(), rowsBefore);
    ASSERT_GT(Raised.size(), raisedBefore);
    // The engine's error names the file it could not write.
    EXPECT_NE(Raised.back().find(UsersPath("")), std::string::npos) << Raised.back();
    // The same card, shown again as it was before the answer: a right pick
    // showed its feedback first.
    EXPECT_EQ(StateChanges - changesBefore, right ? 2 : 1);
    EXPECT_EQ(Adapter->GetCurrentCard().WordId, card);
    EXPECT_EQ(Adapter->GetGamePhase(), phase);
    EXPECT_EQ(Adapter->GetLastSelectedIndex(), 0);
    Adapter->ProceedToNextCard();
    Drain();
    EXPECT_EQ(Adapter->GetCurrentCard().WordId, card);

    // With room again, the next attempt at the card is the one the engine gets.
    Adapter->RecordWrongAnswer(WrongIndex());
    Adapter->SelectAnswer(Adapter->GetCurrentCard().CorrectIndex, 2);
    Adapter->ProceedToNextCard();
    Drain();
    EXPECT_EQ(QueryText(*LearnerStore->GetSchema().GetProvider()->Connection(),
                        "SELECT card_uuid || '|' || correct FROM srs_answer_events ORDER BY id DESC LIMIT 1"),
              card + "|0");
    EXPECT_NE(Adapter->GetCurrentCard().WordId, card);
    ASSERT_TRUE(IsQuestionPhase(Adapter->GetGamePhase()));
  }
  EXPECT_EQ(AnswerRows(), "2|0,0");
}

}  // namespace
}  // namespace Quillo::Testing
