/*
 * Keeps an ordered list of pages and one active index, and turns changes of either into page
 * visibility, a selected tab and a notification. A new index goes through SetActivePageIndex,
 * which shows the page by way of ShowActivePage and then raises the event, so a handler finds the
 * new page already showing. RemovePage takes the same path, or runs those steps itself when the
 * index keeps its value. Visibility comes from comparing each page's stored index with the active
 * one, so stored indexes must match list positions before anything is shown.
 */
#include "Kova.View.PageControl.h"

#include <algorithm>

#include "zorit.tracking.h"

namespace Kova {

std::string TKovaPage::GetCaption() const {
  KOVA_TRACK();
  return FCaption;
}

void TKovaPage::SetCaption(const std::string& Value) {
  KOVA_TRACK();
  if (Value == FCaption) return;
  FCaption = Value;
  if (FPageControl) FPageControl->DoUpdatePageCaption(this);
}

TKovaPage* TKovaPageControl::AddPage(const std::string& ACaption) {
  KOVA_TRACK();
  TKovaPage* page = CreatePage();
  page->FCaption = ACaption;
  std::string name = ACaption;
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  page->Name(name + "Page");
  page->FPageControl = this;
  // Read before push_back, so the count is the position the page is about to take.
  page->FPageIndex = GetPageCount();
  page->SetParent(this);
  page->SetAlign(alNone);
  page->SetVisible(false);
  FPages.push_back(page);
  DoAddPage(page);
  // An index of -1 can also mean hidden pages: after SetActivePageIndex(-1) on three pages, adding
  // a fourth shows page 0, not the new one.
  if (FActivePageIndex == -1) SetActivePageIndex(0);
  return page;
}

void TKovaPageControl::RemovePage(int AIndex) {
  KOVA_TRACK();
  TKovaPage* page = GetPage(AIndex);
  if (!page) return;
  DoRemovePage(page);
  FPages.erase(FPages.begin() + AIndex);
  page->Free();
  for (int i = AIndex; i < GetPageCount(); ++i) FPages[static_cast<size_t>(i)]->FPageIndex = i;
  if (FActivePageIndex >= GetPageCount()) {
    SetActivePageIndex(GetPageCount() - 1);
    return;
  }
  if (FActivePageIndex < 0) return;
  // The index stays; the page that now has it takes the place of the one shown.
  ShowActivePage();
  // With pages A, B, C, D and index 1 on B, removing A puts C at index 1 and raises the event;
  // removing D leaves B there and raises nothing.
  if (AIndex <= FActivePageIndex) DoPageChange();
}

TKovaPage* TKovaPageControl::GetPage(int AIndex) const {
  KOVA_TRACK();
  if (AIndex < 0 || AIndex >= GetPageCount()) return nullptr;
  return FPages[static_cast<size_t>(AIndex)];
}

int TKovaPageControl::GetPageCount() const {
  KOVA_TRACK();
  return static_cast<int>(FPages.size());
}

void TKovaPageControl::SetActivePageIndex(int Value) {
  KOVA_TRACK();
  if (Value < -1 || Value >= GetPageCount() || Value == FActivePageIndex) return;
  FActivePageIndex = Value;
  ShowActivePage();
  DoPageChange();
}

void TKovaPageControl::SelectNextPage(bool GoForward) {
  KOVA_TRACK();
  const int count = GetPageCount();
  if (count < 2) return;
  int next = FActivePageIndex + (GoForward ? 1 : -1);
  if (next >= count) next = 0;
  if (next < 0) next = count - 1;
  SetActivePageIndex(next);
}

void TKovaPageControl::SelectPreviousPage() {
  KOVA_TRACK();
  SelectNextPage(false);
}

TKovaPage* TKovaPageControl::CreatePage() {
  KOVA_TRACK();
  return New<TKovaPage>(this);
}

void TKovaPageControl::DoAddPage(TKovaPage* APage) {
  KOVA_TRACK();
  (void)APage;
}

void TKovaPageControl::DoRemovePage(TKovaPage* APage) {
  KOVA_TRACK();
  (void)APage;
}

void TKovaPageControl::DoSetActivePage(int AIndex) {
  KOVA_TRACK();
  (void)AIndex;
}

void TKovaPageControl::DoShowPage(TKovaPage* APage) {
  KOVA_TRACK();
  (void)APage;
}

void TKovaPageControl::DoHidePage(TKovaPage* APage) {
  KOVA_TRACK();
  (void)APage;
}

void TKovaPageControl::DoUpdatePageCaption(TKovaPage* APage) {
  KOVA_TRACK();
  (void)APage;
}

void TKovaPageControl::UpdatePageVisibility() {
  KOVA_TRACK();
  for (TKovaPage* page : FPages) page->SetVisible(page->FPageIndex == FActivePageIndex);
}

void TKovaPageControl::DoPageChange() {
  KOVA_TRACK();
  if (OnPageChange) OnPageChange(this);
}

void TKovaPageControl::BeforeDestruction() {
  KOVA_TRACK();
  std::vector<TKovaPage*> pages;
  // The list is emptied before the first page is freed, so code that runs during a Free sees a
  // page count of 0 instead of pointers to freed pages.
  pages.swap(FPages);
  for (TKovaPage* page : pages) page->Free();
  TKovaControl::BeforeDestruction();
}

void TKovaPageControl::ShowActivePage() {
  KOVA_TRACK();
  UpdatePageVisibility();
  DoSetActivePage(FActivePageIndex);
}

}  // namespace Kova
