#pragma once
// The setting of the native control tests: a visible top-level window of
// 400 x 300 pixels holding a framework view of its size (the parent that
// reflects notifications and colour requests to its controls), at scale 1
// and zoom 1, so points are pixels. Whatever reaches the application's
// exception handling is recorded; a test that expects nothing there fails
// when something arrives.
// TRecordingButton keeps the notifications its parent window hands back to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kova.Platform.Host.h"
#include "Kova.View.Win.Button.h"
#include "Kova.View.Win.View.h"
#include "StartedRuntime.h"
#include "TestTheater.h"
#include "WinTestWindows.h"

namespace Kova::Testing {

// A button that also records the notifications its parent reflects to it.
class TRecordingButton : public TWinButton {
public:
  using TWinButton::TWinButton;
  void Dispatch(TWinMessage& Message) override {
    if (Message.Msg == CN_COMMAND) Reflected.push_back(HIWORD(Message.WParam));
    TWinButton::Dispatch(Message);
  }
  std::vector<WORD> Reflected;
};

class ControlWindows : public testing::Test {
protected:
  ControlWindows() {
    ScaleFactor = 1;
    ZoomFactor = 1;
    FSavedHandler = TApplication::Instance().OnException;
    TApplication::Instance().OnException = [this](TCoreObject*, const std::exception& e) {
      Raised.push_back(e.what());
    };
    Host = New<TTestNativeControl>(runtime.Runtime(), 0, 0, 400, 300);
    Host->CreateTopLevel(true);
    View = Make<TWinView>(Host, 0, 0, 400, 300);
  }
  void TearDown() override {
    TApplication::Instance().OnException = FSavedHandler;
    EXPECT_EQ(Raised, std::vector<std::string>{});
  }

  // A control of the class and bounds, under AParent when there is one.
  template <class T>
  T* Make(TKovaControl* AParent, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight) {
    T* control = New<T>(runtime.Runtime());
    control->SetBounds(ALeading, ATop, AWidth, AHeight);
    if (AParent) control->SetParent(AParent);
    return control;
  }

  static HWND WindowOf(TKovaControl* AControl) {
    return TWinControlHelper::GetNativeHandleFromInterface(dynamic_cast<IKovaChildable*>(AControl));
  }
  static LONG_PTR StyleOf(TKovaControl* AControl) { return GetWindowLongPtrW(WindowOf(AControl), GWL_STYLE); }

  // Puts Host under a stage that previews keys: its key handlers record every
  // key in StageKeys and consume Space.
  void ConsumeSpaceAtTheStage() {
    auto* stage = New<TTestStage>(runtime.Runtime());
    stage->KeyPreview(true);
    Host->SetParent(stage);
    auto consumeSpace = [this](TCoreObject*, uint16_t& key, TShiftState) {
      StageKeys.push_back(key);
      if (key == VK_SPACE) key = 0;
    };
    stage->OnKeyDown = consumeSpace;
    stage->OnKeyUp = consumeSpace;
  }

  TKeptScaleFactors kept;
  TStartedRuntime runtime;
  TTestNativeControl* Host = nullptr;
  TWinView* View = nullptr;
  std::vector<std::string> Raised;
  std::vector<uint16_t> StageKeys;

private:
  TApplication::TExceptionEvent FSavedHandler;
};

}  // namespace Kova::Testing
