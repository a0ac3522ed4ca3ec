#include <atomic>

#include "Kova.View.Win.MainMenu.h"
#include "zorit.tracking.h"

namespace Kova {

// Natively there is no menu bar and no window: a bar, a popup or a table is a
// token of its own that nothing draws, and no window takes a bar.
namespace {
void* NewToken() {
  KOVA_TRACK_CHECKED("NewToken");
  static std::atomic<uintptr_t> next{1};
  return reinterpret_cast<void*>(next++);
}
}  // namespace

void* TWinMainMenu::NewMenuBar() {
  KOVA_TRACK_CHECKED("TWinMainMenu.NewMenuBar");
  return NewToken();
}

void* TWinMainMenu::NewPopupMenu() {
  KOVA_TRACK_CHECKED("TWinMainMenu.NewPopupMenu");
  return NewToken();
}

void TWinMainMenu::AppendEntry(void*, unsigned, uintptr_t, const std::string&) {
  KOVA_TRACK_CHECKED("TWinMainMenu.AppendEntry");
}

void* TWinMainMenu::NewAcceleratorTable(const std::vector<TMenuAccelerator>&) {
  KOVA_TRACK_CHECKED("TWinMainMenu.NewAcceleratorTable");
  return NewToken();
}

void TWinMainMenu::FreeAcceleratorTable(void*) { KOVA_TRACK_CHECKED("TWinMainMenu.FreeAcceleratorTable"); }

bool TWinMainMenu::IsWindowHandle(void*) {
  KOVA_TRACK_CHECKED("TWinMainMenu.IsWindowHandle");
  return false;
}

void TWinMainMenu::AttachBar(void*, void*) { KOVA_TRACK_CHECKED("TWinMainMenu.AttachBar"); }

void TWinMainMenu::DetachBar(void*) { KOVA_TRACK_CHECKED("TWinMainMenu.DetachBar"); }

void TWinMainMenu::FreeMenuBar(void*) { KOVA_TRACK_CHECKED("TWinMainMenu.FreeMenuBar"); }

}  // namespace Kova
