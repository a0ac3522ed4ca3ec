// The memo without a window: its text follows its lines through appends and
// trims, and the caret and selection stay inside the text.
#include <gtest/gtest.h>

#include "Kova.Runtime.h"
#include "Kova.View.ModelMemo.h"

namespace Kova {
namespace {

// Four lines against a limit of two leave the two newest, each ended by CR LF. Text and caret are
// compared after every append, so a trim at any point has to keep both in step with the lines.
TEST(ModelMemo, TheTextFollowsTheLinesThroughAppendsAndTrims) {
  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
  auto* memo = New<TKovaModelMemo>(root.get());
  memo->MaxLines(2);
  memo->MaxLinesBuffer(1);
  for (const char* line : {"uno", "dós", "tres", "cuatro"}) {
    memo->Lines().Add(line);
    EXPECT_EQ(memo->GetText(), memo->Lines().Text()) << line;
    EXPECT_EQ(memo->GetSelStart(), TKovaTextControl::TextLength(memo->GetText())) << "appending leaves the caret at the end";
  }
  EXPECT_EQ(memo->GetText(), "tres\r\ncuatro\r\n");
}

TEST(ModelMemo, CaretAndSelectionStayInsideTheText) {
  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
  auto* memo = New<TKovaModelMemo>(root.get());
  memo->SetText("añejo");  // five UTF-16 units
  struct TCase {
    int Start, Length, SelStart, SelLength;
  };
  // The start is brought into 0..5 first, then the length is cut to what remains: 4, 9 becomes 4,
  // 1 and 9, 1 becomes 5, 0. A negative start does not shorten the length, so -3, 2 gives 0, 2.
  const TCase cases[] = {{1, 2, 1, 2}, {-3, 2, 0, 2}, {4, 9, 4, 1}, {9, 1, 5, 0}, {2, -1, 2, 0}};
  for (const TCase& c : cases) {
    memo->SetSelection(c.Start, c.Length);
    EXPECT_EQ(memo->GetSelStart(), c.SelStart) << c.Start << ", " << c.Length;
    EXPECT_EQ(memo->GetSelLength(), c.SelLength) << c.Start << ", " << c.Length;
  }
  memo->SetSelection(4, 1);
  // Removing "añ" moves the selection from 4 back to 2, so it still covers the "o".
  memo->PlatformDeleteFromStart(2);
  EXPECT_EQ(memo->GetText(), "ejo");
  EXPECT_EQ(memo->GetSelStart(), 2);
  EXPECT_EQ(memo->GetSelLength(), 1);
  memo->SelectAll();
  EXPECT_EQ(memo->GetSelLength(), 3);
  memo->ClearSelection();
  EXPECT_EQ(memo->GetSelLength(), 0);
}

}  // namespace
}  // namespace Kova
