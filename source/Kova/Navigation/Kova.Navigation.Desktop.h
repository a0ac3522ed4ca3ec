#pragma once
// The desktop's menu model and settings, neutral:
//  - TKovaKeyShortcut: a key ("Z", "1", "F5") with its modifiers; Command is
//    the primary modifier, Ctrl on Windows. Present when the key is not empty.
//  - TKovaMenuItem, TKovaMenu, TKovaMenuModel: the menu bar as data, each list
//    owning its entries. An item executes its handler only while enabled.
//  - TKovaDesktopOptions: the desktop's navigation settings, stored only.
//  - TKovaMainMenu: the base of a native menu bar over a model, which it owns
//    only when it made an empty one itself. A platform builds, rebuilds and
//    tears down the bar and executes items by command id.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kova {

struct TKovaKeyShortcut {
  std::string Key;
  bool Command = false;
  bool Shift = false;
  bool Alt = false;
  // Never set; nothing reads it.
  bool Control = false;

  static TKovaKeyShortcut Create(const std::string& AKey, bool ACommand, bool AShift, bool AAlt);
  // "Ctrl+", "Alt+", "Shift+" as set, in this order, then the key.
  std::string ToString() const;
};

enum TKovaSystemMenuAction : uint8_t {
  smaNone, smaUndo, smaRedo, smaCut, smaCopy, smaPaste, smaSelectAll, smaDelete, smaCloseWindow, smaHideApp,
  smaHideOthers, smaShowAll, smaMinimize
};

using TMenuItemProc = std::function<void()>;

class TKovaMenuItem;
using TKovaMenuItems = std::vector<std::unique_ptr<TKovaMenuItem>>;

class TKovaMenuItem {
public:
  TKovaMenuItem() = default;
  TKovaMenuItem(const std::string& ATitle, TMenuItemProc AOnExecute);

  // A new item titled "-" that is a separator.
  static std::unique_ptr<TKovaMenuItem> Separator();

  std::string Title;
  TKovaKeyShortcut Shortcut;
  TKovaSystemMenuAction SystemAction = smaNone;
  TMenuItemProc OnExecute;
  bool Enabled = true;
  bool Checked = false;
  int Tag = 0;

  bool IsSeparator() const { return FIsSeparator; }
  TKovaMenuItems& SubItems() { return FSubItems; }
  const TKovaMenuItems& SubItems() const { return FSubItems; }
  bool HasSubItems() const;
  // Sets the shortcut and answers the item itself, for chaining.
  TKovaMenuItem& WithShortcut(const std::string& AKey, bool ACommand, bool AShift, bool AAlt);
  // The handler, when enabled and set.
  void Execute();

private:
  bool FIsSeparator = false;
  TKovaMenuItems FSubItems;
};

class TKovaMenu {
public:
  explicit TKovaMenu(const std::string& ATitle);

  std::string Title;
  TKovaMenuItems& Items() { return FItems; }
  const TKovaMenuItems& Items() const { return FItems; }
  // The new item, appended.
  TKovaMenuItem& AddItem(const std::string& ATitle, TMenuItemProc AOnExecute);
  void AddSeparator();

private:
  TKovaMenuItems FItems;
};

class TKovaMenuModel {
public:
  using TMenus = std::vector<std::unique_ptr<TKovaMenu>>;

  const TMenus& Menus() const { return FMenus; }
  // The new menu, appended.
  TKovaMenu& AddMenu(const std::string& ATitle);

private:
  TMenus FMenus;
};

enum TToolbarStyle : uint8_t { tsDefault, tsIcons, tsText, tsIconsAndText, tsHidden };

struct TKovaDesktopOptions {
  bool DestinationsInMenu = true;
  bool ShowToolbar = true;
  TToolbarStyle ToolbarStyle = tsDefault;
  bool ShowSidebar = true;
  int SidebarWidth = 220;
  int MinWindowWidth = 800;
  int MinWindowHeight = 600;
};

class TKovaMainMenu {
public:
  // With nil the menu makes an empty model of its own.
  explicit TKovaMainMenu(TKovaMenuModel* AMenuModel);
  virtual ~TKovaMainMenu();
  TKovaMainMenu(const TKovaMainMenu&) = delete;
  TKovaMainMenu& operator=(const TKovaMainMenu&) = delete;

  TKovaMenuModel* MenuModel() const { return FMenuModel; }
  void Build();
  void Update();
  // True when an enabled item took the command; false here.
  virtual bool HandleCommand(uint16_t ACommandId);

protected:
  virtual void DoCreateNativeMenu() = 0;
  virtual void DoDestroyNativeMenu() = 0;
  virtual void DoUpdateMenu() = 0;

private:
  TKovaMenuModel* FMenuModel;
  std::unique_ptr<TKovaMenuModel> FOwnModel;
};

}  // namespace Kova
