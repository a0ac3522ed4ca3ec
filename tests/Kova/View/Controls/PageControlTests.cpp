#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kova.Runtime.h"
#include "Kova.View.PageControl.h"

namespace Kova {
namespace {

class PageControls : public testing::Test {
protected:
  // A control with the pages, page AActive active; the page changes it raises are counted.
  TKovaPageControl* WithPages(int ACount, int AActive) {
    auto* control = New<TKovaPageControl>(root.get());
    for (int i = 0; i < ACount; ++i) control->AddPage("Tab " + std::to_string(i));
    control->SetActivePageIndex(AActive);
    control->OnPageChange = [this](TCoreObject*) { ++changes; };
    return control;
  }

  std::vector<bool> Visibility(const TKovaPageControl* AControl) {
    std::vector<bool> visible;
    for (int i = 0; i < AControl->GetPageCount(); ++i) visible.push_back(AControl->GetPage(i)->GetVisible());
    return visible;
  }

  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
  int changes = 0;
};

TEST_F(PageControls, NextAndPreviousWrapAroundAndShowOnePage) {
  struct Case {
    int Count;
    int Active;
    bool Forward;
    int Expected;
  };
  const Case cases[] = {
      {3, 0, true, 1},  {3, 2, true, 0},  {3, 0, false, 2}, {3, 1, false, 0},
      {3, -1, true, 0}, {3, -1, false, 2}, {2, 1, true, 0},
      {1, 0, true, 0},  {1, 0, false, 0}, {0, -1, true, -1},  // fewer than two pages: nothing happens
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Count) + " pages from " + std::to_string(c.Active) + (c.Forward ? " on" : " back"));
    changes = 0;
    TKovaPageControl* control = WithPages(c.Count, c.Active);
    if (c.Forward)
      control->SelectNextPage(true);
    else
      control->SelectPreviousPage();
    EXPECT_EQ(control->ActivePageIndex(), c.Expected);
    EXPECT_EQ(changes, c.Expected == c.Active ? 0 : 1);
    std::vector<bool> visible(static_cast<size_t>(c.Count), false);
    if (c.Expected >= 0) visible[static_cast<size_t>(c.Expected)] = true;
    EXPECT_EQ(Visibility(control), visible);
  }
}

TEST_F(PageControls, TheFirstPageAddedIsActiveAndPagesKnowTheirPlace) {
  auto* control = New<TKovaPageControl>(root.get());
  TKovaPage* device = control->AddPage("Device Info");
  TKovaPage* logs = control->AddPage("Logs");
  EXPECT_EQ(control->ActivePageIndex(), 0);
  EXPECT_EQ(Visibility(control), (std::vector<bool>{true, false}));
  EXPECT_EQ(device->Name(), "DeviceInfoPage");
  EXPECT_EQ(logs->Caption(), "Logs");
  EXPECT_EQ(logs->PageIndex(), 1);
  EXPECT_EQ(logs->PageControl(), control);
  EXPECT_EQ(logs->Parent(), control);
  EXPECT_EQ(control->GetPage(2), nullptr);
  EXPECT_EQ(control->GetPage(-1), nullptr);
}

TEST_F(PageControls, OutOfRangeOrUnchangedIndexesChangeNothing) {
  TKovaPageControl* control = WithPages(3, 1);
  for (int index : {-2, 3, 1}) control->SetActivePageIndex(index);
  EXPECT_EQ(control->ActivePageIndex(), 1);
  EXPECT_EQ(changes, 0);
  control->SetActivePageIndex(-1);
  EXPECT_EQ(Visibility(control), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace Kova
