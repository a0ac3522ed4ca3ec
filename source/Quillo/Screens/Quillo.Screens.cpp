#include "Quillo.Screens.h"

#include "Kova.Navigation.Registry.h"
#include "Quillo.Screen.Home.h"
#include "Quillo.Screen.Play.h"
#include "zorit.tracking.h"

using namespace Kova;

namespace Quillo {

void RegisterScreens() {
  KOVA_TRACK("RegisterScreens");
  RegisterScreen(TQuilloHomeScreen::Route, ScreenClassOf<TQuilloHomeScreen>());
  RegisterScreen(TQuilloPlayScreen::Route, ScreenClassOf<TQuilloPlayScreen>());
}

void UnregisterScreens() {
  KOVA_TRACK("UnregisterScreens");
  CleanupRegistry();
}

}  // namespace Quillo
