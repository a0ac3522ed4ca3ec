// Pellu's runtime on the real message loop, in this process, over a small deck
// of its own: what its hooks made by the time the program runs.
#include <gtest/gtest.h>

#include "Kova.Media.SoundBank.h"
#include "Kova.Media.TTS.h"
#include "Kova.Navigation.Manager.h"
#include "Kova.Platform.Windows.h"
#include "Kova.View.Win.Theater.h"
#include "PelluOnTheLoop.h"
#include "Quillo.Services.SRS.Adapter.h"
#include "QuilloRuntime.h"

namespace {

using namespace Kova;
using namespace Quillo;

TEST(QuilloRuntimeWin, RunsWithItsServicesDestinationsColourAndMenu) {
  Testing::TPelluOnTheLoop<TQuilloRuntime> pellu;
  pellu.Run([](TKovaRuntime* r) {
    auto* quillo = static_cast<TQuilloRuntime*>(r);
    EXPECT_EQ(r->GetTheater()->GetColor(), 0xFFFDFAF5u);
    const HWND window = reinterpret_cast<HWND>(dynamic_cast<TWinTheater*>(r->GetTheater())->GetNativeWindowHandle());
    ASSERT_NE(GetMenu(window), nullptr);
    EXPECT_EQ(GetMenuItemCount(GetMenu(window)), 5);
    ASSERT_NE(quillo->SoundBank(), nullptr);
    ASSERT_NE(quillo->Speaker(), nullptr);
    EXPECT_FLOAT_EQ(quillo->Speaker()->SpeechRate(), 0.7f);
    TKovaNavigationManager* navigation = r->GetNavigation();
    ASSERT_EQ(navigation->DestinationCount(), 4);
    const char* ids[] = {"home", "play", "stats", "developer"};
    const char* titles[] = {"Home", "Play", "Stats", "Developer"};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(navigation->GetDestination(i)->Id(), ids[i]);
      EXPECT_EQ(navigation->GetDestination(i)->Title, titles[i]);
    }
    EXPECT_EQ(navigation->ActiveDestination()->Id(), "play");
    // The play screen opened the study on its first appearance.
    EXPECT_TRUE(quillo->DatabaseLoaded());
    EXPECT_NE(quillo->SRSAdapter(), nullptr);
    r->RequestQuit();
  });
}

}  // namespace
