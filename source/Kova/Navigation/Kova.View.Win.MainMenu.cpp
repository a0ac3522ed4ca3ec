/*
 * Turns a menu model into a native menu bar and routes command ids and Ctrl keys back to the
 * model's items. One walk over the items fills the native entries, the map from id to item and the
 * accelerator list; the list becomes a native table once the walk is done. Teardown empties them
 * together and restarts the ids, so old and new ids never mix. The map holds plain pointers, so
 * the items must stay alive while the built menu can still receive commands.
 */
#include "Kova.View.Win.MainMenu.h"

#include <cctype>
#include <utility>

#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Warnings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// Key names and their virtual-key codes; F1 to F12 are counted.
const std::pair<const char*, uint16_t> kNamedKeys[] = {
    {"ESC", 0x1B},    {"TAB", 0x09},    {"ENTER", 0x0D},  {"BACKSPACE", 0x08}, {"DELETE", 0x2E},
    {"INSERT", 0x2D}, {"HOME", 0x24},   {"END", 0x23},    {"PAGEUP", 0x21},    {"PAGEDOWN", 0x22},
    {"LEFT", 0x25},   {"RIGHT", 0x27},  {"UP", 0x26},     {"DOWN", 0x28}};
constexpr uint16_t kF1 = 0x70;
}  // namespace

TWinMainMenu::TWinMainMenu(void* AWindowHandle, TKovaMenuModel* AMenuModel)
    : TKovaMainMenu(AMenuModel), FWindowHandle(AWindowHandle) {
  KOVA_TRACK();
}

TWinMainMenu::~TWinMainMenu() {
  KOVA_TRACK();
  // Runs here because the base destructor can no longer reach this class's override.
  DoDestroyNativeMenu();
}

void TWinMainMenu::DoCreateNativeMenu() {
  KOVA_TRACK();
  if (FMenuHandle) DoDestroyNativeMenu();
  CreateMenuFromModel();
}

void TWinMainMenu::DoUpdateMenu() {
  KOVA_TRACK();
  DoDestroyNativeMenu();
  CreateMenuFromModel();
}

void TWinMainMenu::DoDestroyNativeMenu() {
  KOVA_TRACK();
  if (FAcceleratorTable) {
    FreeAcceleratorTable(FAcceleratorTable);
    FAcceleratorTable = nullptr;
  }
  // A window that no longer exists is left alone; a live one lets go of the bar before the bar is
  // destroyed.
  if (FWindowHandle && IsWindowHandle(FWindowHandle)) DetachBar(FWindowHandle);
  if (FMenuHandle) {
    // Its popups go with it.
    FreeMenuBar(FMenuHandle);
    FMenuHandle = nullptr;
  }
  FMenuItemMap.clear();
  FAccelerators.clear();
  FNextCommandId = FirstCommandId;
}

void TWinMainMenu::CreateMenuFromModel() {
  KOVA_TRACK();
  if (!MenuModel()) throw Exception("TWinMainMenu.CreateMenuFromModel: Exception - MenuModel is nil");
  FMenuHandle = NewMenuBar();
  if (!FMenuHandle) throw Exception("TWinMainMenu.CreateMenuFromModel: Exception - CreateMenu API failed");
  for (const auto& menu : MenuModel()->Menus()) AddMenuToBar(*menu);
  if (!FAccelerators.empty()) FAcceleratorTable = NewAcceleratorTable(FAccelerators);
  // Comes last, so the window receives a finished bar.
  if (FWindowHandle && IsWindowHandle(FWindowHandle)) AttachBar(FWindowHandle, FMenuHandle);
}

void TWinMainMenu::AddMenuToBar(const TKovaMenu& AMenu) {
  KOVA_TRACK();
  void* popup = NewPopupMenu();
  if (!popup) throw Exception("TWinMainMenu.AddMenuToBar: Exception - CreatePopupMenu API failed");
  for (const auto& item : AMenu.Items()) AddItemToMenu(popup, *item);
  AppendEntry(FMenuHandle, MenuPopup, reinterpret_cast<uintptr_t>(popup), AMenu.Title);
}

void TWinMainMenu::AddItemToMenu(void* APopup, TKovaMenuItem& AItem) {
  KOVA_TRACK();
  if (AItem.IsSeparator()) {
    AppendEntry(APopup, MenuSeparator, 0, "");
    return;
  }
  if (AItem.HasSubItems()) {
    void* subPopup = NewPopupMenu();
    if (!subPopup) throw Exception("TWinMainMenu.AddMenuToBar: Exception - CreatePopupMenu API failed");
    for (const auto& subItem : AItem.SubItems()) AddItemToMenu(subPopup, *subItem);
    AppendEntry(APopup, MenuPopup, reinterpret_cast<uintptr_t>(subPopup), AItem.Title);
    return;
  }
  unsigned flags = MenuString;
  if (!AItem.Enabled) flags |= MenuGrayed;
  if (AItem.Checked) flags |= MenuChecked;
  // Ids follow the walk depth first: an item, a submenu holding two items, then another item get
  // 1000, then 1001 and 1002, then 1003.
  const uint16_t id = FNextCommandId++;
  FMenuItemMap[id] = &AItem;
  const bool hasShortcut = !AItem.Shortcut.Key.empty();
  const std::string text = hasShortcut ? AItem.Title + "\t" + AItem.Shortcut.ToString() : AItem.Title;
  AppendEntry(APopup, flags, id, text);
  if (hasShortcut)
    FAccelerators.push_back({ModifiersFromShortcut(AItem.Shortcut), VirtualKeyFromShortcut(AItem.Shortcut), id});
}

bool TWinMainMenu::HandleCommand(uint16_t ACommandId) {
  KOVA_TRACK();
  auto found = FMenuItemMap.find(ACommandId);
  // Enabled is read from the model at this moment, so an item disabled since the build is refused
  // even while its native entry still looks active.
  if (found == FMenuItemMap.end() || !found->second->Enabled) return false;
  found->second->Execute();
  return true;
}

bool TWinMainMenu::ExecuteCtrlAccelerator(uint16_t AVirtualKey) {
  KOVA_TRACK();
  for (const TMenuAccelerator& entry : FAccelerators) {
    // For key 0x53, entries with flags 0x09 (Ctrl) and 0x0D (Ctrl and Shift) both pass, and the
    // one built first is tried first.
    if (entry.key != AVirtualKey || !(entry.fVirt & AccelControl)) continue;
    auto found = FMenuItemMap.find(entry.cmd);
    // A disabled item does not end the search; a later item with the same key may still run.
    if (found == FMenuItemMap.end() || !found->second->Enabled) continue;
    found->second->Execute();
    return true;
  }
  return false;
}

uint16_t TWinMainMenu::VirtualKeyFromShortcut(const TKovaKeyShortcut& AShortcut) {
  KOVA_TRACK();
  std::string key = AShortcut.Key;
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (key.size() == 1) {
    const char c = key[0];
    // For these characters the virtual-key code equals the ASCII capital or digit: "s" becomes "S"
    // and gives 0x53.
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? static_cast<uint16_t>(c) : 0;
  }
  // F5 gives 0x70 + 5 - 1 = 0x74; F0 and F13 match neither this loop nor the names below and end
  // as 0.
  KOVA_STRING_REPLACE_WARNING_OFF
  for (int n = 1; n <= 12; ++n)
    if (key == "F" + std::to_string(n)) return static_cast<uint16_t>(kF1 + n - 1);
  KOVA_STRING_REPLACE_WARNING_ON
  for (const auto& [name, code] : kNamedKeys)
    if (key == name) return code;
  return 0;
}

uint8_t TWinMainMenu::ModifiersFromShortcut(const TKovaKeyShortcut& AShortcut) {
  KOVA_TRACK();
  // Set in every case, because the entry's key is a virtual-key code and not a character. Command
  // stands for Ctrl here, so Command with Shift gives 0x01 + 0x08 + 0x04 = 0x0D.
  uint8_t flags = AccelVirtKey;
  if (AShortcut.Command) flags |= AccelControl;
  if (AShortcut.Shift) flags |= AccelShift;
  if (AShortcut.Alt) flags |= AccelAlt;
  return flags;
}

}  // namespace Kova
