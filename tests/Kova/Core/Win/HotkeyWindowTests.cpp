// The Windows hotkey manager with the real system: its message-only window,
// a hotkey typed on the keyboard, and a combination another holder has.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Kova.Core.Platform.Win.HotkeyManager.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Host.h"
#include "Kova.Platform.Windows.h"

namespace Kova {
namespace {

HWND FindHotkeyWindow(HWND AAfter = nullptr) {
  return FindWindowExW(HWND_MESSAGE, AAfter, L"KovaHotkeyMessageWindow", L"Kova Hotkey Window");
}

// Ctrl+Alt+K typed on the keyboard.
void TypeCtrlAltK() {
  INPUT inputs[6] = {};
  const WORD keys[] = {VK_CONTROL, VK_MENU, 'K', 'K', VK_MENU, VK_CONTROL};
  for (int i = 0; i < 6; ++i) {
    inputs[i].type = INPUT_KEYBOARD;
    inputs[i].ki.wVk = keys[i];
    inputs[i].ki.dwFlags = i < 3 ? 0 : KEYEVENTF_KEYUP;
  }
  ASSERT_EQ(SendInput(6, inputs, sizeof(INPUT)), 6u);
}

// Runs this thread's messages until the condition holds, at most two seconds.
template <class TCondition>
bool PumpUntil(TCondition ACondition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!ACondition() && std::chrono::steady_clock::now() < end) {
    TApplication::Instance().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ACondition();
}

TEST(HotkeyWindow, IsAMessageOnlyWindowOfItsClassAndTitleThatGoesWithTheManager) {
  TOwnedPtr<TWinHotkeyManager> manager(New<TWinHotkeyManager>());
  const auto window = static_cast<HWND>(manager->MessageWindow());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(FindHotkeyWindow(), window);
  EXPECT_FALSE(IsWindowVisible(window));

  // A second manager has a window of its own; the class stays while either is there.
  TOwnedPtr<TWinHotkeyManager> second(New<TWinHotkeyManager>());
  const auto secondWindow = static_cast<HWND>(second->MessageWindow());
  ASSERT_NE(secondWindow, nullptr);
  EXPECT_NE(secondWindow, window);
  manager.reset();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(FindHotkeyWindow(), secondWindow);
  second.reset();
  EXPECT_EQ(FindHotkeyWindow(), nullptr);

  // The class was let go of with the last window and is registered again.
  manager.reset(New<TWinHotkeyManager>());
  EXPECT_NE(manager->MessageWindow(), nullptr);
}

TEST(HotkeyWindow, ATypedHotkeyRunsItsHandlerAndACombinationHeldElsewhereIsRefused) {
  TOwnedPtr<TWinHotkeyManager> manager(New<TWinHotkeyManager>());
  int presses = 0;
  TKovaHotkey pressed;
  const uint32_t id = manager->RegisterHotkey('K', TShiftState{ssCtrl, ssAlt},
                                              [&](const TKovaHotkey& AHotkey) {
                                                ++presses;
                                                pressed = AHotkey;
                                              },
                                              "open");
  ASSERT_NE(id, 0u);
  TypeCtrlAltK();
  EXPECT_TRUE(PumpUntil([&] { return presses == 1; }));
  EXPECT_EQ(pressed.ID, id);
  EXPECT_EQ(pressed.Description, "open");

  // Another holder of the same combination: the system refuses it.
  TOwnedPtr<TWinHotkeyManager> other(New<TWinHotkeyManager>());
  TLogCapture log;
  EXPECT_EQ(other->RegisterHotkey('K', TShiftState{ssCtrl, ssAlt}, [](const TKovaHotkey&) {}, ""), 0u);
  EXPECT_TRUE(log.Contains("Failed to register Windows hotkey: Error=1409, Key=75, Mods=3"));

  // Disabled, the hotkey is free for the other holder.
  EXPECT_TRUE(manager->DisableHotkey(id));
  EXPECT_NE(other->RegisterHotkey('K', TShiftState{ssCtrl, ssAlt}, [](const TKovaHotkey&) {}, ""), 0u);
}

}  // namespace
}  // namespace Kova
