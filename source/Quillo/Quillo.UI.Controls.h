#pragma once
// TQuilloControls: the controls the product's UI parts and screens are built
// from. On Windows they are the Windows controls with their native windows;
// natively they are the neutral control model (an icon and a canvas that
// draw nothing), so the parts' logic runs and is tested without a window
// system. Also the parts' one-shot timers: made stopped, each handler stops
// its own. Never instantiated. Main thread only.
#include <cstdint>
#include <functional>

#include "Kova.Core.Timer.h"
#include "Kova.View.Button.h"
#include "Kova.View.Icon.h"
#include "Kova.View.LabelUnit.h"
#include "Kova.View.Layout.h"

#ifdef _WIN32
#include "Kova.View.Win.Canvas.h"
#include "Kova.View.Win.Screen.h"
#else
#include "Kova.View.Canvas.h"
#include "Kova.View.Screen.h"
#endif

namespace Quillo {

// The base of the product's screens.
#ifdef _WIN32
using TQuilloScreenBase = Kova::TWinScreen;
#else
using TQuilloScreenBase = Kova::TKovaScreen;
#endif

// The base of the product's drawn controls: the Windows canvas, or natively a
// canvas whose paint and drawing hooks do nothing (the recorded instructions
// are all there is to see).
#ifdef _WIN32
using TQuilloCanvasBase = Kova::TWinCanvas;
#else
class TQuilloCanvasBase : public Kova::TKovaCanvas {
public:
  using TKovaCanvas::TKovaCanvas;

  void DoClear() override;
  void DoDrawLine(Kova::KovaPoints X1, Kova::KovaPoints Y1, Kova::KovaPoints X2, Kova::KovaPoints Y2,
                  Kova::TAlphaColor AStrokeColor, Kova::KovaPoints AStrokeWidth) override;
  void DoDrawRect(Kova::KovaPoints X, Kova::KovaPoints Y, Kova::KovaPoints AWidth, Kova::KovaPoints AHeight,
                  Kova::TAlphaColor AStrokeColor, Kova::KovaPoints AStrokeWidth) override;
  void DoDrawCircle(Kova::KovaPoints ACenterX, Kova::KovaPoints ACenterY, Kova::KovaPoints ARadius,
                    Kova::TAlphaColor AStrokeColor, Kova::KovaPoints AStrokeWidth) override;
  void DoDrawEllipse(Kova::KovaPoints X, Kova::KovaPoints Y, Kova::KovaPoints AWidth, Kova::KovaPoints AHeight,
                     Kova::TAlphaColor AStrokeColor, Kova::KovaPoints AStrokeWidth) override;
  void DoDrawFilledRect(Kova::KovaPoints X, Kova::KovaPoints Y, Kova::KovaPoints AWidth, Kova::KovaPoints AHeight,
                        Kova::TAlphaColor AFillColor) override;
  void DoDrawFilledCircle(Kova::KovaPoints ACenterX, Kova::KovaPoints ACenterY, Kova::KovaPoints ARadius,
                          Kova::TAlphaColor AFillColor) override;
  void DoDrawFilledEllipse(Kova::KovaPoints X, Kova::KovaPoints Y, Kova::KovaPoints AWidth, Kova::KovaPoints AHeight,
                           Kova::TAlphaColor AFillColor) override;
  void DoDrawText(const std::string& AText, Kova::KovaPoints X, Kova::KovaPoints Y, Kova::KovaPoints AFontSize,
                  Kova::TAlphaColor AFontColor) override;
  void DoDrawIcon(const std::string& AIconName, Kova::KovaPoints ACenterX, Kova::KovaPoints ACenterY,
                  Kova::KovaPoints AIconSize, Kova::TAlphaColor AIconColor) override;
  void DoPaint() override;
};
#endif

class TQuilloControls {
public:
  TQuilloControls() = delete;

  static Kova::TKovaLayout* NewLayout(Kova::TKovaObject* AOwner, Kova::KovaPoints ALeading, Kova::KovaPoints ATop,
                                      Kova::KovaPoints AWidth, Kova::KovaPoints AHeight);
  static Kova::TKovaLabel* NewLabel(Kova::TKovaObject* AOwner);
  static Kova::TKovaIcon* NewIcon(Kova::TKovaObject* AOwner);
  static Kova::TKovaButton* NewButton(Kova::TKovaObject* AOwner);
  // To the top of its siblings' windows; natively there is no window order.
  static void BringToFront(Kova::TKovaLayout* ALayout);
  // A stopped timer of that interval whose ticks run AHandler.
  static Kova::TKovaTimer* NewStoppedTimer(Kova::TKovaObject* AOwner, uint32_t AIntervalMs,
                                           std::function<void()> AHandler);
};

}  // namespace Quillo
