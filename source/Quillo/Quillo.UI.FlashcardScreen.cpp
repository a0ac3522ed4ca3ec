/*
 * Builds the card screen inside a main view and keeps it fitted to that view's size. FitToMainView
 * stores the scale, heights and fonts that CalculateFlashcardLayout returns; PositionAnswerButtons
 * then places question and answers from them, and PositionOverlay and UpdateAccentLine follow
 * because they read those placements. Changes to several controls run through WhileHeld, which
 * brackets them with BeginUpdate and EndUpdate on the card and the statistics bar. Pointer events
 * reach the styler by the answer number kept in each button's Tag.
 */
#include "Quillo.UI.FlashcardScreen.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Math.h"
#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Platform.Strings.h"
#include "Kova.View.Clipboard.h"
#include "Quillo.Globals.h"
#include "Quillo.UI.Controls.h"
#include "Quillo.UI.FlashcardAnswerStyler.h"
#include "Quillo.UI.Fonts.h"
#include "Quillo.UI.FlashcardLayout.h"
#include "Quillo.UI.FlashcardOverlay.h"
#include "Quillo.UI.StreakFlame.h"
#include "zorit.tracking.h"

namespace Quillo {

using namespace Kova;

namespace {

constexpr TAlphaColor kWhite = 0xFFFFFFFF;
constexpr TAlphaColor kAccentColor = 0xFFF43F6F;
constexpr KovaPoints kMinFontSize = 12;
// Also the mark of a text that was not fitted: large enough that a minimum taken with it keeps the
// other value.
constexpr KovaPoints kMaxFontSize = 10000;
constexpr KovaPoints kMinStatsFontSize = 8;
constexpr KovaPoints kFlameGap = 4;
// Room beside a statistics text, as a share of its font size.
constexpr double kStatsTextSlack = 0.3;
constexpr KovaPoints kMinDevPanelHeight = 60;
constexpr KovaPoints kCalibrationStripHeight = 14;
constexpr KovaPoints kNoticeFontSize = 16;
constexpr KovaPoints kNoticeMargin = 16;
// Two lines of the notice's text.
constexpr KovaPoints kNoticeHeight = 64;
// Only the interval the timer is made with; ShowAnswerButtonsWithDelay sets its own before each
// start.
constexpr uint32_t kAnswerButtonDelayMs = 500;
constexpr uint32_t kCopiedMs = 800;
constexpr char kCopied[] = "Copied";

KovaPoints Rounded(KovaPoints AValue) { return static_cast<KovaPoints>(RoundHalfEven(AValue)); }

// Rounded, unless that is above the size the text was fitted at.
KovaPoints ShownSize(KovaPoints ASize, KovaPoints AFitted) {
  KOVA_TRACK();
  // A size of 17.6 that was fitted at 17.6 would round to 18 and overflow its box, so 17 is shown.
  // Fitted at 18.2, the same 17.6 may be shown as 18.
  const KovaPoints rounded = Rounded(ASize);
  return rounded <= AFitted ? rounded : std::floor(ASize);
}

// The colour blended AAmount of the way toward white, opaque.
TAlphaColor FadedTowardWhite(TAlphaColor AColor, double AAmount) {
  KOVA_TRACK();
  TAlphaColor faded = 0xFF000000;
  // Each colour channel is blended by itself: 51 at an amount of 0.7 becomes 15.3 + 178.5 = 193.8,
  // stored as 194. The alpha of the given colour is dropped.
  for (int shift : {16, 8, 0}) {
    const double channel = (AColor >> shift) & 0xFF;
    faded |= static_cast<TAlphaColor>(RoundHalfEven(channel * (1 - AAmount) + 255 * AAmount)) << shift;
  }
  return faded;
}

// The local time now as "yyyy-mm-dd hh:nn:ss".
std::string LocalTimeText() {
  KOVA_TRACK();
  // The clock is read once, so date and time cannot come from two sides of a midnight.
  const TDateTimeParts p = DecodeDateTime(Now());
  return Format("%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second);
}

}  // namespace

TFlashcardScreen::TFlashcardScreen(TKovaObject* AOwner, TKovaControl* AMainView, bool ADisplayDevPanel)
    : TKovaObject(AOwner), FMainView(AMainView), FDisplayDevPanel(ADisplayDevPanel) {
  KOVA_TRACK();
  if (FMainView) FMainView->SetColor(TQuilloControls::BackgroundColor);
  CreateStatsBar();
  FAnimationLayout = TQuilloControls::NewLayout(ControlOwner(), 0, 0, 0, 0);
  FAnimationLayout->Name("AnimationLayout");
  FAnimationLayout->SetParent(FMainView);
  FAnimationLayout->SetAlign(alClient);
  FAnimationLayout->SetColor(TQuilloControls::BackgroundColor);
  FNoticeLabel = NewLabel("NoticeLabel", FMainView, kNoticeFontSize);
  FNoticeLabel->SetAlignment(taCenter);
  FNoticeLabel->SetLayout(tlCenter);
  FNoticeLabel->SetWordWrap(true);
  FNoticeLabel->Font()->SetColor(QuestionColor);
  FNoticeLabel->Font()->SetWeight(fwSemiBold);
  FNoticeLabel->SetVisible(false);
  CreateFlashcard();
  CreateDevPanel();

  // Made after CreateFlashcard, which fills the six pointers that are handed over here.
  FAnswerStyler = New<TFlashcardAnswerStyler>(this, FAnswerLayouts[0], FAnswerLayouts[1], FAnswerLayouts[2],
                                              FAnswerLabels[0], FAnswerLabels[1], FAnswerLabels[2]);
  // The caption fills its button inside the padding, so the pointer can be over either control.
  // Both get the same handlers, and GetAnswerIndexFromSender leads both to the same answer number.
  for (int i = 0; i < AnswerCount; ++i)
    for (TKovaControl* control : {static_cast<TKovaControl*>(FAnswerLayouts[i]),
                                  static_cast<TKovaControl*>(FAnswerLabels[i])}) {
      control->OnMouseEnter = [this](TCoreObject* Sender) { HandleAnswerMouseEnter(Sender); };
      control->OnMouseLeave = [this](TCoreObject* Sender) { HandleAnswerMouseLeave(Sender); };
      control->OnMouseDown = [this](TCoreObject* Sender, TMouseButton, TShiftState, int, int) {
        HandleAnswerMouseDown(Sender);
      };
      control->OnMouseUp = [this](TCoreObject* Sender, TMouseButton, TShiftState, int, int) {
        HandleAnswerMouseUp(Sender);
      };
    }

  // The panel is a child of the card, like the answer buttons, so PositionOverlay can pass on
  // button coordinates without converting them.
  FOverlay = New<TFlashcardOverlay>(this, ControlOwner(), FFlashcardLayout);
  FAnswerButtonDelayTimer =
      TQuilloControls::NewStoppedTimer(this, kAnswerButtonDelayMs, [this] { AnswerButtonDelayTimerTick(); });
}

void TFlashcardScreen::DisplayCard(const TFlashcardViewModel& AVM) {
  KOVA_TRACK();
  WhileHeld([&] {
    FQuestionLabel->SetCaption(AVM.Question);
    FAnswerLabels[0]->SetCaption(AVM.Answer1);
    FAnswerLabels[1]->SetCaption(AVM.Answer2);
    FAnswerLabels[2]->SetCaption(AVM.Answer3);
    // The captions must be set by now, because the fonts are fitted to them. The accent line comes
    // after, as it measures the question in its new font and stands above its new top.
    PositionAnswerButtons();
    UpdateAccentLine();
    FFlashcardLayout->SetVisible(true);
  });
}

void TFlashcardScreen::UpdateStats(const TStatsUpdate& AStats) {
  KOVA_TRACK();
  WhileHeld([&] {
    FStreakLabel->SetCaption(AStats.StreakCaption);
    FPointsLabel->SetCaption("Pts: " + AStats.PointsCaption);
    FProgressLabel->SetCaption(AStats.ProgressCaption);
    // Runs after the captions are set, since font size and label widths come from measuring them.
    FitStatsBar();
    FStatsLayout->SetVisible(true);
  });
}

void TFlashcardScreen::ShowFeedback(const TFlashcardViewModel& AVM, int AFeedbackDelayMs) {
  KOVA_TRACK();
  if (!FOverlay) return;
  WhileHeld([&] {
    FAccentLine->SetAlphaBlend(true);
    FAccentLine->SetAlphaBlendValue(FadedAccentAlpha);
    FQuestionLabel->Font()->SetColor(FadedTowardWhite(QuestionColor, 0.7));
    // Placed before it is shown, so the panel appears over the buttons as they stand now.
    PositionOverlay();
    HideAnswerButtons();
    FOverlay->Show(AVM.Question, AVM.CorrectAnswer, AFeedbackDelayMs);
  });
}

void TFlashcardScreen::HideFeedback() {
  KOVA_TRACK();
  if (!FOverlay) return;
  WhileHeld([&] {
    FOverlay->Hide();
    // Buttons waiting for their delay appear when it ends.
    if (!FAnswerButtonDelayTimer->Enabled()) ShowAnswerButtons();
    // Takes back the two fades of ShowFeedback, on the accent line and on the question's text.
    FAccentLine->SetAlphaBlend(false);
    FQuestionLabel->Font()->SetColor(QuestionColor);
  });
}

void TFlashcardScreen::SetCalibrationIndicator(bool AVisible) {
  KOVA_TRACK();
  FCalibrationLabel->SetVisible(AVisible);
}

void TFlashcardScreen::UpdateDevInfo(const std::string& AText) {
  KOVA_TRACK();
  // Kept apart from the label, whose caption reads "Copied" for a while after a click. The click
  // copies this text, and the copied timer puts it back in the label.
  FDevPanelText = AText;
  FDevPanelLabel->SetCaption(AText);
  ResizeDevPanel();
}

void TFlashcardScreen::ShowNotice(const std::string& AText) {
  KOVA_TRACK();
  // A band across the middle of the main view, as it is now: the notice may
  // come before the screen's first layout.
  if (!AText.empty() && FMainView) {
    // A main view of 375 by 667 gives a band 343 wide, starting 301.5 from the top. The width is
    // held to at least 1 for a view that has no size yet.
    const KovaPoints width = std::max<KovaPoints>(FMainView->Width() - 2 * kNoticeMargin, 1);
    FNoticeLabel->SetBounds(kNoticeMargin, (FMainView->Height() - kNoticeHeight) / 2, width, kNoticeHeight);
  }
  // An empty text clears the notice and hides it.
  FNoticeLabel->SetCaption(AText);
  FNoticeLabel->SetVisible(!AText.empty());
}

void TFlashcardScreen::EliminateAnswer(int AAnswerIndex) {
  KOVA_TRACK();
  // The height and the unrounded font are those of the last placement, so the reduced caption size
  // is rounded only once.
  WhileHeld([&] { FAnswerStyler->Eliminate(AAnswerIndex, FAnswerHeight, FAnswerFontSize); });
}

void TFlashcardScreen::ResetEliminatedAnswers() {
  KOVA_TRACK();
  WhileHeld([&] {
    // The styler resets flags and colours only; the placement after it gives a shrunken button its
    // full size and font back. Neither step shows a hidden button.
    FAnswerStyler->ResetAll();
    PositionAnswerButtons();
  });
}

int TFlashcardScreen::GetVisibleAnswerCount() const {
  KOVA_TRACK();
  return FAnswerStyler->VisibleCount();
}

bool TFlashcardScreen::IsAnswerEliminated(int AIndex) const {
  KOVA_TRACK();
  return FAnswerStyler->IsEliminated(AIndex);
}

void TFlashcardScreen::HideAnswerButtons() {
  KOVA_TRACK();
  WhileHeld([&] {
    for (TKovaLayout* button : FAnswerLayouts) button->SetVisible(false);
  });
}

void TFlashcardScreen::ShowAnswerButtons() {
  KOVA_TRACK();
  WhileHeld([&] {
    // Eliminated answers are passed over, so once all buttons have been hidden, an eliminated one
    // stays hidden until its flag is reset and the buttons are shown again.
    for (int index = 1; index <= AnswerCount; ++index)
      if (!FAnswerStyler->IsEliminated(index)) FAnswerLayouts[index - 1]->SetVisible(true);
  });
}

void TFlashcardScreen::ShowAnswerButtonsWithDelay(int ADelayMs) {
  KOVA_TRACK();
  HideAnswerButtons();
  // A negative delay becomes 0, as the unsigned interval cannot hold it. While this timer is
  // enabled, HideFeedback leaves the buttons hidden and the tick shows them.
  FAnswerButtonDelayTimer->Interval(static_cast<uint32_t>(std::max(ADelayMs, 0)));
  FAnswerButtonDelayTimer->Enabled(true);
}

// The buttons stay as hidden as they were and OnAnswerButtonDelayComplete is not called, so a
// caller that wants them back must show them itself.
void TFlashcardScreen::CancelAnswerButtonDelay() {
  KOVA_TRACK();
  FAnswerButtonDelayTimer->Enabled(false);
}

void TFlashcardScreen::UpdateFlashcardSizes() {
  KOVA_TRACK();
  if (!FMainView) return;
  WhileHeld([&] { FitToMainView(); });
}

void TFlashcardScreen::FitToMainView() {
  KOVA_TRACK();
  TFlashcardLayoutInput input;
  input.Width = FMainView->Width();
  input.Height = FMainView->Height();
  // With the sizes set in CreateStatsBar this is 44 + 8 + 8 = 60.
  input.StatsHeight = FStatsLayout->Height() + FStatsLayout->Margins().Top() + FStatsLayout->Margins().Bottom();
  input.ShowDevPanel = FDisplayDevPanel;
  // The height the panel has at this moment; ResizeDevPanel measures it anew further down, once
  // the new font and margins are set.
  input.DevPanelHeight = FDevPanelLayout ? FDevPanelLayout->Height() : kMinDevPanelHeight;
  const TFlashcardLayoutResult layout = CalculateFlashcardLayout(input);

  FUniformScale = layout.Scale;
  FQuestionHeight = layout.QuestionHeight;
  FAnswerHeight = layout.AnswerHeight;
  FStatsFontSize = layout.StatsFontSize;
  // The card needs its new height before PositionAnswerButtons runs, because the answers are
  // stacked up from its bottom edge. The calibration strip also depends on it, as its room ends at
  // the card's top.
  FFlashcardLayout->SetHeight(layout.CardHeight);
  FitCalibrationStrip();
  // FDisplayDevPanel keeps the wish unchanged, so a panel dropped for lack of room comes back at a
  // later size that has it.
  if (FDevPanelLayout) FDevPanelLayout->SetVisible(layout.ShowDevPanel);
  FitStatsBar();
  // The boxes the sizes were fitted to are gone.
  FFitSizeCache.clear();
  PositionAnswerButtons();
  if (FDevPanelLabel) {
    FDevPanelLabel->Font()->SetSize(Rounded(layout.DevPanelFontSize));
    // A width of 400 gives 5.2, so 5 on each side. The margins are set before ResizeDevPanel,
    // which subtracts them from the width the text wraps in.
    const KovaPoints side = Rounded(input.Width * 0.013);
    FDevPanelLabel->Margins().SetLeading(side);
    FDevPanelLabel->Margins().SetTrailing(side);
    ResizeDevPanel();
  }
  // Follows PositionAnswerButtons, because the overlay takes its rectangle from the first and last
  // button and its fonts from the sizes just fitted.
  PositionOverlay();
  UpdateAccentLine();
}

void TFlashcardScreen::BeginScreenUpdate() {
  KOVA_TRACK();
  // Holds nest: ShowFeedback holds the screen and calls HideAnswerButtons, which holds it again.
  // Each begin therefore needs exactly one end.
  FFlashcardLayout->BeginUpdate();
  FStatsLayout->BeginUpdate();
}

void TFlashcardScreen::EndScreenUpdate() {
  KOVA_TRACK();
  FStatsLayout->EndUpdate();
  FFlashcardLayout->EndUpdate();
}

void TFlashcardScreen::WhileHeld(const std::function<void()>& AChange) {
  KOVA_TRACK();
  BeginScreenUpdate();
  // The guard is there so that an exception from AChange does not leave the two layouts held.
  TScopeGuard endUpdate([this] { EndScreenUpdate(); });
  AChange();
  endUpdate.Run();
}

void TFlashcardScreen::SetOnFeedbackComplete(TNotifyEvent AValue) {
  KOVA_TRACK();
  // The overlay keeps the only copy of the handler and calls it with itself as sender, not this
  // screen.
  FOverlay->OnComplete = std::move(AValue);
}

const TNotifyEvent& TFlashcardScreen::GetOnFeedbackComplete() const {
  KOVA_TRACK();
  return FOverlay->OnComplete;
}

bool TFlashcardScreen::IsOverlayVisible() const {
  KOVA_TRACK();
  return FOverlay && FOverlay->IsVisible();
}

TKovaComponent* TFlashcardScreen::ControlOwner() const {
  KOVA_TRACK();
  // The controls are owned by this screen's own owner, not by the screen object. An owner that is
  // not a component gives null.
  return dynamic_cast<TKovaComponent*>(Owner());
}

int TFlashcardScreen::GetAnswerIndexFromSender(TCoreObject* Sender) {
  KOVA_TRACK();
  // Only buttons carry the answer number; a caption is traced to the button it stands in.
  if (auto* layout = dynamic_cast<TKovaLayout*>(Sender)) return static_cast<int>(layout->Tag);
  if (auto* label = dynamic_cast<TKovaLabel*>(Sender))
    if (auto* parent = dynamic_cast<TKovaLayout*>(label->Parent())) return static_cast<int>(parent->Tag);
  // 0 lies outside the answer numbers 1 to 3, so the styler ignores it.
  return 0;
}

void TFlashcardScreen::HandleAnswerMouseEnter(TCoreObject* Sender) {
  KOVA_TRACK();
  FAnswerStyler->StyleHover(GetAnswerIndexFromSender(Sender));
}

void TFlashcardScreen::HandleAnswerMouseLeave(TCoreObject* Sender) {
  KOVA_TRACK();
  FAnswerStyler->StyleIdle(GetAnswerIndexFromSender(Sender));
}

void TFlashcardScreen::HandleAnswerMouseDown(TCoreObject* Sender) {
  KOVA_TRACK();
  FAnswerStyler->StylePressed(GetAnswerIndexFromSender(Sender));
}

void TFlashcardScreen::HandleAnswerMouseUp(TCoreObject* Sender) {
  KOVA_TRACK();
  // A release paints idle even with the pointer still on the answer; the hover colour needs a new
  // enter event.
  FAnswerStyler->StyleIdle(GetAnswerIndexFromSender(Sender));
}

TKovaLabel* TFlashcardScreen::NewLabel(const std::string& AName, TKovaControl* AParent, KovaPoints AFontSize) {
  KOVA_TRACK();
  TKovaLabel* label = TQuilloControls::NewLabel(ControlOwner());
  label->Name(AName);
  label->SetParent(AParent);
  label->Font()->SetName(TQuilloFonts::TextFamily);
  label->Font()->SetSize(AFontSize);
  return label;
}

void TFlashcardScreen::CreateStatsBar() {
  KOVA_TRACK();
  FStatsLayout = TQuilloControls::NewLayout(ControlOwner(), 0, 0, 0, 44);
  FStatsLayout->Name("StatsLayout");
  FStatsLayout->SetParent(FMainView);
  FStatsLayout->SetAlign(alTop);
  FStatsLayout->SetColor(kWhite);
  FStatsLayout->SetBorderRadius(14);
  FStatsLayout->Padding().Leading = 14;
  FStatsLayout->Padding().Trailing = 14;
  FStatsLayout->Margins().SetLeading(16);
  FStatsLayout->Margins().SetTop(8);
  FStatsLayout->Margins().SetTrailing(16);
  FStatsLayout->Margins().SetBottom(8);
  // Hidden until it has the learner's values.
  FStatsLayout->SetVisible(false);
  // A starting value; FitToMainView replaces it with a size derived from the width.
  FStatsFontSize = 18;
  const KovaPoints statsFont = Rounded(FStatsFontSize);

  FStreakIcon = New<TStreakFlame>(ControlOwner());
  FStreakIcon->Name("StreakIcon");
  FStreakIcon->SetParent(FStatsLayout);
  // The flame is as wide as the statistics font is high, and FitStatsBar keeps the two equal.
  FStreakIcon->SetFlameSize(statsFont);
  FStreakIcon->SetAlign(alLeading);
  FStreakIcon->SetWidth(statsFont);
  FStreakIcon->Margins().SetTrailing(kFlameGap);

  // Field refers to the member pointer itself, so the loop below fills the three label members
  // directly.
  struct TStatsLabel {
    TKovaLabel*& Field;
    const char* Name;
    TKovaAlign Align;
    KovaPoints Width;
    TAlignment Alignment;
    TAlphaColor Color;
  };
  for (const TStatsLabel& s : {TStatsLabel{FStreakLabel, "StreakLabel", alLeading, 40, taLeftJustify, kAccentColor},
                               TStatsLabel{FProgressLabel, "ProgressLabel", alClient, 0, taCenter, 0xFFB5A08A},
                               TStatsLabel{FPointsLabel, "PointsLabel", alTrailing, 80, taRightJustify, 0xFFC07A34}}) {
    s.Field = NewLabel(s.Name, FStatsLayout, statsFont);
    s.Field->Font()->SetColor(s.Color);
    s.Field->SetAlign(s.Align);
    // A width of 0 marks the progress label, which fills what the flame and the two outer labels
    // leave.
    if (s.Width > 0) s.Field->SetWidth(s.Width);
    s.Field->SetAlignment(s.Alignment);
    s.Field->SetLayout(tlCenter);
    s.Field->Font()->SetStyle(TFontStyleSet{fsBold});
  }

  FCalibrationLabel = NewLabel("CalibrationLabel", FMainView, 10);
  FCalibrationLabel->SetAlign(alTop);
  FCalibrationLabel->SetHeight(kCalibrationStripHeight);
  FCalibrationLabel->SetAlignment(taCenter);
  FCalibrationLabel->SetLayout(tlCenter);
  FCalibrationLabel->SetVisible(false);
}

void TFlashcardScreen::CreateFlashcard() {
  KOVA_TRACK();
  // Starting sizes until the first FitToMainView. They give a card of 50 + 48 + 20 + 42 + 3 * 56 =
  // 328.
  FQuestionHeight = 50;
  FQuestionFontSize = 24;
  FAnswerFontSize = 17;
  FAnswerHeight = 56;
  FFlashcardLayout =
      TQuilloControls::NewLayout(ControlOwner(), 0, 0, 0, Rounded(CardHeightForSizes(FQuestionHeight, FAnswerHeight)));
  FFlashcardLayout->Name("FlashcardLayout");
  FFlashcardLayout->SetParent(FMainView);
  FFlashcardLayout->SetAlign(alBottom);
  FFlashcardLayout->Margins().SetLeading(16);
  FFlashcardLayout->Margins().SetTrailing(16);
  FFlashcardLayout->Margins().SetBottom(26);
  FFlashcardLayout->SetColor(kWhite);
  FFlashcardLayout->SetBorderRadius(24);
  FFlashcardLayout->Padding().Leading = 20;
  FFlashcardLayout->Padding().Trailing = 20;
  // Hidden until it has a card.
  FFlashcardLayout->SetVisible(false);

  FAccentLine = TQuilloControls::NewLayout(ControlOwner(), 0, 0, 10, 4);
  FAccentLine->Name("AccentLine");
  FAccentLine->SetParent(FFlashcardLayout);
  FAccentLine->SetColor(kAccentColor);
  FAccentLine->SetBorderRadius(2);
  FAccentLine->SetVisible(false);
  TQuilloControls::BringToFront(FAccentLine);

  FQuestionLabel = NewLabel("QuestionLabel", FFlashcardLayout, Rounded(FQuestionFontSize));
  FQuestionLabel->Font()->SetColor(QuestionColor);
  FQuestionLabel->SetAlignment(taCenter);
  FQuestionLabel->SetLayout(tlCenter);
  FQuestionLabel->Font()->SetWeight(fwExtraBold);
  FQuestionLabel->UIKit().SetFlexibleFontSize(true);

  for (int index = 1; index <= AnswerCount; ++index) CreateAnswerLayout("AnswerLayout" + std::to_string(index), index);
}

void TFlashcardScreen::CreateAnswerLayout(const std::string& AName, int AIndex) {
  KOVA_TRACK();
  TKovaLayout* button = TQuilloControls::NewLayout(ControlOwner(), 0, 0, 10, Rounded(FAnswerHeight));
  button->Name(AName);
  // The mouse handlers read this number back. It starts at 1, which leaves 0 free for a sender
  // that is no answer; the arrays below start at 0, hence the minus one.
  button->Tag = AIndex;
  button->SetParent(FFlashcardLayout);
  button->SetColor(kAnswerIdle.Button);
  button->SetBorderRadius(14);

  TKovaLabel* caption = NewLabel(AName + "Label", button, Rounded(FAnswerFontSize));
  caption->Font()->SetColor(kAnswerIdle.Caption);
  caption->SetAlign(alClient);
  caption->SetAlignment(taCenter);
  caption->SetLayout(tlCenter);
  caption->Font()->SetWeight(fwBold);
  caption->UIKit().SetFlexibleFontSize(true);
  FAnswerLayouts[AIndex - 1] = button;
  FAnswerLabels[AIndex - 1] = caption;
}

void TFlashcardScreen::CreateDevPanel() {
  KOVA_TRACK();
  FDevPanelLayout = TQuilloControls::NewLayout(ControlOwner(), 0, 0, 0, kMinDevPanelHeight);
  FDevPanelLayout->Name("DevPanelLayout");
  FDevPanelLayout->SetParent(FMainView);
  FDevPanelLayout->SetAlign(alBottom);
  FDevPanelLayout->Margins().SetBottom(15);
  FDevPanelLayout->SetParentBackground(true);
  FDevPanelLayout->SetVisible(FDisplayDevPanel);
  FDevPanelLayout->OnClick = [this](TCoreObject*) { HandleDevPanelClick(); };

  FDevPanelLabel = NewLabel("DevPanelLabel", FDevPanelLayout, 8);
  FDevPanelLabel->Font()->SetColor(0xFF8A7462);
  FDevPanelLabel->SetAlign(alClient);
  FDevPanelLabel->Margins().SetTop(10);
  FDevPanelLabel->SetAlignment(taCenter);
  FDevPanelLabel->SetLayout(tlCenter);
  FDevPanelLabel->SetWordWrap(true);
  FDevPanelLabel->UIKit().SetFlexibleFontSize(true);
  FDevPanelCopiedTimer = TQuilloControls::NewStoppedTimer(this, kCopiedMs, [this] { HandleDevPanelCopiedTimerTick(); });
}

TFlashcardScreen::TTextFit TFlashcardScreen::CachedFitFontSize(TKovaFont* AFont, const std::string& AText,
                                                             KovaPoints AMaxWidth, KovaPoints AMaxHeight,
                                                             KovaPoints AMinSize, KovaPoints AMaxSize) {
  KOVA_TRACK();
  // Neither the font nor the bounds are part of the key: the cache lives
  // only until the next resize.
  const std::string key = Format("%s|%.0f|%.0f", AText, AMaxWidth, AMaxHeight);
  // The box in the key is rounded to whole points, so widths of 334.6 and 335.2 share one entry
  // for the same text.
  if (auto found = FFitSizeCache.find(key); found != FFitSizeCache.end()) return found->second;
  TTextFit fit;
  // One line is tried first. When it gives no size above 0, the size comes from a fit that may
  // wrap, and OneLineSize stays at or below 0, which later makes WrapWhenNeeded turn wrapping on.
  fit.OneLineSize = AFont->FitFontSize(AText, AMaxWidth, AMaxHeight, AMinSize, AMaxSize, ffOneLine);
  fit.Size = fit.OneLineSize > 0 ? fit.OneLineSize : AFont->FitFontSize(AText, AMaxWidth, AMaxHeight, AMinSize, AMaxSize);
  FFitSizeCache.emplace(key, fit);
  return fit;
}

KovaPoints TFlashcardScreen::WrapWhenNeeded(TKovaLabel* ALabel, const TTextFit& AFit, KovaPoints AShownSize,
                                            KovaPoints AWidth, KovaPoints AHeight) {
  KOVA_TRACK();
  // Wrapping is on only when the text is shown larger than it fits on one line. A single line
  // needs no offset, as the label centres it itself.
  const bool wraps = AShownSize > AFit.OneLineSize;
  ALabel->SetWordWrap(wraps);
  if (!wraps) return 0;
  // Measured in the label's current font, so the caller must set the shown size first. Lines of 44
  // in a box of 60 give an offset of 8, and lines taller than the box give 0.
  const KovaPoints lines = ALabel->Font()->MeasureText(ALabel->GetCaption(), AWidth).Height;
  return std::max<KovaPoints>((AHeight - lines) / 2, 0);
}

void TFlashcardScreen::FitStatsBar() {
  KOVA_TRACK();
  const KovaPoints room = FStatsLayout->Width() - FStatsLayout->Padding().Leading - FStatsLayout->Padding().Trailing;
  const KovaPoints lineRoom = FStatsLayout->Height();
  const std::array<TKovaLabel*, 3> labels{FStreakLabel, FProgressLabel, FPointsLabel};
  std::array<KovaPoints, 3> widths{};
  // Each fit starts from the wanted size, not the last one shown, so the text grows back when
  // captions get shorter or the bar wider.
  KovaPoints size = Rounded(FStatsFontSize);
  for (;;) {
    // The flame, as wide as the font size, and its gap are counted before the three texts.
    KovaPoints needed = size + kFlameGap;
    KovaPoints tallest = 0;
    for (size_t i = 0; i < labels.size(); ++i) {
      labels[i]->Font()->SetSize(size);
      const TKovaTextMetrics text = labels[i]->Font()->MeasureText(labels[i]->GetCaption(), TKovaFont::OneLineWidth);
      // At size 18 a text 50 wide gets 50 + 5.4, rounded up to 56.
      widths[i] = std::ceil(text.Width + size * kStatsTextSlack);
      needed += widths[i];
      tallest = std::max(tallest, text.Height);
    }
    // Before the bar has its width there is nothing to fit it to.
    if (room <= 0 || size <= kMinStatsFontSize || (needed <= room && tallest <= lineRoom)) break;
    // The tighter of width and height sets the step. With a room of 300, a need of 340 and enough
    // height, 18 shrinks to 15.88 and so to 15.
    const double shrink = std::min(room / needed, lineRoom / tallest);
    // At least one point is lost in each round until the minimum of 8, so the loop ends even when
    // the ratio alone would not reduce the size.
    size = std::max(kMinStatsFontSize, std::min(size - 1, std::floor(size * shrink)));
  }
  // Size and widths are those of the last round measured. The progress label gets no width, as its
  // alignment gives it the rest.
  FStreakIcon->SetFlameSize(size);
  FStreakIcon->SetWidth(size);
  FStreakLabel->SetWidth(widths[0]);
  FPointsLabel->SetWidth(widths[2]);
}

void TFlashcardScreen::PositionAnswerButtons() {
  KOVA_TRACK();
  if (!FFlashcardLayout || !FMainView) return;
  const KovaPoints width = FMainView->Width();
  const double s = FUniformScale;
  const KovaPoints bottomInset = 24 * s;
  const KovaPoints gap = 14 * s;
  const KovaPoints innerPadding = width * 0.027;
  const KovaPoints contentLeft = FFlashcardLayout->Padding().Leading;
  const KovaPoints contentWidth =
      FFlashcardLayout->Width() - FFlashcardLayout->Padding().Leading - FFlashcardLayout->Padding().Trailing;

  // The answers from the bottom of the card up, the question in the space above.
  std::array<KovaPoints, AnswerCount> tops{};
  // With a card of 386, scale 1 and answers of 72, the tops are 290, 204 and 118 from the last
  // answer to the first.
  tops[2] = FFlashcardLayout->Height() - bottomInset - FAnswerHeight;
  tops[1] = tops[2] - gap - FAnswerHeight;
  tops[0] = tops[1] - gap - FAnswerHeight;
  // The question's bottom edge is put at three quarters of the space above the first answer. In
  // the example above, a question of 60 starts at 88.5 - 60 = 28.5. It starts no higher than the
  // bottom inset, here 24.
  KovaPoints questionTop = 0.75 * tops[0] - FQuestionHeight;
  if (bottomInset > questionTop) questionTop = bottomInset;

  // A text that is not fitted counts as standing on one line at any size.
  const TTextFit unfitted{kMaxFontSize, kMaxFontSize};
  // Nine hundredths of the view's width, 36 at a width of 400, is the wish; the fit can only lower
  // it.
  KovaPoints questionFont = width * 0.09;
  const std::string question = FQuestionLabel ? FQuestionLabel->GetCaption() : std::string();
  TTextFit questionFit = unfitted;
  if (FQuestionLabel && contentWidth > 0 && !question.empty()) {
    questionFit = CachedFitFontSize(FQuestionLabel->Font(), question, contentWidth, FQuestionHeight, kMinFontSize,
                                    kMaxFontSize);
    questionFont = std::min(questionFont, questionFit.Size);
  }
  // The minimum comes last, so it wins over a smaller fitted size.
  questionFont = std::max(questionFont, kMinFontSize);

  KovaPoints answerFont = questionFont * 0.7;
  const KovaPoints answerWidth = contentWidth - 2 * innerPadding;
  // The text gives up 12 percent of the button's height, held between 4 and 12: a button of 72
  // leaves 63.36, while one of 120 gives up 12 and not 14.4.
  const KovaPoints answerTextHeight = FAnswerHeight - std::clamp<KovaPoints>(FAnswerHeight * 0.12, 4, 12);
  std::array<TTextFit, AnswerCount> answerFits;
  answerFits.fill(unfitted);
  KovaPoints answerFitted = kMaxFontSize;
  if (contentWidth > 0)
    for (int i = 0; i < AnswerCount; ++i) {
      const std::string caption = FAnswerLabels[i]->GetCaption();
      if (caption.empty()) continue;
      answerFits[i] = CachedFitFontSize(FAnswerLabels[i]->Font(), caption, answerWidth, answerTextHeight,
                                        kMinFontSize, kMaxFontSize);
      // The smallest fit of the three counts, so all answers share one font size.
      answerFitted = std::min(answerFitted, answerFits[i].Size);
    }
  answerFont = std::max(std::min(answerFont, answerFitted), kMinFontSize);
  // Unrounded, for the overlay and the eliminated captions.
  FQuestionFontSize = questionFont;
  FAnswerFontSize = answerFont;

  if (FQuestionLabel) {
    const KovaPoints shown = ShownSize(questionFont, questionFit.Size);
    const KovaPoints height = Rounded(FQuestionHeight);
    FQuestionLabel->Font()->SetSize(shown);
    // The size is already set, as WrapWhenNeeded measures with it. The offset moves the label down
    // and shortens it by the same amount, so its bottom edge stays: 8 in a height of 60 leaves 52.
    const KovaPoints offset = WrapWhenNeeded(FQuestionLabel, questionFit, shown, contentWidth, height);
    FQuestionLabel->SetBounds(contentLeft, questionTop + offset, contentWidth, height - offset);
  }
  for (int i = 0; i < AnswerCount; ++i) {
    // The caption is fitted to the width inside the padding, which the
    // button does not watch: a new padding realigns the caption here.
    TKovaLayout* button = FAnswerLayouts[i];
    const bool newPadding = button->Padding().Leading != innerPadding;
    button->Padding().Leading = innerPadding;
    button->Padding().Trailing = innerPadding;
    // Gives the button its full size on each pass, an eliminated one too; its dimmed colour is not
    // touched here.
    button->SetBounds(contentLeft, tops[i], contentWidth, Rounded(FAnswerHeight));
    if (newPadding) button->Realign();
  }
  const KovaPoints shownAnswer = ShownSize(answerFont, answerFitted);
  for (int i = 0; i < AnswerCount; ++i) {
    FAnswerLabels[i]->Font()->SetSize(shownAnswer);
    // The caption takes its bounds from the button by alignment, so the offset that centres
    // wrapped lines goes into its top margin.
    FAnswerLabels[i]->Margins().SetTop(
        WrapWhenNeeded(FAnswerLabels[i], answerFits[i], shownAnswer, answerWidth, Rounded(FAnswerHeight)));
  }
}

void TFlashcardScreen::PositionOverlay() {
  KOVA_TRACK();
  TKovaLayout* first = FAnswerLayouts[0];
  TKovaLayout* last = FAnswerLayouts[AnswerCount - 1];
  // A first button without width has not been placed yet, so there is no rectangle to copy.
  if (!FOverlay || !first || !last || first->Width() <= 0) return;
  TOverlayBounds bounds;
  bounds.Leading = first->Leading();
  bounds.Top = first->Top();
  bounds.Width = first->Width();
  // From the first button's top to the end of the last: tops of 118 and 290 with answers of 72
  // give 244.
  bounds.Height = std::max<KovaPoints>(last->Top() + Rounded(FAnswerHeight) - first->Top(), 0);
  bounds.QuestionHeight = FQuestionHeight;
  bounds.AnswerHeight = FAnswerHeight;
  // The overlay shows its texts larger and between paddings, on one line:
  // no larger than fits there.
  const KovaPoints textWidth = bounds.Width - 2 * TFlashcardOverlay::SidePadding;
  bounds.QuestionFontSize =
      std::min(FQuestionFontSize, OverlayFontLimit(FQuestionLabel, {FQuestionLabel->GetCaption()}, textWidth,
                                                   FQuestionHeight));
  // All three answers set the limit, so the overlay's font size does not depend on which of them
  // is correct.
  std::vector<std::string> answers;
  for (TKovaLabel* label : FAnswerLabels) answers.push_back(label->GetCaption());
  bounds.AnswerFontSize =
      std::min(FAnswerFontSize, OverlayFontLimit(FAnswerLabels[0], answers, textWidth, FAnswerHeight));
  FOverlay->UpdatePosition(bounds);
}

// Texts are measured in the card label's font, which shares family and weight with the overlay's
// line: extra bold for the question, bold for the answers. A change of weight on one side has to
// be made on the other.
KovaPoints TFlashcardScreen::OverlayFontLimit(TKovaLabel* ALabel, const std::vector<std::string>& ATexts,
                                              KovaPoints AWidth, KovaPoints AHeight) {
  KOVA_TRACK();
  KovaPoints limit = kMaxFontSize;
  for (const std::string& text : ATexts) {
    if (text.empty()) continue;
    // A one-line size of 30.4 gives 30 / 1.1 = 27.27, which the overlay grows back to 30. A text
    // with no one-line size counts as fitting at the minimum of 12.
    const KovaPoints oneLine =
        CachedFitFontSize(ALabel->Font(), text, AWidth, AHeight, kMinFontSize, kMaxFontSize).OneLineSize;
    // Whole points, so that the overlay's rounding of the grown size stays inside.
    limit = std::min(limit, std::floor(oneLine > 0 ? oneLine : kMinFontSize) / TFlashcardOverlay::TextGrowth);
  }
  return limit;
}

void TFlashcardScreen::UpdateAccentLine() {
  KOVA_TRACK();
  if (!FAccentLine || !FQuestionLabel || !FFlashcardLayout) return;
  KovaPoints width = FQuestionLabel->Font()->MeasureText(FQuestionLabel->GetCaption(), 0).Width;
  const KovaPoints contentWidth =
      FFlashcardLayout->Width() - FFlashcardLayout->Padding().Leading - FFlashcardLayout->Padding().Trailing;
  // A question that wraps can measure wider than the card's content, so the line is cut to that
  // width.
  if (contentWidth > 0 && contentWidth < width) width = contentWidth;
  // A card 343 wide and a text of 200 put the line at 71.5. It starts 12 above the label and is 4
  // high, which leaves 8 between them; the label's top includes the wrap offset, so the line
  // follows wrapped text down.
  FAccentLine->SetBounds((FFlashcardLayout->Width() - width) / 2, FQuestionLabel->Top() - 12, width, 4);
  if (!FAccentLine->Visible()) FAccentLine->SetVisible(true);
  TQuilloControls::BringToFront(FAccentLine);
}

void TFlashcardScreen::FitCalibrationStrip() {
  KOVA_TRACK();
  // The strip stands in the free background between the bar and the card.
  // Where the card fills the height there is none: a strip over the card's
  // top would hide it, so the strip gives up the room it lacks.
  const KovaPoints barBottom = FStatsLayout->Top() + FStatsLayout->Height() + FStatsLayout->Margins().Bottom();
  // With the bar's end at 60, a card top at 70 leaves a strip of 10, and a card top at 50 gives
  // -10, which becomes 0.
  const KovaPoints room = FFlashcardLayout->Top() - barBottom;
  FCalibrationLabel->SetHeight(std::clamp<KovaPoints>(room, 0, kCalibrationStripHeight));
}

void TFlashcardScreen::ResizeDevPanel() {
  KOVA_TRACK();
  if (!FDevPanelLayout || !FDevPanelLabel) return;
  const std::string caption = FDevPanelLabel->GetCaption();
  // Without text the panel keeps the height it has.
  if (caption.empty()) return;
  KovaPoints available = FDevPanelLayout->Width();
  // A panel not yet aligned has no width of its own, so the main view's width is used in its
  // place.
  if (available <= 0 && FMainView) available = FMainView->Width();
  if (available <= 0) return;
  available -= FDevPanelLabel->Margins().Leading() + FDevPanelLabel->Margins().Trailing();
  const TKovaTextMetrics text = FDevPanelLabel->Font()->MeasureText(caption, available);
  // A text 75 high gives 75 + 10 + 10 = 95, while one of 40 or less gives the minimum of 60.
  FDevPanelLayout->SetHeight(std::max(text.Height + FDevPanelLabel->Margins().Top() + 10, kMinDevPanelHeight));
}

void TFlashcardScreen::HandleDevPanelClick() {
  KOVA_TRACK();
  if (FDevPanelText.empty()) return;
  TKovaViewClipboard::CopyToClipboard(LocalTimeText() + "\r\nDeck: " + ActiveDeckId + "\r\n" + FDevPanelText);
  FDevPanelLabel->SetCaption(kCopied);
  // Switched off and on again, so that a second click starts the full 800 milliseconds anew.
  FDevPanelCopiedTimer->Enabled(false);
  FDevPanelCopiedTimer->Enabled(true);
}

void TFlashcardScreen::HandleDevPanelCopiedTimerTick() {
  KOVA_TRACK();
  FDevPanelCopiedTimer->Enabled(false);
  // Puts back the newest text, which UpdateDevInfo may have changed since the click. The click
  // itself did not resize the panel, so its height is checked only now.
  FDevPanelLabel->SetCaption(FDevPanelText);
  ResizeDevPanel();
}

void TFlashcardScreen::AnswerButtonDelayTimerTick() {
  KOVA_TRACK();
  // Stopped first, so the tick comes once and the callback can start a new delay. The buttons are
  // already shown when the callback runs.
  FAnswerButtonDelayTimer->Enabled(false);
  ShowAnswerButtons();
  if (OnAnswerButtonDelayComplete) OnAnswerButtonDelayComplete(this);
}

}  // namespace Quillo
