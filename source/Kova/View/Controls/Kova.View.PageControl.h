#pragma once
// TKovaPageControl: the neutral page control. It keeps its pages in tab
// order (they are its children and its owned objects) and the index of the
// one page that is visible; -1 when none is.
//  - The first page added becomes active; later ones stay hidden.
//  - SetActivePageIndex ignores a value below -1, one not below the page
//    count and the current value; otherwise it shows that page alone, has the
//    back end select its tab and raises OnPageChange. -1 hides every page.
//  - RemovePage frees the page and renumbers the ones after it. An active
//    index left past the end moves to the last page (-1 with none left);
//    otherwise it keeps its value and the page now at it is shown with its
//    tab selected, with OnPageChange when that is another page than before.
//  - SelectNextPage wraps from the last page to the first (backwards from the
//    first to the last) and does nothing with fewer than two pages; with no
//    active page it goes to the first page forwards and the last backwards.
//  - The Do hooks are the back end's: it makes the pages (CreatePage) and
//    keeps its tabs in step. Here they make a plain page and do nothing else.
//    DoShowPage and DoHidePage are the back end's way to show or hide one
//    page; the page control's own operations set the pages' visibility
//    directly and never call them.
// TKovaPage: one page, a view with a caption (its tab text) that knows its
// control and index; a changed caption reaches the tab at once.
// Main thread only.
#include <string>
#include <vector>

#include "Kova.View.View.h"

namespace Kova {

class TKovaPageControl;

class TKovaPage : public TKovaView {
public:
  using TKovaView::TKovaView;

  TKovaPageControl* PageControl() const { return FPageControl; }
  int PageIndex() const { return FPageIndex; }

  std::string GetCaption() const override;
  void SetCaption(const std::string& Value) override;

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
  // Nothing outside 0 .. count - 1.
  void RemovePage(int AIndex);
  // Nil outside 0 .. count - 1.
  TKovaPage* GetPage(int AIndex) const;
  int GetPageCount() const;
  void SelectNextPage(bool GoForward);
  void SelectPreviousPage();

  virtual void SetActivePageIndex(int Value);

protected:
  friend class TKovaPage;

  virtual TKovaPage* CreatePage();
  // After the page joined the list, at its index.
  virtual void DoAddPage(TKovaPage* APage);
  // Before the page leaves the list.
  virtual void DoRemovePage(TKovaPage* APage);
  // The tab of the index is selected; -1 selects none.
  virtual void DoSetActivePage(int AIndex);
  virtual void DoShowPage(TKovaPage* APage);
  virtual void DoHidePage(TKovaPage* APage);
  virtual void DoUpdatePageCaption(TKovaPage* APage);
  virtual void UpdatePageVisibility();
  virtual void DoPageChange();
  // The pages go first, in tab order.
  void BeforeDestruction() override;

private:
  // The active page alone visible, its tab selected.
  void ShowActivePage();

  std::vector<TKovaPage*> FPages;
  int FActivePageIndex = -1;
};

}  // namespace Kova
