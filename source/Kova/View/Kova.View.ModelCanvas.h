#pragma once
// TKovaModelCanvas: a canvas without a back end, for the native tree. It keeps
// its settings and its recorded instructions, which are all there is to see;
// its paint and drawing hooks do nothing. Built only where there is no
// window system. Main thread only.
#include <string>

#include "Kova.View.Canvas.h"

namespace Kova {

class TKovaModelCanvas : public TKovaCanvas {
public:
  using TKovaCanvas::TKovaCanvas;

  void DoClear() override;
  void DoDrawLine(KovaPoints X1, KovaPoints Y1, KovaPoints X2, KovaPoints Y2, TAlphaColor AStrokeColor,
                  KovaPoints AStrokeWidth) override;
  void DoDrawRect(KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight, TAlphaColor AStrokeColor,
                  KovaPoints AStrokeWidth) override;
  void DoDrawCircle(KovaPoints ACenterX, KovaPoints ACenterY, KovaPoints ARadius, TAlphaColor AStrokeColor,
                    KovaPoints AStrokeWidth) override;
  void DoDrawEllipse(KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight, TAlphaColor AStrokeColor,
                     KovaPoints AStrokeWidth) override;
  void DoDrawFilledRect(KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight,
                        TAlphaColor AFillColor) override;
  void DoDrawFilledCircle(KovaPoints ACenterX, KovaPoints ACenterY, KovaPoints ARadius,
                          TAlphaColor AFillColor) override;
  void DoDrawFilledEllipse(KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight,
                           TAlphaColor AFillColor) override;
  void DoDrawText(const std::string& AText, KovaPoints X, KovaPoints Y, KovaPoints AFontSize,
                  TAlphaColor AFontColor) override;
  void DoDrawIcon(const std::string& AIconName, KovaPoints ACenterX, KovaPoints ACenterY, KovaPoints AIconSize,
                  TAlphaColor AIconColor) override;
  void DoPaint() override;
};

}  // namespace Kova
