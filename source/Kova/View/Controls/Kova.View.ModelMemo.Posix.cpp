/*
 * Implements the memo's text and selection on a plain string. Methods that change the text do so
 * first and then go through SetSelection, which fits the caret to the new length. Appended lines
 * arrive by PlatformAppendText and leave the caret at the end.
 */
#include "Kova.View.ModelMemo.h"

#include <algorithm>

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

void TKovaModelMemo::SetText(const std::string& Value) {
  KOVA_TRACK();
  FText = Value;
  SetSelection(0, 0);
}

void TKovaModelMemo::PlatformAppendText(const std::string& AText) {
  KOVA_TRACK();
  AppendText(AText);
}

void TKovaModelMemo::AppendText(const std::string& AText) {
  KOVA_TRACK();
  FText += AText;
  MoveCaretToEnd();
}

void TKovaModelMemo::PlatformDeleteFromStart(int ACount) {
  KOVA_TRACK();
  // The count is in UTF-16 units while the string is UTF-8, so the cut is made on a converted
  // copy.
  const std::u16string text = Utf8ToUtf16(FText);
  const size_t count = std::min(text.size(), static_cast<size_t>(std::max(ACount, 0)));
  FText = Utf16ToUtf8(std::u16string_view(text).substr(count));
  // The caret moves back with its text: after cutting 5, a start of 12 becomes 7, and a start of 3
  // is clamped to 0.
  SetSelection(FSelStart - static_cast<int>(count), FSelLength);
}

void TKovaModelMemo::MoveCaretToEnd() {
  KOVA_TRACK();
  SetSelection(TextLength(FText), 0);
}

void TKovaModelMemo::SetFocus() { KOVA_TRACK(); }

void TKovaModelMemo::SelectAll() {
  KOVA_TRACK();
  SetSelection(0, TextLength(FText));
}

void TKovaModelMemo::ClearSelection() {
  KOVA_TRACK();
  FSelLength = 0;
}

void TKovaModelMemo::SetSelection(int AStart, int ALength) {
  KOVA_TRACK();
  const int length = TextLength(FText);
  FSelStart = std::clamp(AStart, 0, length);
  // Depends on the start clamped just before: in a text of 10, start 8 with length 5 gives length
  // 2.
  FSelLength = std::clamp(ALength, 0, length - FSelStart);
}

}  // namespace Kova
