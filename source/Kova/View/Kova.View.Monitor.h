#pragma once
// TKovaMonitor: the size of the screen, in points. It is a control so that a
// stage can own one like any other control; the platform answers GetSize.
// TPixelMonitor is the shared half of a platform monitor: the platform reports
// the primary screen in pixels (ReadScreenPixels) and the size becomes points
// by the current scale with the zoom removed, read at each call.
#include "Kova.View.Control.h"

namespace Kova {

class TKovaMonitor : public TKovaControl {
public:
  using TKovaControl::TKovaControl;

  virtual void GetSize(KovaPoints& AWidth, KovaPoints& AHeight) const = 0;
  // The screen's size; these hide the control's own width and height.
  virtual KovaPoints Width() const;
  virtual KovaPoints Height() const;
};

class TPixelMonitor : public TKovaMonitor {
public:
  using TKovaMonitor::TKovaMonitor;

  void GetSize(KovaPoints& AWidth, KovaPoints& AHeight) const override;

protected:
  virtual void ReadScreenPixels(int& AWidth, int& AHeight) const = 0;
};

}  // namespace Kova
