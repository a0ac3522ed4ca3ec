#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Runtime.Win.h"
#include "Kova.Storage.h"
#include "Kova.View.Clipboard.h"
#include "Kova.View.Win.ControlHelper.h"
#include "Kova.View.Win.Screen.h"
#include "Kova.View.Win.Stage.h"
#include "Kova.View.Win.LabelUnit.h"
#include "Kova.View.Win.Points.h"
#include "Kova.View.Win.Theater.h"
#include "DeckBuilder.h"
#include "Kova.Storage.Data.Database.h"
#include "LogPixels.h"
#include "PNGReader.h"
#include "Quillo.Globals.h"
#include "Quillo.UI.FlashcardScreen.h"
#include "Quillo.UI.Fonts.h"
#include "QuilloRuntime.h"
#include "TempFolder.h"
#include "TheaterScreenshot.h"
#include "WinTestWindows.h"

namespace Quillo {
namespace {

using namespace Kova;
using Testing::ClipboardText;
using Testing::PumpMessages;

class TPlayScreen : public TWinScreen {
public:
  using TWinScreen::TWinScreen;
};

const TFlashcardViewModel kCard{"la casa", "het huis", "de kat", "de hond", "het huis"};

// The flashcard screen in a play screen on the theater's stage, as the
// product runs it: 96 DPI (scale 0.6) at zoom 1.5, so a point is 0.9 pixels.
// The clock stands at 2026-12-09 15:27:20 UTC, an hour behind local time.
class WinFlashcardScreen : public testing::Test {
protected:
  WinFlashcardScreen() {
    ScaleFactor = 0.6;
    ZoomFactor = 1.5;
    SetClock(&clock);
    runtime->AppName = "Pellu";
    Storage().SetPathOverride(sptDocuments, documents.Path(), false);
    TQuilloFonts::LoadAll();
    EXPECT_EQ(runtime->StartupErrors(), "");
    theater = New<TWinTheater>(runtime);
    runtime->Theaters().push_back(theater);
    stage = dynamic_cast<TWinStage*>(theater->CreateStage());
    theater->SetBounds(40, 30, 480, 820);
    theater->Show();
    Play = New<TPlayScreen>(runtime);
    Screen = New<TFlashcardScreen>(Play, Play, true);
  }
  ~WinFlashcardScreen() override {
    Play->Free();
    theater->Free();
    runtime->Free();
    Testing::DropQuitMessages();
    SetClock(nullptr);
  }

  // Puts the play screen on the stage at that size in points and lays it out.
  void ShowPlay(KovaPoints AWidth, KovaPoints AHeight) {
    Play->SetBounds(0, 0, AWidth, AHeight);
    Play->SetParent(stage->ContentView());
    Screen->UpdateFlashcardSizes();
    PumpMessages(300);
  }
  TKovaControl* Find(const std::string& AName) const {
    return dynamic_cast<TKovaControl*>(Play->FindComponent(AName));
  }
  static HWND WindowOf(TKovaControl* AControl) {
    return TWinControlHelper::GetNativeHandleFromInterface(dynamic_cast<IKovaChildable*>(AControl));
  }
  // The window's rectangle in its parent window's client area.
  static RECT RectInParent(HWND AWindow) {
    RECT rect{};
    GetWindowRect(AWindow, &rect);
    MapWindowPoints(nullptr, GetParent(AWindow), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }
  Testing::TPNGImage Screenshot(const std::string& AIdentifier) {
    return Testing::TheaterScreenshot(theater, documents, AIdentifier);
  }
  // The pixel at a point of the play screen.
  static uint32_t At(const Testing::TPNGImage& AImage, KovaPoints AX, KovaPoints AY) {
    return AImage.Rgb(static_cast<uint32_t>(AX * 0.9), static_cast<uint32_t>(AY * 0.9));
  }

  Testing::TKeptScaleFactors kept;
  Testing::TTempFolder documents;
  TFixedClock clock{1796830040123, 3600};
  TQuilloRuntime* runtime = TKovaRuntime::Start<TQuilloRuntime>();
  TWinTheater* theater = nullptr;
  TWinStage* stage = nullptr;
  TPlayScreen* Play = nullptr;
  TFlashcardScreen* Screen = nullptr;
};

TEST_F(WinFlashcardScreen, TheAnswerWindowsSitAtTheComputedPixelsOfTheCard) {
  ShowPlay(375, 700);
  Screen->DisplayCard(kCard);
  PumpMessages(50);
  // 375 x 700 points: the card is 343 x 392 at (16, 282); in it the answers
  // are 303 x 72 at leading 20 and tops 124, 210 and 296. Pixels are 0.9 of
  // that, rounded half to even.
  const HWND card = WindowOf(Find("FlashcardLayout"));
  ASSERT_NE(card, nullptr);
  const RECT cardRect = RectInParent(card);
  EXPECT_EQ(GetParent(card), Play->Handle());
  EXPECT_EQ(cardRect.left, 14);
  EXPECT_EQ(cardRect.top, 254);
  EXPECT_EQ(cardRect.right - cardRect.left, 309);
  EXPECT_EQ(cardRect.bottom - cardRect.top, 353);
  const std::vector<LONG> tops = {112, 189, 266};
  for (int index = 1; index <= 3; ++index) {
    SCOPED_TRACE(index);
    const HWND button = WindowOf(Find("AnswerLayout" + std::to_string(index)));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(GetParent(button), card);
    EXPECT_TRUE(IsWindowVisible(button));
    const RECT rect = RectInParent(button);
    EXPECT_EQ(rect.left, 18);
    EXPECT_EQ(rect.top, tops[index - 1]);
    EXPECT_EQ(rect.right - rect.left, 273);
    EXPECT_EQ(rect.bottom - rect.top, 65);
  }
  // The feedback panel covers the three of them: 303 x 244 points at (20, 124).
  Screen->ShowFeedback(kCard, 500);
  const HWND overlayWindow = WindowOf(Find("SuccessOverlay"));
  EXPECT_EQ(GetParent(overlayWindow), card);
  const RECT overlay = RectInParent(overlayWindow);
  EXPECT_EQ(overlay.left, 18);
  EXPECT_EQ(overlay.top, 112);
  EXPECT_EQ(overlay.right - overlay.left, 273);
  EXPECT_EQ(overlay.bottom - overlay.top, 220);
  EXPECT_FALSE(IsWindowVisible(WindowOf(Find("AnswerLayout1"))));
}

TEST_F(WinFlashcardScreen, ACardLooksAsALearnerExpectsAndTheFeedbackCoversItsAnswers) {
  RECT client{};
  GetClientRect(static_cast<HWND>(theater->GetNativeWindowHandle()), &client);
  const KovaPoints width = client.right / 0.9, height = client.bottom / 0.9;
  // The bar, hidden until it has the learner's values, gets them before the
  // screen is fitted.
  Screen->UpdateStats({"3", "42", "7/20"});
  ShowPlay(width, height);
  Screen->UpdateDevInfo("card 12 due, 3 shown today");
  Screen->DisplayCard(kCard);
  PumpMessages(300);

  const Testing::TPNGImage card = Screenshot("flashcard");
  ASSERT_TRUE(card.Valid) << card.Error;
  auto* button = Find("AnswerLayout2");
  auto* cardLayout = Find("FlashcardLayout");
  const KovaPoints cardTop = cardLayout->Top();
  // The background below the statistics bar, the white bar and card, an idle
  // answer button (sampled at its padding, clear of the caption).
  EXPECT_EQ(At(card, width / 2, 8 + 44 + 8 + 20), 0xFDFAF5u);
  EXPECT_EQ(At(card, width / 2, 8 + 3), 0xFFFFFFu);
  EXPECT_EQ(At(card, width / 2, cardTop + 6), 0xFFFFFFu);
  EXPECT_EQ(At(card, 16 + button->Leading() + 4, cardTop + button->Top() + button->Height() / 2), 0xF8F2E8u);
  // The play screen's own cream beside and below the card, in its margins.
  EXPECT_EQ(At(card, 8, cardTop + cardLayout->Height() / 2), 0xFDFAF5u);
  EXPECT_EQ(At(card, width / 2, height - 13), 0xFDFAF5u);
  // The flame is pink, as in the heatmap.
  const HWND flame = WindowOf(Find("StreakIcon"));
  ASSERT_NE(flame, nullptr);
  RECT flameRect{};
  GetClientRect(flame, &flameRect);
  MapWindowPoints(flame, static_cast<HWND>(theater->GetNativeWindowHandle()), reinterpret_cast<POINT*>(&flameRect), 2);
  int pink = 0;
  for (LONG y = flameRect.top; y < flameRect.bottom; ++y)
    for (LONG x = flameRect.left; x < flameRect.right; ++x)
      if (card.Rgb(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) == 0xF43F6Fu) ++pink;
  EXPECT_GT(pink, 10) << "no pink flame in its " << flameRect.right - flameRect.left << " x "
                      << flameRect.bottom - flameRect.top << " pixels";

  Screen->ShowFeedback(kCard, 500);
  PumpMessages(300);
  const Testing::TPNGImage feedback = Screenshot("flashcard-feedback");
  ASSERT_TRUE(feedback.Valid) << feedback.Error;
  EXPECT_EQ(At(feedback, 16 + button->Leading() + 4, cardTop + button->Top() + button->Height() / 2), 0x5A9A3Du);
}

TEST_F(WinFlashcardScreen, TheCalibrationStripNeverCoversTheCard) {
  // At 530 x 500 the card fills the height below the statistics bar, where
  // the strip shows while calibrating.
  ShowPlay(530, 500);
  Screen->DisplayCard(kCard);
  Screen->SetCalibrationIndicator(true);
  PumpMessages(300);
  const Testing::TPNGImage shot = Screenshot("calibrating");
  ASSERT_TRUE(shot.Valid) << shot.Error;
  const KovaPoints cardTop = Find("FlashcardLayout")->Top();
  ASSERT_DOUBLE_EQ(cardTop, 8 + 44 + 8) << "the card no longer reaches the statistics bar";
  // The card's white top, clear of its rounded corner and of the accent line.
  EXPECT_EQ(At(shot, 16 + 40, cardTop + 6), 0xFFFFFFu);
}

// The shipped deck's longest prompt and its three longest answers, from the
// deck built anew out of its source.
TFlashcardViewModel LongestTextsOfTheShippedDeck(TKovaObject* AOwner, const Testing::TTempFolder& AFolder) {
  const std::string path = AFolder / "shipped.db";
  TSRSDeckBuilder::Build(AOwner, Testing::TTempFolder::ReadBytes(KOVA_SHIPPED_DECK_SOURCE), path);
  TDatabaseConnection deck;
  deck.Params.Database = path;
  deck.Params.ReadOnly = true;
  deck.Open();
  const auto longest = [&](const char* ARole, int ACount) {
    TDatabaseQuery query(deck, Format("SELECT value FROM card_media WHERE role = '%s'"
                                      " ORDER BY length(value) DESC, value LIMIT %d", ARole, ACount));
    std::vector<std::string> values;
    while (query.Next()) values.push_back(query.Value(0).AsText());
    return values;
  };
  const std::vector<std::string> prompt = longest("prompt", 1), answers = longest("answer", 3);
  return {prompt.at(0), answers.at(0), answers.at(1), answers.at(2), answers.at(0)};
}

// Every shown label under AControl whose text does not fit its window's
// client area, measured with the window's own font as the window draws it:
// on one line, or wrapped at its width when the label wraps.
void CollectLabelsNotFitting(TKovaControl* AControl, std::vector<std::string>& AFaults) {
  for (int i = 0; i < AControl->GetChildCount(); ++i) CollectLabelsNotFitting(AControl->GetChild(i), AFaults);
  auto* label = dynamic_cast<TWinLabel*>(AControl);
  const HWND window = label ? TWinControlHelper::GetNativeHandleFromInterface(label) : nullptr;
  if (!window || !IsWindowVisible(window) || GetWindowTextLengthW(window) == 0) return;
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  RECT client{};
  GetClientRect(window, &client);
  HDC dc = GetDC(window);
  const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
  RECT needed{0, 0, client.right, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
            DT_CALCRECT | (label->WordWrap() ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  if (needed.right > client.right || needed.bottom > client.bottom)
    AFaults.push_back(Format("%s \"%s\" needs %d x %d pixels in %d x %d", label->Name(), FromWide(text),
                             static_cast<int>(needed.right), static_cast<int>(needed.bottom),
                             static_cast<int>(client.right), static_cast<int>(client.bottom)));
}

// At the DPI of the process: the smallest window, the product's first one and
// one maximised on a 1920 x 1080 screen, with the deck's longest texts, the
// largest points and a progress past the goal, on the card, under the
// feedback and with a greyed-out answer.
TEST_F(WinFlashcardScreen, EveryLabelShowsItsWholeTextAtEveryWindowSize) {
  WinPointsHelper().UpdateScaleFactor();
  const double pixelsPerPoint = ScaleFactor * ZoomFactor;
  const TFlashcardViewModel card = LongestTextsOfTheShippedDeck(runtime, documents);
  theater->SetBounds(500, 100, 375, 812);
  PumpMessages(100);
  RECT client{};
  GetClientRect(static_cast<HWND>(theater->GetNativeWindowHandle()), &client);
  const int maximisedHeight = 1080 - GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYMENU);
  struct TSize {
    const char* Name;
    KovaPoints Width, Height;
  };
  const std::vector<TSize> sizes = {
      {"smallest", TQuilloRuntime::MinClientWidth, TQuilloRuntime::MinClientHeight},
      {"first window", client.right / pixelsPerPoint, client.bottom / pixelsPerPoint},
      {"maximised", 1920 / pixelsPerPoint, maximisedHeight / pixelsPerPoint}};
  // Texts longer than any of the deck, which wrap on the card in the smallest
  // window (the feedback shows its texts on one line only).
  const std::string longer = card.Answer1 + " of " + card.Answer2;
  const TFlashcardViewModel wrapping{card.Question + " y " + card.Question, longer, card.Answer2, card.Answer3, longer};
  for (const TSize& size : sizes)
    for (const TFlashcardViewModel* shown : {&card, &wrapping}) {
      SCOPED_TRACE(Format("%s at %d DPI: %.1f x %.1f points, \"%s\"", size.Name, WinPointsHelper().GetDPI(),
                          size.Width, size.Height, shown->Answer1));
      Screen->HideFeedback();
      Screen->ResetEliminatedAnswers();
      ShowPlay(size.Width, size.Height);
      Screen->UpdateStats({"999", "99999", "121/100"});
      Screen->DisplayCard(*shown);
      PumpMessages(100);
      for (const char* state : {"card", "feedback", "greyed"}) {
        SCOPED_TRACE(state);
        if (shown == &wrapping && std::string(state) == "feedback") continue;
        if (std::string(state) == "feedback") Screen->ShowFeedback(*shown, 60000);
        if (std::string(state) == "greyed") {
          Screen->HideFeedback();
          Screen->EliminateAnswer(2);
        }
        PumpMessages(50);
        std::vector<std::string> faults;
        CollectLabelsNotFitting(Play, faults);
        EXPECT_EQ(faults, std::vector<std::string>{});
      }
    }
}

TEST_F(WinFlashcardScreen, EveryLabelShowsItsWholeTextAt144Dpi) {
  if (Testing::IsDpiChild()) GTEST_SKIP() << "the parent's case";
  Testing::ExpectCasePassesAtDpi(144, "WinFlashcardScreen.EveryLabelShowsItsWholeTextAtEveryWindowSize",
                                 documents / "child.txt");
}

TEST_F(WinFlashcardScreen, AClickOnTheDeveloperPanelCopiesTimeDeckAndTextOnlyWhenThereIsText) {
  ShowPlay(375, 700);
  ActiveDeckId = "es-nl_no-conjugations";
  auto* panel = Find("DevPanelLayout");
  ASSERT_TRUE(TKovaViewClipboard::CopyToClipboard("before"));
  panel->OnClick(panel);
  EXPECT_EQ(ClipboardText(), "before");

  Screen->UpdateDevInfo("card 12 due");
  panel->OnClick(panel);
  EXPECT_EQ(ClipboardText(), "2026-12-09 16:27:20\r\nDeck: es-nl_no-conjugations\r\ncard 12 due");
  EXPECT_EQ(Find("DevPanelLabel")->Caption(), "Copied");
  PumpMessages(1100);
  EXPECT_EQ(Find("DevPanelLabel")->Caption(), "card 12 due");
  ActiveDeckId.clear();
}

}  // namespace
}  // namespace Quillo
