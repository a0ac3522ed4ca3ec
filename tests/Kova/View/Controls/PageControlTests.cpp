#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kova.Runtime.h"
#include "Kova.View.PageControl.h"
#include "RaisedMessage.h"

namespace Kova {
namespace {

// Records what the control asks of its back end: "add 1" (with the pages the
// list holds then), "remove 0 of 3", "select 2", "caption 1".
class TRecordingPageControl : public TKovaPageControl {
public:
  using TKovaPageControl::TKovaPageControl;
  std::vector<std::string> Calls;

protected:
  void DoAddPage(TKovaPage* APage) override {
    Calls.push_back("add " + std::to_string(APage->PageIndex()) + " of " + std::to_string(GetPageCount()));
  }
  void DoRemovePage(TKovaPage* APage) override {
    Calls.push_back("remove " + std::to_string(APage->PageIndex()) + " of " + std::to_string(GetPageCount()));
  }
  void DoSetActivePage(int AIndex) override { Calls.push_back("select " + std::to_string(AIndex)); }
  void DoUpdatePageCaption(TKovaPage* APage) override {
    Calls.push_back("caption " + std::to_string(APage->PageIndex()));
  }
};

class PageControls : public testing::Test {
protected:
  // A control with the pages "Tab 0", "Tab 1" ..., page AActive active; the
  // page changes it raises and the calls to the back end from now on are counted.
  TRecordingPageControl* WithPages(int ACount, int AActive) {
    auto* control = New<TRecordingPageControl>(root.get());
    for (int i = 0; i < ACount; ++i) control->AddPage("Tab " + std::to_string(i));
    control->SetActivePageIndex(AActive);
    control->OnPageChange = [this](TCoreObject*) { ++changes; };
    control->Calls.clear();
    return control;
  }

  // The captions in page order; a page that does not know its place shows as "?".
  static std::vector<std::string> Captions(const TKovaPageControl* AControl) {
    std::vector<std::string> captions;
    for (int i = 0; i < AControl->GetPageCount(); ++i) {
      const TKovaPage* page = AControl->GetPage(i);
      captions.push_back(page->PageIndex() == i && page->PageControl() == AControl ? page->Caption() : "?");
    }
    return captions;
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

TEST_F(PageControls, RemovingAPageKeepsTheShownPageAndItsTabInStep) {
  struct Case {
    int Active;
    int Removed;
    // What follows.
    int NowActive;
    std::vector<std::string> Captions;
    int Changes;
    std::vector<std::string> Calls;
  };
  // Three pages "Tab 0" to "Tab 2" at the start.
  const Case cases[] = {
      // The active index keeps its value; the page now at it is shown and selected.
      {1, 1, 1, {"Tab 0", "Tab 2"}, 1, {"remove 1 of 3", "select 1"}},
      {1, 0, 1, {"Tab 1", "Tab 2"}, 1, {"remove 0 of 3", "select 1"}},
      {0, 2, 0, {"Tab 0", "Tab 1"}, 0, {"remove 2 of 3", "select 0"}},
      {0, 1, 0, {"Tab 0", "Tab 2"}, 0, {"remove 1 of 3", "select 0"}},
      // An index past the end goes to the last page.
      {2, 2, 1, {"Tab 0", "Tab 1"}, 1, {"remove 2 of 3", "select 1"}},
      {2, 0, 1, {"Tab 1", "Tab 2"}, 1, {"remove 0 of 3", "select 1"}},
      // No page shown: none is shown after.
      {-1, 0, -1, {"Tab 1", "Tab 2"}, 0, {"remove 0 of 3"}},
      // Out of range: nothing at all.
      {1, 3, 1, {"Tab 0", "Tab 1", "Tab 2"}, 0, {}},
      {1, -1, 1, {"Tab 0", "Tab 1", "Tab 2"}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("active " + std::to_string(c.Active) + ", removing " + std::to_string(c.Removed));
    changes = 0;
    TRecordingPageControl* control = WithPages(3, c.Active);
    const int owned = control->ComponentCount();
    control->RemovePage(c.Removed);
    EXPECT_EQ(control->ActivePageIndex(), c.NowActive);
    EXPECT_EQ(Captions(control), c.Captions);
    std::vector<bool> visible(c.Captions.size(), false);
    if (c.NowActive >= 0) visible[static_cast<size_t>(c.NowActive)] = true;
    EXPECT_EQ(Visibility(control), visible);
    EXPECT_EQ(changes, c.Changes);
    EXPECT_EQ(control->Calls, c.Calls);
    // The removed page is freed.
    EXPECT_EQ(control->ComponentCount(), owned - (3 - static_cast<int>(c.Captions.size())));
  }
}

TEST_F(PageControls, TheLastPageRemovedLeavesNoActivePage) {
  TRecordingPageControl* control = WithPages(1, 0);
  control->RemovePage(0);
  EXPECT_EQ(control->GetPageCount(), 0);
  EXPECT_EQ(control->ActivePageIndex(), -1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(control->Calls, (std::vector<std::string>{"remove 0 of 1", "select -1"}));
  // A new first page is active again.
  control->AddPage("Again");
  EXPECT_EQ(control->ActivePageIndex(), 0);
  EXPECT_EQ(Visibility(control), std::vector<bool>{true});
}

TEST_F(PageControls, TheBackEndHearsOfEveryTabChange) {
  TRecordingPageControl* control = WithPages(0, -1);
  control->AddPage("First");
  control->AddPage("Second");
  // The page is in the list when its tab comes; only the first selects.
  EXPECT_EQ(control->Calls, (std::vector<std::string>{"add 0 of 1", "select 0", "add 1 of 2"}));
  EXPECT_EQ(changes, 1);

  control->Calls.clear();
  TKovaPage* second = control->GetPage(1);
  second->Caption("Renamed");
  second->Caption("Renamed");
  EXPECT_EQ(second->Caption(), "Renamed");
  EXPECT_EQ(second->Name(), "SecondPage");
  control->SetActivePageIndex(-1);
  EXPECT_EQ(control->Calls, (std::vector<std::string>{"caption 1", "select -1"}));
}

TEST_F(PageControls, APageWhoseNameIsTakenGetsNoTab) {
  TRecordingPageControl* control = WithPages(0, -1);
  control->AddPage("Word List");
  EXPECT_EQ(Testing::RaisedMessage<EComponentError>([&] { control->AddPage("word list"); }),
            "A component named wordlistPage already exists");
  EXPECT_EQ(Captions(control), std::vector<std::string>{"Word List"});
  EXPECT_EQ(control->Calls, (std::vector<std::string>{"add 0 of 1", "select 0"}));
}

}  // namespace
}  // namespace Kova
