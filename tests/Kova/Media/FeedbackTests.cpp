// The feedback service without a platform back end: each showing reaches its
// Do operation unchanged, and the answers come at once, before the call
// returns.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Kova.Feedback.Manager.h"

namespace Kova {
namespace {

// Records what reaches the Do operations, then lets the base answer.
class TRecordingFeedback : public TKovaFeedback {
public:
  // One entry for each overridden Do operation that runs, in call order. Share sheets and
  // snackbars are not overridden here, so they add nothing to it.
  std::vector<std::string> Done;
  std::vector<TActionSheetItem> Actions;

protected:
  // Enum values are recorded as their numbers, so ttWarning with tdLong ends in "2 1". Renumbering
  // either enum changes the strings the tests expect.
  void DoShowToast(const std::string& AMessage, TToastType AType, TToastDuration ADuration) override {
    Done.push_back("toast " + AMessage + " " + std::to_string(AType) + " " + std::to_string(ADuration));
    TKovaFeedback::DoShowToast(AMessage, AType, ADuration);
  }
  void DoShowAlert(const std::string& ATitle, const std::string& AMessage, TAlertButtons AButtons,
                   const TAlertResultProc& AOnResult) override {
    Done.push_back("alert " + ATitle + " / " + AMessage + " " + std::to_string(AButtons.ToBits()));
    TKovaFeedback::DoShowAlert(ATitle, AMessage, AButtons, AOnResult);
  }
  void DoShowActionSheet(const std::string& ATitle, std::vector<TActionSheetItem> AActions,
                         const TActionSheetResultProc& AOnResult, const TActionSheetCancelProc& AOnCancel) override {
    Done.push_back("sheet " + ATitle);
    // The copy has to come before the next line, which moves AActions into the base call and
    // leaves its contents unspecified.
    Actions = AActions;
    TKovaFeedback::DoShowActionSheet(ATitle, std::move(AActions), AOnResult, AOnCancel);
  }
};

class Feedback : public testing::Test {
protected:
  TOwnedPtr<TRecordingFeedback> feedback{New<TRecordingFeedback>()};
  std::vector<std::string> answers;
};

TEST_F(Feedback, AnAlertAnswersOKAtOnceWhateverItOffers) {
  const TAlertButtons offers[] = {{abOK}, {abYes, abNo}, {abDelete, abCancel}, {}};
  for (const TAlertButtons buttons : offers) {
    // Answers are cleared for each offer, while Done keeps growing, which is why the check below
    // reads only its last entry.
    answers.clear();
    feedback->ShowAlert("Done for today", "No more cards due. Check back tomorrow!", buttons,
                        [this](TAlertButton AButton) { answers.push_back("button " + std::to_string(AButton)); });
    // Comparing the whole vector also fixes the number of answers: a second callback would fail.
    // The answer is button 0 even for {abYes, abNo} and for the empty set.
    EXPECT_EQ(answers, std::vector<std::string>{"button 0"}) << buttons.ToBits();
    EXPECT_EQ(feedback->Done.back(),
              "alert Done for today / No more cards due. Check back tomorrow! " + std::to_string(buttons.ToBits()));
  }
}

TEST_F(Feedback, AnActionSheetAnswersCancelAndNeverASelection) {
  const std::vector<TActionSheetItem> actions = {
      {"Again", asDefault, 1}, {"Delete", asDestructive, 2}, {"Close", asCancel, 3}};
  feedback->ShowActionSheet(
      "Deck", actions, [this](const TActionSheetItem& AItem) { answers.push_back("chose " + AItem.Title); },
      [this] { answers.push_back("cancelled"); });
  // The sheet has its own asCancel item, "Close", yet the answer arrives through the cancel
  // callback and not as a selection of that item.
  EXPECT_EQ(answers, std::vector<std::string>{"cancelled"});
  // This must stop the test on a mismatch, because the loop indexes Actions by the positions of
  // the original list.
  ASSERT_EQ(feedback->Actions.size(), 3u);
  for (size_t i = 0; i < actions.size(); ++i) {
    EXPECT_EQ(feedback->Actions[i].Title, actions[i].Title);
    EXPECT_EQ(feedback->Actions[i].Style, actions[i].Style);
    EXPECT_EQ(feedback->Actions[i].Tag, actions[i].Tag);
  }
}

TEST_F(Feedback, AShareSheetAnswersNotCompletedAndASnackbarActionNeverComes) {
  TKovaShareContent content;
  content.Text = "12 cards today";
  feedback->ShowShareSheet(content, [this](bool ACompleted, const std::exception* AError) {
    answers.push_back(std::string(ACompleted ? "shared" : "not shared") + (AError ? " with an error" : ""));
  });
  feedback->ShowSnackbar("Card skipped", "Undo", [this] { answers.push_back("undo"); });
  // Read after both calls, so an "undo" from the snackbar would show up as a second element. The
  // missing suffix also proves that AError was null.
  EXPECT_EQ(answers, std::vector<std::string>{"not shared"});
}

TEST_F(Feedback, SuccessIsAShortSuccessToastWithoutAnAnswer) {
  feedback->ShowSuccess("All cards mastered!");
  feedback->ShowToast("Saved", ttWarning, tdLong);
  // ShowSuccess passes through DoShowToast and records type 1 and duration 0. The extra
  // parentheses keep the preprocessor from splitting the braced list at its comma.
  EXPECT_EQ(feedback->Done, (std::vector<std::string>{"toast All cards mastered! 1 0", "toast Saved 2 1"}));
}

TEST_F(Feedback, AMissingCallbackIsNotCalledAndARaisingOneReachesTheCaller) {
  EXPECT_NO_THROW(feedback->ShowAlert("t", "m", {abOK}, nullptr));
  EXPECT_NO_THROW(feedback->ShowActionSheet("t", {}, nullptr, nullptr));
  EXPECT_NO_THROW(feedback->ShowShareSheet(TKovaShareContent(), nullptr));
  // The handler runs inside ShowAlert, so its exception unwinds through the recording override to
  // this caller.
  EXPECT_THROW(feedback->ShowAlert("t", "m", {abOK}, [](TAlertButton) { throw std::runtime_error("handler"); }),
               std::runtime_error);
}

}  // namespace
}  // namespace Kova
