#include "Kova.View.PageControl.h"

#include <algorithm>

#include "zorit.tracking.h"

namespace Kova {

TKovaPage* TKovaPageControl::AddPage(const std::string& ACaption) {
  KOVA_TRACK("TKovaPageControl.AddPage");
  TKovaPage* page = CreatePage();
  page->FCaption = ACaption;
  std::string name = ACaption;
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  page->Name(name + "Page");
  page->FPageControl = this;
  page->FPageIndex = GetPageCount();
  page->SetParent(this);
  page->SetAlign(alNone);
  page->SetVisible(false);
  FPages.push_back(page);
  if (FActivePageIndex == -1) SetActivePageIndex(0);
  return page;
}

TKovaPage* TKovaPageControl::GetPage(int AIndex) const {
  KOVA_TRACK("TKovaPageControl.GetPage");
  if (AIndex < 0 || AIndex >= GetPageCount()) return nullptr;
  return FPages[static_cast<size_t>(AIndex)];
}

int TKovaPageControl::GetPageCount() const {
  KOVA_TRACK("TKovaPageControl.GetPageCount");
  return static_cast<int>(FPages.size());
}

void TKovaPageControl::SetActivePageIndex(int Value) {
  KOVA_TRACK("TKovaPageControl.SetActivePageIndex");
  if (Value < -1 || Value >= GetPageCount() || Value == FActivePageIndex) return;
  FActivePageIndex = Value;
  UpdatePageVisibility();
  DoPageChange();
}

void TKovaPageControl::SelectNextPage(bool GoForward) {
  KOVA_TRACK("TKovaPageControl.SelectNextPage");
  const int count = GetPageCount();
  if (count < 2) return;
  int next = FActivePageIndex + (GoForward ? 1 : -1);
  if (next >= count) next = 0;
  if (next < 0) next = count - 1;
  SetActivePageIndex(next);
}

void TKovaPageControl::SelectPreviousPage() {
  KOVA_TRACK("TKovaPageControl.SelectPreviousPage");
  SelectNextPage(false);
}

TKovaPage* TKovaPageControl::CreatePage() {
  KOVA_TRACK("TKovaPageControl.CreatePage");
  return New<TKovaPage>(this);
}

void TKovaPageControl::UpdatePageVisibility() {
  KOVA_TRACK("TKovaPageControl.UpdatePageVisibility");
  for (TKovaPage* page : FPages) page->SetVisible(page->FPageIndex == FActivePageIndex);
}

void TKovaPageControl::DoPageChange() {
  KOVA_TRACK("TKovaPageControl.DoPageChange");
  if (OnPageChange) OnPageChange(this);
}

}  // namespace Kova
