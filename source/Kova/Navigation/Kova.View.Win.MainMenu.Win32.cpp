/*
 * Carries out the menu calls of TWinMainMenu through the Win32 API, turning its untyped pointers
 * back into menu, window and accelerator handles. The neutral half of the class sets the order:
 * popups are filled first, hung on the bar next, and the bar goes on the window last. Nothing is
 * remembered here between calls, so the caller keeps the bar and the table and hands them back to
 * be freed.
 */
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Windows.h"
#include "Kova.View.Win.MainMenu.h"
#include "zorit.tracking.h"

namespace Kova {

// The neutral code's flags go to Windows unconverted, so a value that differs must stop the build.
static_assert(AccelVirtKey == FVIRTKEY && AccelShift == FSHIFT && AccelControl == FCONTROL && AccelAlt == FALT);
static_assert(MenuString == MF_STRING && MenuGrayed == MF_GRAYED && MenuChecked == MF_CHECKED &&
              MenuPopup == MF_POPUP && MenuSeparator == MF_SEPARATOR);

void* TWinMainMenu::NewMenuBar() {
  KOVA_TRACK();
  return CreateMenu();
}

void* TWinMainMenu::NewPopupMenu() {
  KOVA_TRACK();
  return CreatePopupMenu();
}

void TWinMainMenu::AppendEntry(void* AMenu, unsigned AFlags, uintptr_t AIdOrPopup, const std::string& AText) {
  KOVA_TRACK();
  const std::wstring text = ToWide(AText);
  AppendMenuW(static_cast<HMENU>(AMenu), AFlags, AIdOrPopup, AFlags & MF_SEPARATOR ? nullptr : text.c_str());
}

void* TWinMainMenu::NewAcceleratorTable(const std::vector<TMenuAccelerator>& AEntries) {
  KOVA_TRACK();
  std::vector<ACCEL> entries;
  for (const TMenuAccelerator& entry : AEntries) entries.push_back({entry.fVirt, entry.key, entry.cmd});
  return CreateAcceleratorTableW(entries.data(), static_cast<int>(entries.size()));
}

void TWinMainMenu::FreeAcceleratorTable(void* ATable) {
  KOVA_TRACK();
  DestroyAcceleratorTable(static_cast<HACCEL>(ATable));
}

bool TWinMainMenu::IsWindowHandle(void* AWindow) {
  KOVA_TRACK();
  return IsWindow(static_cast<HWND>(AWindow));
}

void TWinMainMenu::AttachBar(void* AWindow, void* ABar) {
  KOVA_TRACK();
  SetMenu(static_cast<HWND>(AWindow), static_cast<HMENU>(ABar));
  DrawMenuBar(static_cast<HWND>(AWindow));
}

void TWinMainMenu::DetachBar(void* AWindow) {
  KOVA_TRACK();
  // A null menu takes the bar off without destroying it; FreeMenuBar does that.
  SetMenu(static_cast<HWND>(AWindow), nullptr);
}

void TWinMainMenu::FreeMenuBar(void* ABar) {
  KOVA_TRACK();
  DestroyMenu(static_cast<HMENU>(ABar));
}

}  // namespace Kova
