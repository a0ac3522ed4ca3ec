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
#include "Kova.View.Win.Theater.h"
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
  ShowPlay(width, height);
  Screen->UpdateStats({"3", "42", "7/20"});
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

  Screen->ShowFeedback(kCard, 500);
  PumpMessages(300);
  const Testing::TPNGImage feedback = Screenshot("flashcard-feedback");
  ASSERT_TRUE(feedback.Valid) << feedback.Error;
  EXPECT_EQ(At(feedback, 16 + button->Leading() + 4, cardTop + button->Top() + button->Height() / 2), 0x5A9A3Du);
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
