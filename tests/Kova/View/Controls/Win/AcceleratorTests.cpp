#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "Kova.View.Win.Button.h"
#include "Kova.View.Win.LabelUnit.h"
#include "Kova.View.Win.Stage.h"
#include "Kova.View.Win.Theater.h"
#include "StartedRuntime.h"
#include "WinTestWindows.h"

namespace Kova {
namespace {

using Testing::PumpMessages;

// The thread's key state as GetKeyState reads it: these keys down, the rest up.
void HoldKeys(std::initializer_list<int> AVirtualKeys) {
  BYTE state[256] = {};
  for (int key : AVirtualKeys) state[key] = 0x80;
  SetKeyboardState(state);
}

// Alt with a letter on the theater window clicks the real button whose
// caption marks that letter, whatever the button's state; a label's mark
// is no accelerator.
TEST(WinAccelerators, AltWithALetterClicksTheMarkedButtonNeverALabel) {
  const struct {
    const char* Name;
    bool Visible;
    bool Enabled;
  } cases[] = {{"shown", true, true}, {"hidden", false, true}, {"disabled", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Testing::TKeptScaleFactors kept;
    ScaleFactor = 1;
    ZoomFactor = 1;
    Testing::TStartedRuntime runtime;
    auto* theater = New<TWinTheater>(runtime.Runtime());
    auto* stage = dynamic_cast<TWinStage*>(theater->CreateStage());
    theater->SetBounds(40, 30, 300, 200);
    theater->Show();
    PumpMessages(50);

    auto* play = New<TWinButton>(runtime.Runtime());
    play->SetBounds(10, 10, 120, 30);
    play->SetCaption("&Play");
    play->SetParent(stage->ContentView());
    play->SetVisible(c.Visible);
    play->SetEnabled(c.Enabled);
    auto* name = New<TWinLabel>(runtime.Runtime());
    name->SetBounds(10, 60, 120, 30);
    name->SetCaption("&Name");
    name->SetParent(stage->ContentView());
    int playClicks = 0, nameClicks = 0;
    play->OnClick = [&](TCoreObject*) { ++playClicks; };
    name->OnClick = [&](TCoreObject*) { ++nameClicks; };

    const HWND window = static_cast<HWND>(theater->GetNativeWindowHandle());
    for (WPARAM key : {WPARAM{'N'}, WPARAM{'P'}}) {
      HoldKeys({VK_MENU});
      EXPECT_EQ(SendMessageW(window, WM_SYSKEYDOWN, key, 0x20000001), 0);
      HoldKeys({});
      PumpMessages();
    }
    EXPECT_EQ(playClicks, 1);
    EXPECT_EQ(nameClicks, 0);

    theater->Free();
    Testing::DropQuitMessages();
  }
}

}  // namespace
}  // namespace Kova
