/*
 * Ties the four screen classes to their Route constants in the navigation registry at start-up,
 * and at the end clears that registry before the globals are finalised.
 */
#include "Quillo.Screens.h"

#include "Kova.Navigation.Registry.h"
#include "Quillo.Globals.h"
#include "Quillo.Screen.Developer.h"
#include "Quillo.Screen.Home.h"
#include "Quillo.Screen.Play.h"
#include "Quillo.Screen.Stats.h"
#include "zorit.tracking.h"

using namespace Kova;

namespace Quillo {

void RegisterScreens() {
  KOVA_TRACK();
  RegisterScreen(TQuilloHomeScreen::Route, ScreenClassOf<TQuilloHomeScreen>());
  RegisterScreen(TQuilloPlayScreen::Route, ScreenClassOf<TQuilloPlayScreen>());
  RegisterScreen(TQuilloStatsScreen::Route, ScreenClassOf<TQuilloStatsScreen>());
  RegisterScreen(TQuilloDeveloperScreen::Route, ScreenClassOf<TQuilloDeveloperScreen>());
}

void UnregisterScreens() {
  KOVA_TRACK();
  // Names no route, so a screen added to RegisterScreens needs no matching line here.
  CleanupRegistry();
}

void FinalizeScreensUnit() {
  KOVA_TRACK();
  UnregisterScreens();
  FinalizeGlobals();
}

}  // namespace Quillo
