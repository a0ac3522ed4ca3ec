#include <atomic>

#include "Kova.View.Win.MainMenu.h"
#include "zorit.tracking.h"

namespace Kova {

// Natively there is no menu bar and no window: a bar, a popup or a table is a
// token of its own that nothing draws, and no window takes a bar.
namespace {
void* NewToken() {
  KOVA_TRACK();
  static std::atomic<uintptr_t> next{1};
  return reinterpret_cast<void*>(next++);
}
}  // namespace

void* TWinMainMenu::NewMenuBar() {
  KOVA_TRACK();
  return NewToken();
}

void* TWinMainMenu::NewPopupMenu() {
  KOVA_TRACK();
  return NewToken();
}

void TWinMainMenu::AppendEntry(void*, unsigned, uintptr_t, const std::string&) {
  KOVA_TRACK();
}

void* TWinMainMenu::NewAcceleratorTable(const std::vector<TMenuAccelerator>&) {
  KOVA_TRACK();
  return NewToken();
}

void TWinMainMenu::FreeAcceleratorTable(void*) { KOVA_TRACK(); }

bool TWinMainMenu::IsWindowHandle(void*) {
  KOVA_TRACK();
  return false;
}

void TWinMainMenu::AttachBar(void*, void*) { KOVA_TRACK(); }

void TWinMainMenu::DetachBar(void*) { KOVA_TRACK(); }

void TWinMainMenu::FreeMenuBar(void*) { KOVA_TRACK(); }

}  // namespace Kova
