/*
 * Drives an overlay that shows a question and its answer for a set time, with simulated time
 * instead of real waiting. Show starts a one-shot delay whose end calls OnComplete; Hide cancels a
 * delay still running, and showing again starts a fresh one. UpdatePosition stands apart from that
 * cycle: it sizes the panel and its two texts even while the overlay is hidden. The tests find the
 * overlay's controls by name in the card and read their state.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Kova.Platform.Host.h"
#include "Kova.View.LabelUnit.h"
#include "Kova.View.Layout.h"
#include "Quillo.UI.FlashcardOverlay.h"
#include "TestRoot.h"

namespace Quillo {
namespace {

using namespace Kova;

// An overlay in a card of 300 x 400, its controls owned by the card.
class FlashcardOverlay : public testing::Test {
protected:
  FlashcardOverlay() {
    Card = New<TKovaLayout>(root.get(), 0, 0, 300, 400);
    Overlay = New<TFlashcardOverlay>(root.get(), Card, Card);
    Overlay->OnComplete = [this](TCoreObject* Sender) { Completions.push_back(Sender); };
  }
  template <class T>
  T* Find(const char* AName) const {
    // Gives null both for an unknown name and for a control of another type.
    return dynamic_cast<T*>(Card->FindComponent(AName));
  }
  // Moves the application's time on first and handles the messages second, so that a timer that
  // came due has reported by the time this returns.
  void After(uint32_t AMilliseconds) {
    TApplication::Instance().AdvanceTime(AMilliseconds);
    TApplication::Instance().ProcessMessages();
  }

  TOwnedPtr<TKovaRuntime> root{New<Testing::TTestRoot>()};
  TKovaLayout* Card = nullptr;
  TFlashcardOverlay* Overlay = nullptr;
  std::vector<TCoreObject*> Completions;
};

TEST_F(FlashcardOverlay, ShowReportsCompletionOnceAfterTheDelayAndStaysVisible) {
  auto* panel = Find<TKovaLayout>("SuccessOverlay");
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(Overlay->IsVisible());
  EXPECT_EQ(panel->Parent(), Card);

  Overlay->Show("la casa", "het huis", 500);
  EXPECT_TRUE(Overlay->IsVisible());
  EXPECT_EQ(Find<TKovaLabel>("SuccessFrontLabel")->Caption(), "la casa");
  EXPECT_EQ(Find<TKovaLabel>("SuccessBackLabel")->Caption(), "het huis");
  // Steps of 499 and 1 pin the report to 500 exactly; the 2000 further on would hold four more
  // periods of a repeating timer.
  After(499);
  EXPECT_TRUE(Completions.empty());
  After(1);
  EXPECT_EQ(Completions, std::vector<TCoreObject*>{Overlay});
  After(2000);
  EXPECT_EQ(Completions.size(), 1u) << "the timer is one-shot";
  EXPECT_TRUE(Overlay->IsVisible()) << "the overlay never hides itself";

  Overlay->Hide();
  EXPECT_FALSE(Overlay->IsVisible());
  EXPECT_FALSE(panel->Visible());
}

TEST_F(FlashcardOverlay, HiddenBeforeTheDelayEndsItReportsNothing) {
  Overlay->Show("q", "a", 500);
  After(300);
  Overlay->Hide();
  // Well past the 200 milliseconds that were left when the overlay was hidden.
  After(1000);
  EXPECT_TRUE(Completions.empty());
  // Shown again, it counts its delay anew.
  Overlay->Show("q", "a", 500);
  After(499);
  EXPECT_TRUE(Completions.empty());
  After(1);
  EXPECT_EQ(Completions.size(), 1u);
}

TEST_F(FlashcardOverlay, ThePanelCoversTheBoundsAndCentresBothTextsOneTenthLarger) {
  struct Case {
    TOverlayBounds Bounds;
    KovaPoints FrontMargin;
  };
  const std::vector<Case> cases = {
      // (200 - (50 + 4 + 56)) / 2 = 45.
      {{20, 108, 303, 200, 50, 56, 33.75, 23.625}, 45},
      // (120.5 - 110) / 2 = 5.25 rounds to 5.
      {{20, 108, 303, 120.5, 50, 56, 33.75, 23.625}, 5},
      // A panel lower than the two texts puts the question at its top.
      {{20, 108, 303, 80, 50, 56, 33.75, 23.625}, 0},
  };
  auto* panel = Find<TKovaLayout>("SuccessOverlay");
  auto* front = Find<TKovaLabel>("SuccessFrontLabel");
  auto* back = Find<TKovaLabel>("SuccessBackLabel");
  // One panel goes through the cases in turn, so the margin has to be worked out anew each time.
  // The last case would give (80 - 110) / 2 = -15 and stops at 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Bounds.Height);
    Overlay->UpdatePosition(c.Bounds);
    EXPECT_EQ(panel->Leading(), 20);
    EXPECT_EQ(panel->Top(), 108);
    EXPECT_EQ(panel->Width(), 303);
    EXPECT_EQ(panel->Height(), c.Bounds.Height);
    EXPECT_EQ(front->Margins().Top(), c.FrontMargin);
    EXPECT_EQ(front->Height(), 50);
    EXPECT_EQ(back->Height(), 56);
    // 1.1 x 33.75 = 37.125 and 1.1 x 23.625 = 25.9875.
    EXPECT_EQ(front->Font()->Size(), 37);
    EXPECT_EQ(back->Font()->Size(), 26);
    // The texts stand one above the other, 4 points apart, from the margin down.
    EXPECT_EQ(front->Top(), c.FrontMargin);
    EXPECT_EQ(back->Top(), c.FrontMargin + 50 + 4);
  }
}

}  // namespace
}  // namespace Quillo
