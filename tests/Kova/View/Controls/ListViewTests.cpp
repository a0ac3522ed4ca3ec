#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kova.Runtime.h"
#include "Kova.View.ListView.h"
#include "RaisedMessage.h"

namespace Kova {
namespace {

using Items = std::vector<std::string>;

// The neutral list view with the one thing a back end must supply, counting
// the item changes it hears.
class TCountingListView : public TKovaListView {
public:
  using TKovaListView::TKovaListView;
  void SetFocus() override {}
  void ItemsChanged(TCoreObject* Sender) override {
    ++Changes;
    TKovaListView::ItemsChanged(Sender);
  }
  int Changes = 0;
};

class ListViews : public testing::Test {
protected:
  // A list view of the items with AIndex selected; its selection changes and
  // item changes are counted from then on.
  TCountingListView* With(const Items& AItems, int AIndex) {
    auto* list = New<TCountingListView>(root.get());
    list->Items(AItems);
    list->ItemIndex(AIndex);
    list->OnSelectionChange = [this](TCoreObject* sender) {
      ++selectionChanges;
      EXPECT_TRUE(dynamic_cast<TKovaListView*>(sender));
    };
    list->Changes = 0;
    return list;
  }

  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
  int selectionChanges = 0;
};

TEST_F(ListViews, ANewListViewIsEmptyAndHasItsSize) {
  auto* list = New<TCountingListView>(root.get());
  EXPECT_EQ(list->Width(), 120);
  EXPECT_EQ(list->Height(), 150);
  EXPECT_EQ(list->ItemIndex(), -1);
  EXPECT_EQ(list->Items().Count(), 0);
  EXPECT_FALSE(list->MultiSelect());
  EXPECT_FALSE(list->Sorted());
  auto* placed = New<TCountingListView>(root.get(), 5, 6, 70, 80);
  EXPECT_EQ((std::vector<KovaPoints>{placed->Leading(), placed->Top(), placed->Width(), placed->Height()}),
            (std::vector<KovaPoints>{5, 6, 70, 80}));
}

// The index is compared before it is clamped: an index out of range while
// nothing is selected still raises the event.
TEST_F(ListViews, SettingTheIndexClampsAndRaisesOnEveryOtherValue) {
  const struct {
    int From;
    int Value;
    int Index;
    int Events;
  } cases[] = {{-1, 1, 1, 1}, {1, 1, 1, 0}, {1, 5, -1, 1}, {-1, 5, -1, 1},
               {-1, -1, -1, 0}, {1, -7, -1, 1}, {0, 3, -1, 1}, {2, 0, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.From) + " -> " + std::to_string(c.Value));
    TKovaListView* list = With({"a", "b", "c"}, c.From);
    selectionChanges = 0;
    list->ItemIndex(c.Value);
    EXPECT_EQ(list->ItemIndex(), c.Index);
    EXPECT_EQ(selectionChanges, c.Events);
  }
}

TEST_F(ListViews, DeletingKeepsTheIndexAndRaisesWhenTheSelectedItemWent) {
  const struct {
    int Selected;
    int Delete;
    int Index;
    int Events;
    Items Left;
  } cases[] = {
      {3, 3, -1, 1, {"a", "b", "c"}},       // the selected last item
      {1, 1, 1, 1, {"a", "c", "d"}},        // the selected item: its follower is selected
      {1, 0, 1, 0, {"b", "c", "d"}},        // an earlier item: the one after moves up
      {1, 3, 1, 0, {"a", "b", "c"}},        // a later item
      {3, 0, -1, 1, {"b", "c", "d"}},       // an earlier item with the last selected
      {-1, 2, -1, 0, {"a", "b", "d"}},      // nothing selected
      {1, 4, 1, 0, {"a", "b", "c", "d"}},   // past the end: nothing
      {1, -1, 1, 0, {"a", "b", "c", "d"}},  // before the start: nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("selected " + std::to_string(c.Selected) + ", delete " + std::to_string(c.Delete));
    TCountingListView* list = With({"a", "b", "c", "d"}, c.Selected);
    selectionChanges = 0;
    list->Delete(c.Delete);
    EXPECT_EQ(list->ItemIndex(), c.Index);
    EXPECT_EQ(selectionChanges, c.Events);
    EXPECT_EQ(list->Items().Strings(), c.Left);
    EXPECT_EQ(list->Changes, c.Left.size() == 4 ? 0 : 1);
  }
}

TEST_F(ListViews, ClearRaisesOnceOnlyWhenAnItemWasSelected) {
  const struct {
    Items Start;
    int Selected;
    int Events;
    int Changes;
  } cases[] = {{{"a", "b"}, 0, 1, 1}, {{"a", "b"}, -1, 0, 1}, {{}, -1, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Start.size()) + " items, selected " + std::to_string(c.Selected));
    TCountingListView* list = With(c.Start, c.Selected);
    selectionChanges = 0;
    list->Clear();
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_EQ(list->Items().Count(), 0);
    EXPECT_EQ(selectionChanges, c.Events);
    EXPECT_EQ(list->Changes, c.Changes);
  }
}

TEST_F(ListViews, NewItemsDropASelectionPastTheirEndInOneChange) {
  TCountingListView* list = With({"a", "b", "c"}, 2);
  list->Items({"x", "y", "z", "w"});
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(selectionChanges, 0);
  list->Items({"only"});
  EXPECT_EQ(list->ItemIndex(), -1);
  EXPECT_EQ(selectionChanges, 1);
  EXPECT_EQ(list->Changes, 2);
  // The list's own items copied onto it.
  list->Items(list->Items().Strings());
  EXPECT_EQ(list->Items().Strings(), Items{"only"});
}

TEST_F(ListViews, ASortedListAddsInOrderAndNotTwiceIgnoringCase) {
  TCountingListView* list = With({"pear", "Apple", "fig"}, -1);
  EXPECT_EQ(list->Add("apple"), 3);  // unsorted: appended, a second time
  list->Delete(3);
  list->Changes = 0;
  list->Sorted(true);
  EXPECT_EQ(list->Items().Strings(), (Items{"Apple", "fig", "pear"}));
  EXPECT_EQ(list->Changes, 1);
  const struct {
    const char* Item;
    int Index;
    Items After;
  } steps[] = {
      {"banana", 1, {"Apple", "banana", "fig", "pear"}},
      {"APPLE", 0, {"Apple", "banana", "fig", "pear"}},
      {"Zeta", 4, {"Apple", "banana", "fig", "pear", "Zeta"}},
      {"a", 0, {"a", "Apple", "banana", "fig", "pear", "Zeta"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Item);
    EXPECT_EQ(list->Add(step.Item), step.Index);
    EXPECT_EQ(list->Items().Strings(), step.After);
  }
  EXPECT_EQ(list->Changes, 4);  // the ignored "APPLE" changed nothing
  // Sorted off keeps the order and appends again.
  list->Sorted(false);
  EXPECT_EQ(list->Add("apple"), 6);
  EXPECT_EQ(list->IndexOf("ZETA"), 5);
  EXPECT_EQ(list->IndexOf("APPLE"), 1);
  EXPECT_EQ(list->IndexOf("kiwi"), -1);
}

TEST_F(ListViews, ClicksAndItemsRaiseWithTheListViewAsSender) {
  TCountingListView* list = With({"a"}, -1);
  std::vector<TCoreObject*> senders;
  list->OnClick = [&](TCoreObject* sender) { senders.push_back(sender); };
  list->OnDblClick = [&](TCoreObject* sender) { senders.push_back(sender); };
  list->DoClick();
  list->DoDblClick();
  EXPECT_EQ(senders, (std::vector<TCoreObject*>{list, list}));
  EXPECT_EQ(Testing::RaisedMessage<EKovaException>([&] { (void)list->Items()[1]; }), "List index out of bounds (1)");
}

}  // namespace
}  // namespace Kova
