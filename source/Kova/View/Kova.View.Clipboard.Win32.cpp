#include "Kova.View.Clipboard.h"

#include <cstring>

#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Windows.h"
#include "zorit.tracking.h"

namespace Kova {

bool TKovaViewClipboard::CopyToClipboard(const std::string& AText) {
  KOVA_TRACK("TKovaViewClipboard.CopyToClipboard");
  // The text is ready before the clipboard is opened and emptied, so a
  // failure on the way leaves the old content.
  const std::wstring text = ToWide(AText);
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!memory) return false;
  void* target = GlobalLock(memory);
  if (!target) {
    GlobalFree(memory);
    return false;
  }
  std::memcpy(target, text.c_str(), bytes);
  GlobalUnlock(memory);
  if (!OpenClipboard(nullptr)) {
    GlobalFree(memory);
    return false;
  }
  EmptyClipboard();
  // Once set, the memory is the clipboard's.
  const bool stored = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  CloseClipboard();
  if (!stored) GlobalFree(memory);
  return stored;
}

}  // namespace Kova
