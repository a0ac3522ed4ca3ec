#pragma once
// TKovaPageControl: the neutral page control. It keeps its pages in tab
// order (they are its children and its owned objects) and the index of the
// one page that is visible; -1 when none is.
//  - The first page added becomes active; later ones stay hidden.
//  - SetActivePageIndex ignores a value below -1, one not below the page
//    count and the current value; otherwise it shows that page alone and
//    raises OnPageChange. -1 hides every page.
//  - SelectNextPage wraps from the last page to the first (backwards from the
//    first to the last) and does nothing with fewer than two pages; with no
//    active page it goes to the first page forwards and the last backwards.
// TKovaPage: one page, a view with a caption that knows its control and index.
// Main thread only.
#include <string>
#include <vector>

#include "Kova.View.View.h"

namespace Kova {

class TKovaPageControl;

class TKovaPage : public TKovaView {
public:
  using TKovaView::TKovaView;

  const std::string& Caption() const { return FCaption; }
  TKovaPageControl* PageControl() const { return FPageControl; }
  int PageIndex() const { return FPageIndex; }

private:
  friend class TKovaPageControl;
  std::string FCaption;
  TKovaPageControl* FPageControl = nullptr;
  int FPageIndex = -1;
};

class TKovaPageControl : public TKovaControl {
public:
  using TKovaControl::TKovaControl;

  int ActivePageIndex() const { return FActivePageIndex; }
  TNotifyEvent OnPageChange;

  // A new page named after the caption without blanks, followed by "Page".
  TKovaPage* AddPage(const std::string& ACaption);
  // Nil outside 0 .. count - 1.
  TKovaPage* GetPage(int AIndex) const;
  int GetPageCount() const;
  void SelectNextPage(bool GoForward);
  void SelectPreviousPage();

  virtual void SetActivePageIndex(int Value);

protected:
  virtual TKovaPage* CreatePage();
  virtual void UpdatePageVisibility();
  virtual void DoPageChange();

private:
  std::vector<TKovaPage*> FPages;
  int FActivePageIndex = -1;
};

}  // namespace Kova
