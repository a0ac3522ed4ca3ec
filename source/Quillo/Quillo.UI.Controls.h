#pragma once
// TQuilloControls: the controls the product's UI parts and screens are built
// from. On Windows they are the Windows controls with their native windows;
// natively they are the neutral control model (with a canvas that draws
// nothing), so the parts' logic runs and is tested without a window
// system. Also the parts' one-shot timers: made stopped, each handler stops
// its own. Never instantiated. Main thread only.
#include <cstdint>
#include <functional>

#include "Kova.Core.Timer.h"
#include "Kova.View.Button.h"
#include "Kova.View.LabelUnit.h"
#include "Kova.View.Layout.h"

#ifdef _WIN32
#include "Kova.View.Win.Canvas.h"
#include "Kova.View.Win.Screen.h"
#else
#include "Kova.View.ModelCanvas.h"
#include "Kova.View.Screen.h"
#endif

namespace Quillo {

// The base of the product's screens.
#ifdef _WIN32
using TQuilloScreenBase = Kova::TWinScreen;
#else
using TQuilloScreenBase = Kova::TKovaScreen;
#endif

// The base of the product's drawn controls: the Windows canvas, or natively
// the model canvas that draws nothing.
#ifdef _WIN32
using TQuilloCanvasBase = Kova::TWinCanvas;
#else
using TQuilloCanvasBase = Kova::TKovaModelCanvas;
#endif

class TQuilloControls {
public:
  TQuilloControls() = delete;

  // The cream every screen and the window show behind their controls.
  static constexpr Kova::TAlphaColor BackgroundColor = 0xFFFDFAF5;

  static Kova::TKovaLayout* NewLayout(Kova::TKovaObject* AOwner, Kova::KovaPoints ALeading, Kova::KovaPoints ATop,
                                      Kova::KovaPoints AWidth, Kova::KovaPoints AHeight);
  static Kova::TKovaLabel* NewLabel(Kova::TKovaObject* AOwner);
  static Kova::TKovaButton* NewButton(Kova::TKovaObject* AOwner);
  // To the top of its siblings' windows; natively there is no window order.
  static void BringToFront(Kova::TKovaLayout* ALayout);
  // A stopped timer of that interval whose ticks run AHandler.
  static Kova::TKovaTimer* NewStoppedTimer(Kova::TKovaObject* AOwner, uint32_t AIntervalMs,
                                           std::function<void()> AHandler);
};

}  // namespace Quillo
