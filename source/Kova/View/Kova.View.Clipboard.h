#pragma once
// TKovaViewClipboard: text to the system clipboard. Never instantiated.
// Main thread only.
#include <string>

#ifdef _WIN32
#include "Kova.Platform.Windows.h"
#endif

namespace Kova {

class TKovaViewClipboard {
public:
  TKovaViewClipboard() = delete;

  // True when the clipboard holds exactly AText (UTF-8; empty text too)
  // afterwards. False when there is no system clipboard, another window holds
  // it open, memory runs out or the system refuses the text; the clipboard
  // then keeps what it held (its bitmaps through their device-independent
  // form; formats that hold other handles are not kept).
  static bool CopyToClipboard(const std::string& AText);
};

#ifdef _WIN32
// The call that hands data to the clipboard: SetClipboardData. Tests put a
// failing one in its place.
using TSetClipboardDataCall = HANDLE(WINAPI*)(UINT AFormat, HANDLE AData);
extern TSetClipboardDataCall SetClipboardDataCall;
#endif

}  // namespace Kova
