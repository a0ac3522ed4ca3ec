#pragma once
// Windows screens for the product's four destinations (home, play, stats,
// developer), for tests that run the navigation with real windows. Play's
// appearance raises "Database failed to load" while FailPlay() is set, as a
// failed database load does; the test sets it back. Win32 only.
#include "Kova.Platform.Exception.h"
#include "Kova.View.Win.Screen.h"

namespace Kova::Testing {

inline bool& FailPlay() {
  static bool fail = false;
  return fail;
}

class THomeScreen : public TWinScreen {
public:
  using TWinScreen::TWinScreen;
};

class TPlayScreen : public TWinScreen {
public:
  using TWinScreen::TWinScreen;
  void OnScreenWillAppear() override {
    if (FailPlay()) throw Exception("Database failed to load");
  }
};

class TStatsScreen : public TWinScreen {
public:
  using TWinScreen::TWinScreen;
};

class TDeveloperScreen : public TWinScreen {
public:
  using TWinScreen::TWinScreen;
};

}  // namespace Kova::Testing
