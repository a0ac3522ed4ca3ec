#pragma once
// A theater and stage without a window, for the neutral model. Like the
// Windows theater, the test theater owns the stages and content views it
// creates and frees its remaining stages, last first, when it goes; its
// client size is whatever the test sets (or its bounds' size); a repaint
// while busy calls OnRepaint.
#include <functional>

#include "Kova.View.Theater.h"

namespace Kova::Testing {

class TTestStage : public TKovaStage {
public:
  using TKovaStage::TKovaStage;

  bool TakeScreenshot(const std::string&, const std::string&) override { return false; }
  void AttachToTheater() override { ++AttachCount; }

  int AttachCount = 0;
};

class TTestTheater : public TTheater {
public:
  using TTheater::TTheater;

  TKovaStage* CreateStageInstance() override { return New<TTestStage>(this); }
  TKovaView* CreateContentViewInstance() override { return New<TKovaView>(this); }
  // The bounds' size becomes the client size; there is no frame.
  void SetBounds(KovaPoints, KovaPoints, KovaPoints AWidth, KovaPoints AHeight) override {
    SetClientSize(AWidth, AHeight);
  }
  KovaPoints ClientWidth() const override { return FClientWidth; }
  KovaPoints ClientHeight() const override { return FClientHeight; }
  void RepaintWhileBusy() override {
    if (OnRepaint) OnRepaint();
  }

  void SetClientSize(KovaPoints AWidth, KovaPoints AHeight) {
    FClientWidth = AWidth;
    FClientHeight = AHeight;
  }

  std::function<void()> OnRepaint;

protected:
  void BeforeDestruction() override {
    while (!FStages.empty()) ReleaseStage(FStages.back());
    TTheater::BeforeDestruction();
  }

private:
  KovaPoints FClientWidth = 0;
  KovaPoints FClientHeight = 0;
};

// A test theater that still answers a window handle, so that the navigation
// can build its menu bar; natively no window takes it.
class TNavTheater : public TTestTheater {
public:
  using TTestTheater::TTestTheater;
  void* GetNativeWindowHandle() const override { return const_cast<TNavTheater*>(this); }
};

}  // namespace Kova::Testing
