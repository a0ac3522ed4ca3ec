/*
 * Builds the menu bar as plain data and gives a native menu its fixed entry points. Menus and
 * items are created on the heap and handed back by reference, so callers can fill them in after
 * adding them. The main menu works over a given model or its own, and passes Build and Update
 * straight to the platform's overrides.
 */
#include "Kova.Navigation.Desktop.h"

#include "zorit.tracking.h"

namespace Kova {

TKovaKeyShortcut TKovaKeyShortcut::Create(const std::string& AKey, bool ACommand, bool AShift, bool AAlt) {
  KOVA_TRACK();
  TKovaKeyShortcut shortcut;
  shortcut.Key = AKey;
  shortcut.Command = ACommand;
  shortcut.Shift = AShift;
  shortcut.Alt = AAlt;
  return shortcut;
}

std::string TKovaKeyShortcut::ToString() const {
  KOVA_TRACK();
  // Command and Shift with "Z" give "Ctrl+Shift+Z", whatever order the flags were set in. Control
  // adds nothing to the text.
  std::string text;
  if (Command) text += "Ctrl+";
  if (Alt) text += "Alt+";
  if (Shift) text += "Shift+";
  return text + Key;
}

TKovaMenuItem::TKovaMenuItem(const std::string& ATitle, TMenuItemProc AOnExecute)
    : Title(ATitle), OnExecute(std::move(AOnExecute)) {
  KOVA_TRACK();
}

std::unique_ptr<TKovaMenuItem> TKovaMenuItem::Separator() {
  KOVA_TRACK();
  auto item = std::make_unique<TKovaMenuItem>("-", nullptr);
  // The flag makes the separator, not the title: an ordinary item titled "-" still answers false
  // to IsSeparator.
  item->FIsSeparator = true;
  return item;
}

bool TKovaMenuItem::HasSubItems() const {
  KOVA_TRACK();
  return !FSubItems.empty();
}

TKovaMenuItem& TKovaMenuItem::WithShortcut(const std::string& AKey, bool ACommand, bool AShift, bool AAlt) {
  KOVA_TRACK();
  Shortcut = TKovaKeyShortcut::Create(AKey, ACommand, AShift, AAlt);
  return *this;
}

void TKovaMenuItem::Execute() {
  KOVA_TRACK();
  if (Enabled && OnExecute) OnExecute();
}

TKovaMenu::TKovaMenu(const std::string& ATitle) : Title(ATitle) { KOVA_TRACK(); }

TKovaMenuItem& TKovaMenu::AddItem(const std::string& ATitle, TMenuItemProc AOnExecute) {
  KOVA_TRACK();
  FItems.push_back(std::make_unique<TKovaMenuItem>(ATitle, std::move(AOnExecute)));
  // The reference survives later additions, because a growing vector moves the unique_ptr and not
  // the item. It ends when the entry is removed or the menu destroyed.
  return *FItems.back();
}

void TKovaMenu::AddSeparator() {
  KOVA_TRACK();
  FItems.push_back(TKovaMenuItem::Separator());
}

TKovaMenu& TKovaMenuModel::AddMenu(const std::string& ATitle) {
  KOVA_TRACK();
  FMenus.push_back(std::make_unique<TKovaMenu>(ATitle));
  return *FMenus.back();
}

TKovaMainMenu::TKovaMainMenu(TKovaMenuModel* AMenuModel) : FMenuModel(AMenuModel) {
  KOVA_TRACK();
  // A model passed in is only pointed to, so it must outlive this menu; FOwnModel then stays
  // empty.
  if (!FMenuModel) {
    FOwnModel = std::make_unique<TKovaMenuModel>();
    FMenuModel = FOwnModel.get();
  }
}

// The platform menu tears its bar down in its own destructor: a base
// destructor cannot reach it any more.
TKovaMainMenu::~TKovaMainMenu() { KOVA_TRACK(); }

void TKovaMainMenu::Build() {
  KOVA_TRACK();
  // DoDestroyNativeMenu is not called first, so replacing a bar built earlier is left to the
  // override.
  DoCreateNativeMenu();
}

void TKovaMainMenu::Update() {
  KOVA_TRACK();
  DoUpdateMenu();
}

bool TKovaMainMenu::HandleCommand(uint16_t ACommandId) {
  KOVA_TRACK();
  (void)ACommandId;
  return false;
}

}  // namespace Kova
