#pragma once
// TWinMainMenu: the menu bar of the main window, built from a menu model.
//  - Building walks the model's menus in order into one popup each; every
//    command item gets the next command id from 1000 up (separators and items
//    with sub-items get none) and, with a shortcut, an accelerator entry; its
//    text is the title, plus a tab and the shortcut's text. The bar goes on the
//    window only when the window exists.
//  - Every Update and every second Build tears the bar down and builds it
//    anew, handing the ids out from 1000 again: ids hold until the next
//    rebuild, and items are found by id, never by position.
//  - A command id runs its item when the item is enabled; an item without a
//    handler is taken without effect. A Ctrl key runs the first enabled item
//    whose entry has that key and Ctrl, Shift and Alt not compared.
// The bookkeeping is neutral; the Win32 menu calls are the unit's Win32 part.
// Natively there is no menu bar and no window: the bar is a token nothing
// draws. Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Kova.Navigation.Desktop.h"

namespace Kova {

// An accelerator entry as Win32 takes it (ACCEL).
struct TMenuAccelerator {
  uint8_t fVirt = 0;
  uint16_t key = 0;
  uint16_t cmd = 0;
};

// The fVirt flags: FVIRTKEY, FSHIFT, FCONTROL, FALT.
constexpr uint8_t AccelVirtKey = 0x01;
constexpr uint8_t AccelShift = 0x04;
constexpr uint8_t AccelControl = 0x08;
constexpr uint8_t AccelAlt = 0x10;

class TWinMainMenu : public TKovaMainMenu {
public:
  static constexpr uint16_t FirstCommandId = 1000;

  TWinMainMenu(void* AWindowHandle, TKovaMenuModel* AMenuModel);
  ~TWinMainMenu() override;

  void* MenuHandle() const { return FMenuHandle; }
  void* WindowHandle() const { return FWindowHandle; }
  void SetWindowHandle(void* Value) { FWindowHandle = Value; }
  const std::vector<TMenuAccelerator>& Accelerators() const { return FAccelerators; }

  bool HandleCommand(uint16_t ACommandId) override;
  bool ExecuteCtrlAccelerator(uint16_t AVirtualKey);

  // The key's virtual-key code: A-Z and 0-9 (either case) their own code, a
  // key name ("F5", "PageUp", ...) its code, anything else 0.
  static uint16_t VirtualKeyFromShortcut(const TKovaKeyShortcut& AShortcut);
  static uint8_t ModifiersFromShortcut(const TKovaKeyShortcut& AShortcut);

protected:
  void DoCreateNativeMenu() override;
  void DoDestroyNativeMenu() override;
  void DoUpdateMenu() override;

private:
  void CreateMenuFromModel();
  void AddMenuToBar(const TKovaMenu& AMenu);
  void AddItemToMenu(void* APopup, TKovaMenuItem& AItem);

  // The platform's menu calls.
  static void* NewMenuBar();
  static void* NewPopupMenu();
  // A separator when AText is empty and AFlags say so; AIdOrPopup is the
  // command id or, with the popup flag, the popup's handle.
  static void AppendEntry(void* AMenu, unsigned AFlags, uintptr_t AIdOrPopup, const std::string& AText);
  static void* NewAcceleratorTable(const std::vector<TMenuAccelerator>& AEntries);
  static void FreeAcceleratorTable(void* ATable);
  static bool IsWindowHandle(void* AWindow);
  static void AttachBar(void* AWindow, void* ABar);
  static void DetachBar(void* AWindow);
  static void FreeMenuBar(void* ABar);

  void* FMenuHandle = nullptr;
  void* FWindowHandle = nullptr;
  uint16_t FNextCommandId = FirstCommandId;
  std::map<uint16_t, TKovaMenuItem*> FMenuItemMap;
  void* FAcceleratorTable = nullptr;
  std::vector<TMenuAccelerator> FAccelerators;
};

// The menu flags of AppendEntry (MF_*).
constexpr unsigned MenuString = 0x0;
constexpr unsigned MenuGrayed = 0x1;
constexpr unsigned MenuChecked = 0x8;
constexpr unsigned MenuPopup = 0x10;
constexpr unsigned MenuSeparator = 0x800;

}  // namespace Kova
