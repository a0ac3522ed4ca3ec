// The hotkey manager's bookkeeping over the Windows layer, with the system
// replaced by the native recorder: what reaches the system, which Windows ids
// it gets, and what a WM_HOTKEY for an id runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Kova.Core.Platform.Win.HotkeyManager.h"
#include "Kova.Dev.Logger.h"

namespace Kova {
namespace {

using TCall = TWinHotkeyManager::TSystemCall;

// A letter's virtual-key code is its capital ASCII code, so K is the 75 that the log texts show.
constexpr uint16_t kKeyK = 'K';
constexpr uint16_t kKeyL = 'L';
const TShiftState kCtrlAlt{ssCtrl, ssAlt};

// The recorder and its switches are static and shared by all managers, so each test must start
// from a known state and leave one behind.
class Hotkeys : public testing::Test {
protected:
  Hotkeys() {
    TWinHotkeyManager::SystemCalls().clear();
    // The switches are reset before the manager is made, so that one left on cannot deny it a
    // window.
    TWinHotkeyManager::SystemRefuses() = false;
    TWinHotkeyManager::NoMessageWindow() = false;
    manager.reset(New<TWinHotkeyManager>());
  }
  ~Hotkeys() override {
    // The manager goes first, so its last unregistrations are still answered the way the test left
    // the switches.
    manager.reset();
    TWinHotkeyManager::SystemRefuses() = false;
    TWinHotkeyManager::NoMessageWindow() = false;
  }

  static std::vector<TCall>& Calls() { return TWinHotkeyManager::SystemCalls(); }
  // The Windows id the system got last.
  static int32_t LastWinID() { return Calls().back().WinID; }
  // WM_HOTKEY for a Windows id, as the message window receives it.
  void Press(int32_t AWinID) {
    // Zero is expected for an unknown id as well, and also when the handler raises: the exception
    // must not leave the window procedure.
    EXPECT_EQ(manager->MessageWndProc(manager->MessageWindow(), TWinHotkeyManager::HotkeyMessage,
                                      static_cast<uintptr_t>(AWinID), 0),
              0);
  }
  // The handler holds a reference, so the counter must live until the last press that can reach
  // it.
  THotkeyHandler Counting(int& ACount) {
    return [&ACount](const TKovaHotkey&) { ++ACount; };
  }

  TOwnedPtr<TWinHotkeyManager> manager;
};

// An unregister call carries only the Windows id, so its modifiers and key are expected as 0.
bool SameCall(const TCall& A, const TCall& B) {
  return A.Register == B.Register && A.WinID == B.WinID && A.Modifiers == B.Modifiers && A.Key == B.Key;
}

TEST_F(Hotkeys, RegisteringTheSameKeyTwiceAnswersTheFirstIdAndKeepsTheFirstHandler) {
  int first = 0, second = 0;
  const uint32_t id = manager->RegisterHotkey(kKeyK, kCtrlAlt, Counting(first), "first");
  EXPECT_EQ(id, 1u);
  // The pair of key and modifiers is already present, so the new handler and description are
  // dropped and the system is not called.
  EXPECT_EQ(manager->RegisterHotkey(kKeyK, kCtrlAlt, Counting(second), "second"), id);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_TRUE(SameCall(Calls()[0], {true, 1, 3, kKeyK}));  // MOD_ALT | MOD_CONTROL
  Press(1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  const std::vector<THotkeyRegistration*> registrations = manager->GetRegistrations();
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(registrations[0]->Hotkey.Description, "first");

  // Another key, or the same key with other modifiers, is a registration of its own.
  EXPECT_TRUE(manager->IsHotkeyRegistered(kKeyK, kCtrlAlt));
  EXPECT_FALSE(manager->IsHotkeyRegistered(kKeyK, TShiftState{ssCtrl}));
  EXPECT_FALSE(manager->IsHotkeyRegistered(kKeyL, kCtrlAlt));
  // Ids go on with 2 and 3, so the repeated registration above used none up.
  EXPECT_EQ(manager->RegisterHotkey(kKeyK, TShiftState{ssCtrl}, Counting(second), ""), 2u);
  EXPECT_EQ(manager->RegisterHotkey(kKeyL, kCtrlAlt, Counting(second), ""), 3u);
  EXPECT_EQ(Calls().size(), 3u);
}

TEST_F(Hotkeys, DisablingUnregistersWithTheSystemAndEnablingRegistersUnderANewWindowsId) {
  int presses = 0;
  const uint32_t id = manager->RegisterHotkey(kKeyK, kCtrlAlt, Counting(presses), "");
  // This id was never given out, so both calls answer false.
  EXPECT_FALSE(manager->DisableHotkey(id + 1));
  EXPECT_FALSE(manager->EnableHotkey(id + 1));

  EXPECT_TRUE(manager->DisableHotkey(id));
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_TRUE(SameCall(Calls()[1], {false, 1, 0, 0}));
  TKovaHotkey hotkey;
  // The state is written into the caller's variable, so the test fetches it again after a change.
  ASSERT_TRUE(manager->GetHotkey(id, hotkey));
  EXPECT_FALSE(hotkey.Enabled);
  TLogCapture log;
  Press(1);  // the old Windows id is no longer mapped
  EXPECT_EQ(presses, 0);
  EXPECT_TRUE(log.Contains("Unknown hotkey ID received: 1"));
  EXPECT_TRUE(manager->DisableHotkey(id));  // already disabled: no call
  EXPECT_EQ(Calls().size(), 2u);

  EXPECT_TRUE(manager->EnableHotkey(id));
  ASSERT_EQ(Calls().size(), 3u);
  // The registration keeps its own id while the system gets a fresh one, 2. Callers can therefore
  // hold on to their id through any number of such cycles.
  EXPECT_TRUE(SameCall(Calls()[2], {true, 2, 3, kKeyK}));
  Press(2);
  EXPECT_EQ(presses, 1);
  EXPECT_TRUE(manager->EnableHotkey(id));  // already enabled: no call
  EXPECT_EQ(Calls().size(), 3u);

  // A refusal is answered, and the wish stays as asked.
  TWinHotkeyManager::SystemRefuses() = true;
  // What the caller wants and what the system holds part ways here: Enabled turns false although
  // Windows id 2 is still registered.
  EXPECT_FALSE(manager->DisableHotkey(id));
  ASSERT_TRUE(manager->GetHotkey(id, hotkey));
  EXPECT_FALSE(hotkey.Enabled);
  Press(2);  // still mapped, but a disabled registration runs nothing
  EXPECT_EQ(presses, 1);
  // The system still has it: enabling needs no call.
  const size_t calls = Calls().size();
  // The system would still refuse at this point, so the true answer also shows that it was not
  // asked.
  EXPECT_TRUE(manager->EnableHotkey(id));
  EXPECT_EQ(Calls().size(), calls);
  Press(2);
  EXPECT_EQ(presses, 2);
}

TEST_F(Hotkeys, AHandlerThatRaisesIsLoggedAndTheNextHotkeyStillRunsIt) {
  int calls = 0;
  const uint32_t id = manager->RegisterHotkey(kKeyK, kCtrlAlt,
                                              [&calls](const TKovaHotkey& AHotkey) {
                                                ++calls;
                                                // Only the first run raises, so the second press
                                                // shows that the registration outlived the
                                                // exception.
                                                if (calls == 1) throw Exception("handler broke on " + AHotkey.Description);
                                              },
                                              "K");
  TLogCapture log;
  Press(1);
  EXPECT_TRUE(log.Contains("Exception in hotkey handler: ID=" + std::to_string(id) + ", Error=handler broke on K"));
  Press(1);
  EXPECT_EQ(calls, 2);
}

TEST_F(Hotkeys, AHandlerMayUnregisterItsOwnHotkey) {
  // Declared ahead of the registration because the handler captures it by reference. The value is
  // filled in when RegisterHotkey returns, well before the press reads it.
  uint32_t id = 0;
  id = manager->RegisterHotkey(kKeyK, kCtrlAlt, [this, &id](const TKovaHotkey&) { manager->UnregisterHotkey(id); }, "");
  // The handler removes the very registration it was started from, so the dispatch has to cope
  // with that entry going away during the call.
  Press(1);
  TKovaHotkey hotkey;
  EXPECT_FALSE(manager->GetHotkey(id, hotkey));
  EXPECT_TRUE(SameCall(Calls().back(), {false, 1, 0, 0}));
}

TEST_F(Hotkeys, The49151stWindowsIdIs0xBFFFAndTheNextOneIs1) {
  const uint32_t id = manager->RegisterHotkey(kKeyK, kCtrlAlt, [](const TKovaHotkey&) {}, "");
  ASSERT_EQ(LastWinID(), 1);
  // The registration above was the first. Each round adds one more and takes the next Windows id,
  // so round 2 gets id 2 and round 49151 gets 49151, which is 0xBFFF, the top of the range Windows
  // leaves to applications.
  for (int registration = 2; registration <= 49151; ++registration) {
    manager->DisableHotkey(id);
    manager->EnableHotkey(id);
  }
  EXPECT_EQ(LastWinID(), 0xBFFF);
  manager->DisableHotkey(id);
  EXPECT_EQ(LastWinID(), 0xBFFF);  // the unregistration names the id it goes with
  manager->EnableHotkey(id);
  // The count wraps to 1 and not to 0.
  EXPECT_EQ(LastWinID(), 1);
  int presses = 0;
  ASSERT_TRUE(manager->UnregisterHotkey(id));
  // All those system registrations belonged to a single registration id, so the next one is simply
  // one higher. The Windows ids move on to 2 although 1 was released just before.
  EXPECT_EQ(manager->RegisterHotkey(kKeyL, kCtrlAlt, Counting(presses), ""), id + 1);
  EXPECT_EQ(LastWinID(), 2);
  Press(2);
  EXPECT_EQ(presses, 1);
}

TEST_F(Hotkeys, AfterTheWrapTheWindowsIdsStillRegisteredAreSkipped) {
  int kept1 = 0, kept2 = 0, cycled = 0;
  manager->RegisterHotkey(kKeyK, kCtrlAlt, Counting(kept1), "");  // Windows id 1
  manager->RegisterHotkey(kKeyL, kCtrlAlt, Counting(kept2), "");  // 2
  const uint32_t id = manager->RegisterHotkey('M', kCtrlAlt, Counting(cycled), "");
  ASSERT_EQ(LastWinID(), 3);
  // Only the third registration is cycled, from 3 up to the top, while 1 and 2 stay held.
  while (LastWinID() != 0xBFFF) {
    manager->DisableHotkey(id);
    manager->EnableHotkey(id);
  }
  manager->DisableHotkey(id);
  manager->EnableHotkey(id);
  // Ids 1 and 2 are taken, and 3 was released long ago in the cycle, so it is the first free one
  // after the wrap.
  EXPECT_EQ(LastWinID(), 3);
  // Each press runs its own handler once, so the wrap has not remapped an id that was in use.
  Press(1);
  Press(2);
  Press(3);
  EXPECT_EQ(kept1, 1);
  EXPECT_EQ(kept2, 1);
  EXPECT_EQ(cycled, 1);
}

// The system's side of the manager, called directly to fill every Windows id.
class TSystemSide : public TWinHotkeyManager {
public:
  using TWinHotkeyManager::DoRegisterHotkey;
  using TWinHotkeyManager::DoUnregisterHotkey;
};

TEST_F(Hotkeys, WithEveryWindowsIdRegisteredTheSystemIsNotAskedUntilOneIsFree) {
  TOwnedPtr<TSystemSide> side(New<TSystemSide>());
  TKovaHotkey hotkey;
  hotkey.Modifiers = kCtrlAlt;
  // Every registration takes the next Windows id, so the two numbers agree: registration 777 holds
  // Windows id 777, which the end of the test relies on.
  for (uint32_t id = 1; id <= 0xBFFF; ++id) {
    hotkey.ID = id;
    hotkey.Key = static_cast<uint16_t>(id);
    ASSERT_TRUE(side->DoRegisterHotkey(hotkey));
  }
  // Emptied so that the check below sees any call made by the refused registration.
  Calls().clear();
  // A registration id may lie above 0xBFFF; the limit holds for Windows ids alone.
  hotkey.ID = 0xC000;
  hotkey.Key = kKeyK;
  TLogCapture log;
  EXPECT_FALSE(side->DoRegisterHotkey(hotkey));
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(log.Contains("Failed to register Windows hotkey: no free hotkey ID, Key=75"));
  // One let go of is the one the next registration gets.
  TKovaHotkey released;
  // The registration id alone is enough to find the Windows id, so the other fields keep their
  // defaults.
  released.ID = 777;
  ASSERT_TRUE(side->DoUnregisterHotkey(released));
  EXPECT_TRUE(side->DoRegisterHotkey(hotkey));
  // It is the only free id, so the search has to pass over all the others to reach it.
  EXPECT_EQ(LastWinID(), 777);
}

// A refused registration logs the hotkey as the system got it and as the
// modifiers read; its registration id and its Windows id stay used.
TEST_F(Hotkeys, ARefusedRegistrationAnswers0AndLogsTheModifiers) {
  struct TCase {
    TShiftState Modifiers;
    // The names come in a fixed order, whatever order the set was written in: the last case lists
    // them backwards. An empty set reads None.
    const char* Text;
    // The sum of Alt 1, Ctrl 2, Shift 4 and Cmd 8. Shift+Alt is 4 + 1 = 5 and Ctrl+Cmd is 2 + 8 =
    // 10.
    uint32_t SystemFlags;
  };
  const TCase cases[] = {{{}, "None", 0},
                         {{ssShift, ssAlt}, "Shift+Alt", 5},
                         {{ssCtrl, ssCommand}, "Ctrl+Cmd", 10},
                         {{ssCommand, ssAlt, ssCtrl, ssShift}, "Shift+Ctrl+Alt+Cmd", 15}};
  TWinHotkeyManager::SystemRefuses() = true;
  int32_t winID = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TLogCapture log;
    EXPECT_EQ(manager->RegisterHotkey(kKeyK, c.Modifiers, [](const TKovaHotkey&) {}, ""), 0u);
    EXPECT_TRUE(SameCall(Calls().back(), {true, ++winID, c.SystemFlags, kKeyK}));
    // A refusal is logged twice: here with the error and the numeric flags, and below with the
    // modifiers by name.
    EXPECT_TRUE(log.Contains("Failed to register Windows hotkey: Error=1409, Key=75, Mods=" +
                             std::to_string(c.SystemFlags)));
    EXPECT_TRUE(log.Contains(std::string("Failed to register hotkey: Key=75, Modifiers=") + c.Text));
    EXPECT_FALSE(manager->IsHotkeyRegistered(kKeyK, c.Modifiers));
  }
  TWinHotkeyManager::SystemRefuses() = false;
  // The four refusals used up 1 to 4 in both numberings, so the first success gets 5 in each.
  EXPECT_EQ(manager->RegisterHotkey(kKeyK, kCtrlAlt, [](const TKovaHotkey&) {}, ""), 5u);
  EXPECT_EQ(LastWinID(), 5);
}

TEST_F(Hotkeys, NothingIsRegisteredWithoutAHandlerOrAMessageWindow) {
  TLogCapture log;
  EXPECT_EQ(manager->RegisterHotkey(kKeyK, kCtrlAlt, nullptr, ""), 0u);
  EXPECT_TRUE(log.Contains("RegisterHotkey: Handler is nil"));
  EXPECT_TRUE(Calls().empty());

  // Set before the next manager is made. With no window to receive WM_HOTKEY it turns the
  // registration down without asking the system.
  TWinHotkeyManager::NoMessageWindow() = true;
  TOwnedPtr<TWinHotkeyManager> windowless(New<TWinHotkeyManager>());
  EXPECT_EQ(windowless->MessageWindow(), nullptr);
  EXPECT_EQ(windowless->RegisterHotkey(kKeyK, kCtrlAlt, [](const TKovaHotkey&) {}, ""), 0u);
  EXPECT_TRUE(log.Contains("Cannot register hotkey: Message window not created"));
  EXPECT_TRUE(Calls().empty());
}

TEST_F(Hotkeys, UnregisteringLetsGoOfTheSystemAndARefusalKeepsTheRegistration) {
  const uint32_t k = manager->RegisterHotkey(kKeyK, kCtrlAlt, [](const TKovaHotkey&) {}, "");
  const uint32_t l = manager->RegisterHotkey(kKeyL, kCtrlAlt, [](const TKovaHotkey&) {}, "");
  EXPECT_FALSE(manager->UnregisterHotkey(l + 1));

  TWinHotkeyManager::SystemRefuses() = true;
  TLogCapture log;
  // The registration must stay when the system refuses, or the system would hold a hotkey that no
  // id here leads to.
  EXPECT_FALSE(manager->UnregisterHotkey(k));
  EXPECT_TRUE(log.Contains("Failed to unregister Windows hotkey: WinID=1, Error=1419"));
  EXPECT_TRUE(manager->IsHotkeyRegistered(kKeyK, kCtrlAlt));

  // A disabled registration is not with the system: it goes without a call.
  TWinHotkeyManager::SystemRefuses() = false;
  manager->DisableHotkey(l);
  // Counted after the disabling, which makes a call of its own.
  const size_t calls = Calls().size();
  EXPECT_TRUE(manager->UnregisterHotkey(l));
  EXPECT_EQ(Calls().size(), calls);

  manager->UnregisterAll();
  EXPECT_TRUE(manager->GetRegistrations().empty());
  // Only the first registration was left, still under Windows id 1, and now the system lets it go.
  EXPECT_TRUE(SameCall(Calls().back(), {false, 1, 0, 0}));
}

TEST_F(Hotkeys, FreeingTheManagerUnregistersEverythingAndFreesWhatTheSystemKept) {
  manager->RegisterHotkey(kKeyK, kCtrlAlt, [](const TKovaHotkey&) {}, "");
  manager->RegisterHotkey(kKeyL, kCtrlAlt, [](const TKovaHotkey&) {}, "");
  // Drops the two registering calls, so the list holds only what freeing the manager sends.
  Calls().clear();
  manager.reset();
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_TRUE(SameCall(Calls()[0], {false, 1, 0, 0}));
  EXPECT_TRUE(SameCall(Calls()[1], {false, 2, 0, 0}));

  manager.reset(New<TWinHotkeyManager>());
  // A new manager counts its Windows ids from 1 again, as the log text below shows.
  manager->RegisterHotkey(kKeyK, kCtrlAlt, [](const TKovaHotkey&) {}, "");
  TWinHotkeyManager::SystemRefuses() = true;
  TLogCapture log;
  manager.reset();  // the leak check sees the registration go
  EXPECT_TRUE(log.Contains("Failed to unregister Windows hotkey: WinID=1"));
  // Two attempts are logged: the system refuses one, and another finds the window already gone.
  EXPECT_TRUE(log.Contains("Cannot unregister hotkey: Message window not created"));
}

}  // namespace
}  // namespace Kova
