#pragma once
// TKovaModelMemo: a memo without a back end, for the native tree. Its text is
// a string in place of a window's; the caret and the selection are kept in
// UTF-16 units and always lie inside the text. It has no focus to take.
// Built only where there is no window system. Main thread only.
#include <string>

#include "Kova.View.Memo.h"

namespace Kova {

class TKovaModelMemo : public TKovaMemo {
public:
  using TKovaMemo::TKovaMemo;

  std::string GetText() const override { return FText; }
  void SetText(const std::string& Value) override;
  void PlatformAppendText(const std::string& AText) override;
  void PlatformDeleteFromStart(int ACount) override;
  void MoveCaretToEnd() override;
  // Leaves the caret at the end, as a text window does.
  void AppendText(const std::string& AText) override;
  void SetFocus() override;
  void SelectAll() override;
  void ClearSelection() override;
  int GetSelStart() const override { return FSelStart; }
  int GetSelLength() const override { return FSelLength; }
  void SetSelection(int AStart, int ALength) override;

private:
  std::string FText;
  int FSelStart = 0;
  int FSelLength = 0;
};

}  // namespace Kova
