// The notification-area icon with the real shell: its data, its menu, its
// tooltip and what the owner window hands it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Services.Platform.Win.TrayIcon.h"
#include "StartedRuntime.h"
#include "WinTestWindows.h"

namespace Kova {
namespace {

// Text (empty for the separator) and command id of every item of the menu.
std::vector<std::pair<std::string, UINT>> ReadMenu(HMENU AMenu) {
  std::vector<std::pair<std::string, UINT>> items;
  for (int i = 0; i < GetMenuItemCount(AMenu); ++i) {
    wchar_t text[64] = {};
    GetMenuStringW(AMenu, i, text, 64, MF_BYPOSITION);
    const bool separator = GetMenuState(AMenu, i, MF_BYPOSITION) & MF_SEPARATOR;
    items.push_back({FromWide(text), separator ? 0 : GetMenuItemID(AMenu, i)});
  }
  return items;
}

// A started runtime named "Pellu" and a hidden window that owns the icon.
class TrayIcon : public testing::Test {
protected:
  TrayIcon() {
    Testing::RegisterTestClass(L"KovaTrayOwner", DefWindowProcW);
    owner = CreateWindowExW(0, L"KovaTrayOwner", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  }
  ~TrayIcon() override {
    icon.reset();
    DestroyWindow(owner);
  }

  // An icon of the owner window with the events the test names connected.
  void MakeIcon(bool AAllEvents) {
    icon.reset(New<TWinTrayIcon>());
    icon->SetOwnerWindow(owner);
    const auto note = [this](const char* AName) { return [this, AName](TCoreObject*) { Events.push_back(AName); }; };
    icon->OnRestoreClick = note("restore");
    icon->OnExitClick = note("exit");
    if (!AAllEvents) return;
    icon->OnPauseAllClick = note("pause all");
    icon->OnResumeAllClick = note("resume all");
    icon->OnOpenLogFolderClick = note("open log folder");
  }
  std::string Tip() const { return FromWide(icon->NotifyIconData().szTip); }

  Testing::TStartedRuntime started;
  HWND owner = nullptr;
  TOwnedPtr<TWinTrayIcon> icon;
  std::vector<std::string> Events;
};

TEST_F(TrayIcon, TheMenuHoldsAnItemForEachEventSetAtTheFirstShow) {
  MakeIcon(true);
  EXPECT_EQ(icon->Menu(), nullptr);
  icon->Show();
  EXPECT_EQ(ReadMenu(icon->Menu()), (std::vector<std::pair<std::string, UINT>>{{"Restore", 101},
                                                                                {"Pause All", 102},
                                                                                {"Resume All", 103},
                                                                                {"Open Log Folder", 104},
                                                                                {"", 0},
                                                                                {"Quit", 105}}));
  MakeIcon(false);
  icon->Show();
  const std::vector<std::pair<std::string, UINT>> restoreAndQuit = {{"Restore", 101}, {"", 0}, {"Quit", 105}};
  EXPECT_EQ(ReadMenu(icon->Menu()), restoreAndQuit);
  // An event connected later adds no item, not even after hiding and showing.
  icon->OnPauseAllClick = [](TCoreObject*) {};
  icon->Hide();
  icon->Show();
  EXPECT_EQ(ReadMenu(icon->Menu()), restoreAndQuit);
}

TEST_F(TrayIcon, TheFirstShowPreparesTheIconsDataForItsOwnerWindow) {
  MakeIcon(true);
  icon->Hide();  // before any Show: nothing
  EXPECT_FALSE(icon->Created());
  icon->UpdateTooltip("dropped");
  icon->Show();
  EXPECT_TRUE(icon->Created());
  EXPECT_TRUE(icon->Visible());
  const NOTIFYICONDATAW& data = icon->NotifyIconData();
  EXPECT_EQ(data.cbSize, 976u);
  EXPECT_EQ(data.hWnd, owner);
  EXPECT_EQ(data.uID, 1u);
  EXPECT_EQ(data.uFlags, 7u);
  EXPECT_EQ(data.uCallbackMessage, 1025u);
  EXPECT_NE(data.hIcon, nullptr);
  EXPECT_EQ(data.hIcon, LoadIconW(GetModuleHandleW(nullptr), L"MAINICON"));
  EXPECT_EQ(Tip(), "Pellu");

  icon->Hide();
  EXPECT_FALSE(icon->Visible());
  EXPECT_TRUE(icon->Created());
  icon->Show();
  EXPECT_TRUE(icon->Visible());

  // Without an owner window nothing is prepared.
  icon.reset(New<TWinTrayIcon>());
  TLogCapture log;
  icon->Show();
  EXPECT_FALSE(icon->Created());
  EXPECT_FALSE(icon->Visible());
  EXPECT_TRUE(log.Contains("[TrayIcon] Cannot show - no owner window set"));
}

TEST_F(TrayIcon, ATooltipKeepsWhatFitsInTheFieldInWholeCharacters) {
  MakeIcon(true);
  icon->Show();
  icon->UpdateTooltip("3 cards due");
  EXPECT_EQ(Tip(), "3 cards due");
  const std::string longTip(200, 'x');
  icon->UpdateTooltip(longTip);
  EXPECT_EQ(Tip(), longTip.substr(0, 127));
  // An emoji is two UTF-16 units; only its first would fit.
  const std::string emoji = "\xF0\x9F\x98\x80";
  icon->UpdateTooltip(std::string(126, 'a') + emoji);
  EXPECT_EQ(Tip(), std::string(126, 'a'));
  icon->UpdateTooltip(std::string(125, 'a') + emoji + "b");
  EXPECT_EQ(Tip(), std::string(125, 'a') + emoji);
}

// The popup menu of the process while one is open; closes it.
bool gMenuSeen = false;
void CALLBACK SeeAndCloseMenu(HWND, UINT, UINT_PTR ATimer, DWORD) {
  KillTimer(nullptr, ATimer);
  const HWND menu = FindWindowW(L"#32768", nullptr);
  DWORD process = 0;
  GetWindowThreadProcessId(menu, &process);
  gMenuSeen = menu && IsWindowVisible(menu) && process == GetCurrentProcessId();
  EndMenu();
}

TEST_F(TrayIcon, ClicksRestoreTheRightButtonOpensTheMenuAndItsCommandsRaiseTheirEvents) {
  MakeIcon(true);
  icon->Show();
  icon->HandleMessage(WM_LBUTTONUP);
  icon->HandleMessage(WM_LBUTTONDBLCLK);
  icon->HandleMessage(WM_MBUTTONUP);
  EXPECT_EQ(Events, (std::vector<std::string>{"restore", "restore"}));

  gMenuSeen = false;
  SetTimer(nullptr, 0, 300, SeeAndCloseMenu);
  icon->HandleMessage(WM_RBUTTONUP);  // returns once the menu is closed
  EXPECT_TRUE(gMenuSeen);
  Testing::PumpMessages();

  Events.clear();
  for (uint16_t command = 100; command <= 106; ++command) {
    SCOPED_TRACE(command);
    EXPECT_EQ(icon->HandleCommand(command), command >= 101 && command <= 105);
  }
  EXPECT_EQ(Events, (std::vector<std::string>{"restore", "pause all", "resume all", "open log folder", "exit"}));
  // Without its event a menu command is still the icon's.
  MakeIcon(false);
  EXPECT_TRUE(icon->HandleCommand(102));
}

}  // namespace
}  // namespace Kova
