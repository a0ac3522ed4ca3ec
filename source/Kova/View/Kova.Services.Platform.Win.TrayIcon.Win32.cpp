/*
 * Adds, changes and removes a notification-area icon and runs its popup menu. Show goes through
 * CreateIcon, which fills FNotifyIconData once; the later shell calls reuse that structure.
 * FCreated means the data is ready, FVisible that the icon has been handed to the shell. A right
 * click reaches HandleMessage, which opens the menu, and the chosen command returns through the
 * owner window to HandleCommand, which raises the event.
 */
#include "Kova.Services.Platform.Win.TrayIcon.h"

#include <algorithm>
#include <cwchar>

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Storage.h"
#include "zorit.tracking.h"

namespace Kova {

static_assert(sizeof(NOTIFYICONDATAW) == 976, "the icon data of the systems since Vista");
static_assert(TWinTrayIcon::CallbackMessage == 1025);

namespace {

void LogTrayText(const char* AText) { DevLogger->Log(AText, LogPlatform); }

// The program's icon, else the owner window class's, else the system's application icon.
HICON IconFor(HWND AOwner) {
  KOVA_TRACK();
  if (HICON icon = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON")) return icon;
  if (auto icon = reinterpret_cast<HICON>(GetClassLongPtrW(AOwner, GCLP_HICON))) return icon;
  return LoadIconW(nullptr, IDI_APPLICATION);
}

}  // namespace

void TWinTrayIcon::CreateMenu() {
  KOVA_TRACK();
  if (FMenu) return;
  FMenu = CreatePopupMenu();
  const struct {
    uint16_t Command;
    const wchar_t* Text;
    bool Present;
  } items[] = {{RestoreCommand, L"Restore", true},
               {PauseAllCommand, L"Pause All", static_cast<bool>(OnPauseAllClick)},
               {ResumeAllCommand, L"Resume All", static_cast<bool>(OnResumeAllClick)},
               {OpenLogFolderCommand, L"Open Log Folder", static_cast<bool>(OnOpenLogFolderClick)}};
  for (const auto& item : items)
    if (item.Present) AppendMenuW(FMenu, MF_STRING, item.Command, item.Text);
  AppendMenuW(FMenu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(FMenu, MF_STRING, QuitCommand, L"Quit");
}

// The member name hides the Win32 function of the same name, so the call below needs its leading
// colons.
void TWinTrayIcon::DestroyMenu() {
  KOVA_TRACK();
  if (!FMenu) return;
  ::DestroyMenu(FMenu);
  // Cleared so that a second call does nothing and CreateMenu can build a new menu.
  FMenu = nullptr;
}

void TWinTrayIcon::CreateIcon() {
  KOVA_TRACK();
  if (FCreated) return;
  if (!FOwnerWindow) {
    LogTrayText("[TrayIcon] Cannot create icon - no owner window set");
    return;
  }
  CreateMenu();
  FNotifyIconData = NOTIFYICONDATAW{};
  FNotifyIconData.cbSize = sizeof(NOTIFYICONDATAW);
  FNotifyIconData.hWnd = FOwnerWindow;
  // The shell knows the icon by window and id together, so both must stay the same for later
  // modify and delete calls.
  FNotifyIconData.uID = 1;
  FNotifyIconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  FNotifyIconData.uCallbackMessage = CallbackMessage;
  FNotifyIconData.hIcon = IconFor(FOwnerWindow);
  // Read once, so that the test and the call use the same function; with none set the tooltip is
  // empty.
  const TAppNameFunction appName = AppNameFunction.load();
  SetTip(appName ? appName() : std::string());
  FCreated = true;
}

void TWinTrayIcon::DestroyIcon() {
  KOVA_TRACK();
  if (!FCreated) return;
  if (FVisible) Shell_NotifyIconW(NIM_DELETE, &FNotifyIconData);
  FVisible = false;
  FCreated = false;
}

void TWinTrayIcon::SetTip(const std::string& AText) {
  KOVA_TRACK();
  const std::wstring text = ToWide(AText);
  const size_t room = std::size(FNotifyIconData.szTip) - 1;
  // The field holds 128 units, so room is 127. A text of 200 units is cut to 127, or to 126 when
  // the last one kept is the first half of a pair. An empty text skips the pair test, which would
  // otherwise index before its start.
  size_t length = std::min(text.size(), room);
  // A character of two units that does not fit whole is left out.
  if (length < text.size() && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
  std::wmemcpy(FNotifyIconData.szTip, text.data(), length);
  FNotifyIconData.szTip[length] = L'\0';
}

void TWinTrayIcon::Show() {
  KOVA_TRACK();
  if (!FOwnerWindow) {
    LogTrayText("[TrayIcon] Cannot show - no owner window set");
    return;
  }
  CreateIcon();
  if (!FCreated || FVisible) return;
  // The answer is not examined: the icon counts as shown.
  Shell_NotifyIconW(NIM_ADD, &FNotifyIconData);
  FVisible = true;
}

void TWinTrayIcon::Hide() {
  KOVA_TRACK();
  if (!FCreated || !FVisible) return;
  Shell_NotifyIconW(NIM_DELETE, &FNotifyIconData);
  FVisible = false;
}

void TWinTrayIcon::UpdateTooltip(const std::string& AText) {
  KOVA_TRACK();
  if (!FCreated) return;
  SetTip(AText);
  // While the icon is hidden, the new text waits in FNotifyIconData and goes out with the next
  // NIM_ADD.
  if (FVisible) Shell_NotifyIconW(NIM_MODIFY, &FNotifyIconData);
}

void TWinTrayIcon::HandleMessage(uint32_t AMouseMessage) {
  KOVA_TRACK();
  switch (AMouseMessage) {
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      if (OnRestoreClick) OnRestoreClick(this);
      return;
    case WM_RBUTTONUP: {
      POINT cursor{};
      GetCursorPos(&cursor);
      // The owner has to be in the foreground before the menu opens, or a click elsewhere would
      // not close it.
      SetForegroundWindow(FOwnerWindow);
      TrackPopupMenu(FMenu, TPM_RIGHTALIGN | TPM_BOTTOMALIGN, cursor.x, cursor.y, 0, FOwnerWindow, nullptr);
      // Lets the menu close when the user clicks elsewhere.
      PostMessageW(FOwnerWindow, WM_NULL, 0, 0);
      return;
    }
  }
}

bool TWinTrayIcon::HandleCommand(uint16_t ACommandId) {
  KOVA_TRACK();
  // The order must follow the command numbers, because the command less 101 is the index: 103
  // gives 2, OnResumeAllClick. The range check below has to come before the lookup.
  const TNotifyEvent* events[] = {&OnRestoreClick, &OnPauseAllClick, &OnResumeAllClick, &OnOpenLogFolderClick,
                                  &OnExitClick};
  if (ACommandId < RestoreCommand || ACommandId > QuitCommand) return false;
  const TNotifyEvent& event = *events[ACommandId - RestoreCommand];
  if (event) event(this);
  return true;
}

// Hide removes the icon while its data still stands, so DestroyIcon then finds FVisible false and
// only clears FCreated.
void TWinTrayIcon::BeforeDestruction() {
  KOVA_TRACK();
  Hide();
  DestroyIcon();
  DestroyMenu();
  TKovaTrayIcon::BeforeDestruction();
}

}  // namespace Kova
