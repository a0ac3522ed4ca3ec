#pragma once
// TKovaViewClipboard: text to the system clipboard. Never instantiated.
// Main thread only.
#include <string>

namespace Kova {

class TKovaViewClipboard {
public:
  TKovaViewClipboard() = delete;

  // True when the clipboard holds exactly AText (UTF-8; empty text too)
  // afterwards. False when there is no system clipboard, another window holds
  // it open or memory runs out, and the clipboard is then unchanged; false
  // too when the system refuses the text.
  static bool CopyToClipboard(const std::string& AText);
};

}  // namespace Kova
