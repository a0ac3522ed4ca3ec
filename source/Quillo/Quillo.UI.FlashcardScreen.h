#pragma once
// TFlashcardScreen: what the learner sees while studying, built inside the
// play screen (the main view): a statistics bar (streak, progress, points), a
// strip shown while calibrating, and docked to the bottom a card with an
// accent line, the question and three answer buttons, the feedback overlay
// over those buttons, and a developer panel that is shown only when allowed.
//  - Every control belongs to the screen's own owner (the play screen) and is
//    named; the screen owns the styler, the overlay and its two timers.
//  - The statistics bar and the card stay hidden until the first stats and
//    the first card are set: no frame shows them holding anything else.
//  - UpdateFlashcardSizes lays everything out for the main view's size.
//  - Every change of the bar and the card reaches the screen whole: they are
//    held between BeginScreenUpdate and EndScreenUpdate (the layouts' update
//    brackets, which nest), and each is painted whole when the last one ends.
//  - Texts are fitted into their boxes: the question at most 0.09 of the main
//    view's width, the answers at most 0.7 of the question. A text too long
//    for one line shrinks down to 12 points, and only below that wraps, at the
//    largest size at which its lines fit, centred in its box. A shown size is
//    never above the fitted one. Fits are cached by text and box until the
//    next resize.
//  - The statistics bar's flame and labels take the bar's font size, less
//    where their texts would not fit the bar; the streak and points labels
//    are as wide as their texts, the progress label takes the rest.
//  - Answer buttons take hover and press colours from the styler, also
//    through their captions; eliminated answers stay dimmed.
//  - ShowFeedback fades the question and the accent line, hides the buttons
//    and shows the overlay over them; HideFeedback undoes it, but buttons
//    waiting for their delay appear only when it ends.
//  - ShowNotice puts a short text in the middle of the play area, where
//    the card's question would catch the eye, in the question's colour; it
//    wraps when the area is narrow. "" takes it away.
//  - A click on the developer panel copies the local time, the active deck
//    and the panel's text, and reads "Copied" for 800 ms; nothing without text.
// Main thread only; the timers fire on the main thread.
#include <array>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Kova.Core.Timer.h"
#include "Kova.View.Control.h"

namespace Kova {
class TKovaLabel;
class TKovaLayout;
}  // namespace Kova

namespace Quillo {

class TFlashcardAnswerStyler;
class TFlashcardOverlay;
class TStreakFlame;

// The card as the screen shows it.
struct TFlashcardViewModel {
  std::string Question;
  std::string Answer1;
  std::string Answer2;
  std::string Answer3;
  std::string CorrectAnswer;
};

// The three captions of the statistics bar.
struct TStatsUpdate {
  std::string StreakCaption;
  std::string PointsCaption;
  std::string ProgressCaption;
};

class TFlashcardScreen : public Kova::TKovaObject {
public:
  static constexpr Kova::TAlphaColor QuestionColor = 0xFF2D2620;
  static constexpr uint8_t FadedAccentAlpha = 77;
  static constexpr int AnswerCount = 3;

  // AOwner is the play screen, which also owns the controls; AMainView holds them.
  TFlashcardScreen(Kova::TKovaObject* AOwner, Kova::TKovaControl* AMainView, bool ADisplayDevPanel);

  void DisplayCard(const TFlashcardViewModel& AVM);
  // Also fits the statistics bar to the new captions.
  void UpdateStats(const TStatsUpdate& AStats);
  void ShowFeedback(const TFlashcardViewModel& AVM, int AFeedbackDelayMs);
  void HideFeedback();
  void SetCalibrationIndicator(bool AVisible);
  void UpdateDevInfo(const std::string& AText);
  void ShowNotice(const std::string& AText);
  void EliminateAnswer(int AAnswerIndex);
  // Clears the eliminations and restores the buttons' sizes and fonts.
  void ResetEliminatedAnswers();
  int GetVisibleAnswerCount() const;
  bool IsAnswerEliminated(int AIndex) const;
  void HideAnswerButtons();
  // The buttons of answers not eliminated.
  void ShowAnswerButtons();
  void ShowAnswerButtonsWithDelay(int ADelayMs);
  void CancelAnswerButtonDelay();
  void UpdateFlashcardSizes();
  // The card and the statistics bar are held, and each redraws whole at the end of the outermost pair.
  void BeginScreenUpdate();
  void EndScreenUpdate();
  // Runs AChange between BeginScreenUpdate and EndScreenUpdate.
  void WhileHeld(const std::function<void()>& AChange);
  void SetOnFeedbackComplete(Kova::TNotifyEvent AValue);
  const Kova::TNotifyEvent& GetOnFeedbackComplete() const;
  bool IsOverlayVisible() const;
  // The answer button AIndex (1..3; its Tag), for the play screen's clicks and keys.
  Kova::TKovaLayout* AnswerButton(int AIndex) const { return FAnswerLayouts.at(AIndex - 1); }
  // The card, whose free area the play screen listens to.
  Kova::TKovaLayout* FlashcardLayout() const { return FFlashcardLayout; }

  // Raised after delayed answer buttons appeared.
  Kova::TNotifyEvent OnAnswerButtonDelayComplete;

private:
  // How a text fits its box: the size fitted, and the largest size at which
  // it stands on one line (0 when it needs wrapping even at the floor).
  struct TTextFit {
    Kova::KovaPoints Size = 0;
    Kova::KovaPoints OneLineSize = 0;
  };

  Kova::TKovaComponent* ControlOwner() const;
  void FitToMainView();
  // The answer of a button or of its caption; 0 for anything else.
  static int GetAnswerIndexFromSender(Kova::TCoreObject* Sender);
  void HandleAnswerMouseEnter(Kova::TCoreObject* Sender);
  void HandleAnswerMouseLeave(Kova::TCoreObject* Sender);
  void HandleAnswerMouseDown(Kova::TCoreObject* Sender);
  void HandleAnswerMouseUp(Kova::TCoreObject* Sender);
  // A named label in AParent, in Nunito of that size.
  Kova::TKovaLabel* NewLabel(const std::string& AName, Kova::TKovaControl* AParent, Kova::KovaPoints AFontSize);
  void CreateStatsBar();
  void CreateFlashcard();
  void CreateAnswerLayout(const std::string& AName, int AIndex);
  void CreateDevPanel();
  TTextFit CachedFitFontSize(Kova::TKovaFont* AFont, const std::string& AText, Kova::KovaPoints AMaxWidth,
                             Kova::KovaPoints AMaxHeight, Kova::KovaPoints AMinSize, Kova::KovaPoints AMaxSize);
  // The label wraps when its text does not stand on one line at the size
  // shown; answers how far down its lines stand centred in a box of AHeight
  // (0 for one line, which the label centres itself).
  static Kova::KovaPoints WrapWhenNeeded(Kova::TKovaLabel* ALabel, const TTextFit& AFit, Kova::KovaPoints AShownSize,
                             Kova::KovaPoints AWidth, Kova::KovaPoints AHeight);
  void FitStatsBar();
  // The largest card size whose grown overlay text, taken from ALabel's
  // font, stands on one line in AWidth x AHeight for each of ATexts.
  Kova::KovaPoints OverlayFontLimit(Kova::TKovaLabel* ALabel, const std::vector<std::string>& ATexts,
                                    Kova::KovaPoints AWidth, Kova::KovaPoints AHeight);
  void PositionAnswerButtons();
  void PositionOverlay();
  void UpdateAccentLine();
  void FitCalibrationStrip();
  void ResizeDevPanel();
  void HandleDevPanelClick();
  void HandleDevPanelCopiedTimerTick();
  void AnswerButtonDelayTimerTick();

  Kova::TKovaControl* FMainView;
  Kova::TKovaLayout* FStatsLayout = nullptr;
  TStreakFlame* FStreakIcon = nullptr;
  Kova::TKovaLabel* FStreakLabel = nullptr;
  Kova::TKovaLabel* FPointsLabel = nullptr;
  Kova::TKovaLabel* FProgressLabel = nullptr;
  Kova::TKovaLabel* FCalibrationLabel = nullptr;
  Kova::TKovaLayout* FAnimationLayout = nullptr;
  Kova::TKovaLabel* FNoticeLabel = nullptr;
  Kova::TKovaLayout* FFlashcardLayout = nullptr;
  Kova::TKovaLayout* FAccentLine = nullptr;
  Kova::TKovaLabel* FQuestionLabel = nullptr;
  std::array<Kova::TKovaLayout*, AnswerCount> FAnswerLayouts{};
  std::array<Kova::TKovaLabel*, AnswerCount> FAnswerLabels{};
  double FUniformScale = 1.0;
  Kova::KovaPoints FQuestionHeight = 50;
  Kova::KovaPoints FAnswerHeight = 56;
  Kova::KovaPoints FQuestionFontSize = 24;
  Kova::KovaPoints FAnswerFontSize = 17;
  Kova::KovaPoints FStatsFontSize = 18;
  TFlashcardOverlay* FOverlay = nullptr;
  TFlashcardAnswerStyler* FAnswerStyler = nullptr;
  std::unordered_map<std::string, TTextFit> FFitSizeCache;
  Kova::TKovaTimer* FAnswerButtonDelayTimer = nullptr;
  bool FDisplayDevPanel;
  Kova::TKovaLayout* FDevPanelLayout = nullptr;
  Kova::TKovaLabel* FDevPanelLabel = nullptr;
  std::string FDevPanelText;
  Kova::TKovaTimer* FDevPanelCopiedTimer = nullptr;
};

}  // namespace Quillo
