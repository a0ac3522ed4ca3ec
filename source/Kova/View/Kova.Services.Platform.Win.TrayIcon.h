#pragma once
// TWinTrayIcon: the notification-area icon on Windows, through
// Shell_NotifyIconW, with a popup menu.
//  - The first Show needs the owner window, which receives the icon's
//    callback message (WM_USER+1) and the menu's commands: it prepares the
//    icon's data (id 1, the program's icon "MAINICON", else the owner window
//    class's icon, else the system's application icon; the application name
//    as tooltip) and the menu, once, then adds the icon. Without an owner
//    window Show only logs.
//  - The menu holds "Restore" (101), "Pause All" (102), "Resume All" (103) and
//    "Open Log Folder" (104) when their events are set as it is built, a
//    separator and "Quit" (105). Events set after the first Show add no item.
//  - A tooltip keeps at most 127 UTF-16 units (the field's size, its zero
//    left out), cut before a character that does not fit whole; one set
//    before the first Show is dropped.
//  - The owner window's procedure hands the callback message to
//    HandleMessage (left click and double click restore, a right click opens
//    the menu at the cursor) and WM_COMMAND to HandleCommand.
// Freeing it removes the icon and destroys the menu. Main thread only;
// Win32 only.
#include <cstdint>
#include <string>

#include "Kova.Services.TrayIcon.h"

#ifdef _WIN32
#include "Kova.Platform.Windows.h"

#include <shellapi.h>

namespace Kova {

class TWinTrayIcon : public TKovaTrayIcon {
public:
  static constexpr uint32_t CallbackMessage = WM_USER + 1;
  static constexpr uint16_t RestoreCommand = 101;
  static constexpr uint16_t PauseAllCommand = 102;
  static constexpr uint16_t ResumeAllCommand = 103;
  static constexpr uint16_t OpenLogFolderCommand = 104;
  static constexpr uint16_t QuitCommand = 105;

  HMENU Menu() const { return FMenu; }
  HWND OwnerWindow() const { return FOwnerWindow; }
  const NOTIFYICONDATAW& NotifyIconData() const { return FNotifyIconData; }
  void SetOwnerWindow(HWND AWindow) { FOwnerWindow = AWindow; }

  void Show() override;
  void Hide() override;
  void UpdateTooltip(const std::string& AText) override;
  // A mouse message of the callback message.
  void HandleMessage(uint32_t AMouseMessage);
  // True for a command of the menu (101 to 105), whether its event is set or not.
  bool HandleCommand(uint16_t ACommandId);

protected:
  void BeforeDestruction() override;

private:
  void CreateMenu();
  void DestroyMenu();
  void CreateIcon();
  void DestroyIcon();
  void SetTip(const std::string& AText);

  NOTIFYICONDATAW FNotifyIconData{};
  HMENU FMenu = nullptr;
  HWND FOwnerWindow = nullptr;
};

}  // namespace Kova
#endif
