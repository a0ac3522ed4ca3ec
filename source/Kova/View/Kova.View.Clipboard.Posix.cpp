#include "Kova.View.Clipboard.h"

#include "zorit.tracking.h"

namespace Kova {

bool TKovaViewClipboard::CopyToClipboard(const std::string& AText) {
  KOVA_TRACK();
  // There is no system clipboard here.
  (void)AText;
  return false;
}

}  // namespace Kova
