// The product's unit: its end forgets the screens' routes and the deck id.
#include <gtest/gtest.h>

#include "Kova.Navigation.Registry.h"
#include "Quillo.Globals.h"
#include "Quillo.Screen.Play.h"
#include "Quillo.Screens.h"

namespace {

using namespace Kova;
using namespace Quillo;

TEST(ScreensUnit, ItsEndForgetsTheRoutesAndClearsTheDeckId) {
  ScreensUnit.Initialize();
  ActiveDeckId = "es-nl_no-conjugations";
  ASSERT_EQ(TKovaScreenRegistry::Instance().GetIdForClass(ScreenClassOf<TQuilloPlayScreen>()), "quillo.play");
  ScreensUnit.Finalize();
  EXPECT_EQ(ActiveDeckId, "");
  EXPECT_EQ(TKovaScreenRegistry::Instance().GetIdForClass(ScreenClassOf<TQuilloPlayScreen>()), "");
  CleanupRegistry();
}

}  // namespace
