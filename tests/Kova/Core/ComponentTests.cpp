/*
 * Checks how TKovaComponent keeps names, indexes, ownership and notifications in step, and how
 * TKovaRect works out its edges and unions. The fixture builds a runtime as root, a TWatcher below
 * it and the tested components below that, so what children report lands in the watcher's Seen
 * list. Tests act on a child and then compare the list, the counts or the text of the raised
 * exception. Building children fills Seen as well, so a test that looks at one later step clears
 * the list first.
 */
#include <gtest/gtest.h>

#include "RaisedMessage.h"

#include <string>
#include <vector>

#include "Kova.Core.Component.h"
#include "Kova.Runtime.h"
#include "Kova.Core.Types.h"

namespace Kova {
namespace {

using Testing::RaisedMessage;

// A component that records the notifications it receives.
class TWatcher : public TKovaComponent {
public:
  using TKovaComponent::TKovaComponent;
  // In order of arrival. A pointer may belong to a component that is already freed, so it is
  // compared but never followed.
  std::vector<std::pair<TKovaComponent*, TOperation>> Seen;

protected:
  void Notification(TKovaComponent* AComponent, TOperation operation) override {
    Seen.emplace_back(AComponent, operation);
    TKovaComponent::Notification(AComponent, operation);
  }
};

class Components : public ::testing::Test {
protected:
  // Owns the whole tree, so what a test leaves behind goes with it.
  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
  TWatcher* owner = New<TWatcher>(root.get());
  // The child is in the owner's list before it gets its name, so a clash with a sibling raises
  // from Name and not from the constructor.
  TKovaComponent* Add(const std::string& name = "") {
    auto* c = New<TKovaComponent>(owner);
    c->Name(name);
    return c;
  }
};

TEST_F(Components, NamesAreUniqueAmongSiblingsIgnoringAsciiCase) {
  Add("timer");
  TKovaComponent* second = Add();
  // The message quotes the name asked for, not the sibling's spelling, and the refused call leaves
  // the old name in place.
  EXPECT_EQ(RaisedMessage<EComponentError>([&] { second->Name("Timer"); }), "A component named Timer already exists");
  EXPECT_EQ(second->Name(), "");
  second->Name("Timer2");
  EXPECT_EQ(second->Name(), "Timer2");
  second->Name("Timer2");  // the same name again changes nothing
  // Only the identical string counts as no change. TIMER2 clashes with this component's own
  // Timer2, since the other sibling is called timer.
  EXPECT_EQ(RaisedMessage<EComponentError>([&] { second->Name("TIMER2"); }), "A component named TIMER2 already exists");
  Add("");  // several siblings may share the empty name
  Add("");
}

TEST_F(Components, FindComponentSearchesDirectChildrenOnly) {
  TKovaComponent* a = Add("Alpha");
  Add("");
  New<TKovaComponent>(a)->Name("Nested");
  EXPECT_EQ(owner->FindComponent("ALPHA"), a);
  // An unnamed child exists here, yet an empty search name does not match it.
  EXPECT_EQ(owner->FindComponent(""), nullptr);
  EXPECT_EQ(owner->FindComponent("Nested"), nullptr);
  // Only ASCII letters fold.
  Add("\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(owner->FindComponent("\xC3\x89T\xC3\x89"), nullptr);
}

TEST_F(Components, ComponentIndexMovesWithinTheOwner) {
  TKovaComponent* first = Add("A");
  Add("B");
  Add("C");
  // The target is clamped to the last slot, which is 2 with three children.
  first->ComponentIndex(1000);
  EXPECT_EQ(first->ComponentIndex(), 2);
  EXPECT_EQ(owner->ComponentCount(), 3);

  TOwnedPtr<TKovaRuntime> ownerless(New<TKovaRuntime>());
  EXPECT_EQ(ownerless->ComponentIndex(), -1);
  // Without an owner there is no list to move in: the index reads -1 before and after.
  ownerless->ComponentIndex(3);
  EXPECT_EQ(ownerless->ComponentIndex(), -1);
  ownerless->Name("Anything");
  EXPECT_EQ(ownerless->Name(), "Anything");
}

TEST_F(Components, OwnerIsNotifiedOfInsertAndRemove) {
  TKovaComponent* child = Add("Child");
  child->Free();
  // One entry from the constructor and one from Free; setting the name adds none.
  ASSERT_EQ(owner->Seen.size(), 2u);
  EXPECT_EQ(owner->Seen[0].second, opInsert);
  EXPECT_EQ(owner->Seen[1].second, opRemove);
  EXPECT_EQ(owner->Seen[1].first, owner->Seen[0].first);
  EXPECT_EQ(owner->ComponentCount(), 0);
}

TEST_F(Components, OwnerStillGetsRemoveNotificationDuringItsChildsCascade) {
  TWatcher* middle = New<TWatcher>(owner);
  New<TKovaComponent>(middle);
  New<TKovaComponent>(middle);
  middle->Seen.clear();
  owner->Seen.clear();
  middle->Free();
  // Freeing middle takes its two children along, but their removals are not passed up to owner.
  ASSERT_EQ(owner->Seen.size(), 1u);
  EXPECT_EQ(owner->Seen[0].second, opRemove);
}

TEST_F(Components, FreeNotificationTellsRegisteredComponentsOnDestroy) {
  auto* watched = New<TKovaComponent>(root.get());
  auto* listener = New<TWatcher>(root.get());
  // The two are siblings and neither owns the other, so this call is what links them.
  watched->FreeNotification(listener);
  watched->Free();
  ASSERT_EQ(listener->Seen.size(), 1u);
  EXPECT_EQ(listener->Seen[0].second, opRemove);
}

TEST_F(Components, GetComponentReadsByIndexAndDestroyComponentsFreesThemAll) {
  TKovaComponent* first = Add("First");
  New<TKovaObject>(owner);  // owned, but not a component
  TKovaComponent* third = Add("Third");
  EXPECT_EQ(owner->GetComponent(0), first);
  // The plain object takes up slot 1 but reads as nullptr, while an index past the end raises.
  EXPECT_EQ(owner->GetComponent(1), nullptr);
  EXPECT_EQ(owner->GetComponent(2), third);
  EXPECT_EQ(RaisedMessage<EKovaObjectError>([&] { owner->GetComponent(3); }), "Owned object index out of bounds (3)");
  owner->Seen.clear();
  // The plain object sends no notification, so three owned objects give two entries.
  owner->DestroyComponents();
  EXPECT_EQ(owner->ComponentCount(), 0);
  // Newest first: the owner hears of the third before the first.
  ASSERT_EQ(owner->Seen.size(), 2u);
  EXPECT_EQ(owner->Seen[0], std::make_pair(third, opRemove));
  EXPECT_EQ(owner->Seen[1], std::make_pair(first, opRemove));
}

// Names itself in its constructor, as timers and services do.
class TNamedPart : public TKovaComponent {
public:
  TNamedPart(TKovaObject* owner, const std::string& name) : TKovaComponent(owner) {
    // Made before the name is set, so a refused name has to clean up an owned part too.
    New<TKovaComponent>(this);
    Name(name);
  }
};

TEST_F(Components, NameSetInTheConstructorIsCheckedAgainstSiblings) {
  Add("Clock");
  New<TNamedPart>(owner, "Other");
  owner->Seen.clear();
  EXPECT_EQ(RaisedMessage<EComponentError>([&] { New<TNamedPart>(owner, "CLOCK"); }),
            "A component named CLOCK already exists");
  // Nothing is left: not in the list, and the owner saw it come and go as a component.
  EXPECT_EQ(owner->ComponentCount(), 2);
  ASSERT_EQ(owner->Seen.size(), 2u);
  EXPECT_EQ(owner->Seen[0].second, opInsert);
  EXPECT_EQ(owner->Seen[1].second, opRemove);
  EXPECT_EQ(owner->Seen[1].first, owner->Seen[0].first);
}

TEST_F(Components, FailedConstructorStillTellsItsFreeNotificationList) {
  class TFailing : public TKovaComponent {
  public:
    TFailing(TKovaObject* owner, TKovaComponent* listener) : TKovaComponent(owner) {
      FreeNotification(listener);
      // The base class is complete by now, so its destructor runs, but that of TFailing does not.
      // The list must be served without it.
      throw Exception("failed");
    }
  };
  auto* listener = New<TWatcher>(root.get());
  EXPECT_THROW(New<TFailing>(owner, listener), Exception);
  ASSERT_EQ(listener->Seen.size(), 1u);
  EXPECT_EQ(listener->Seen[0].second, opRemove);
  EXPECT_EQ(owner->ComponentCount(), 0);
}

TEST_F(Components, InsertRefusesForeignAndCircularComponents) {
  // Makes InsertObject callable from the test.
  struct TOpen : TKovaComponent {
    using TKovaComponent::InsertObject;
    using TKovaComponent::TKovaComponent;
  };
  owner->Name("Owner");
  auto* other = New<TOpen>(root.get());
  TKovaComponent* child = Add("Child");
  EXPECT_EQ(RaisedMessage<EComponentError>([&] { other->InsertObject(child); }), "Component Child is already owned by Owner");
  auto* inner = New<TOpen>(other);
  // root owns other and other owns inner, so taking root in would close a ring.
  EXPECT_EQ(RaisedMessage<EComponentError>([&] { inner->InsertObject(root.get()); }), "Circular component ownership detected");
}

TEST(KovaRect, EmptinessTrailingAndUnion) {
  // The fields are Leading, Top, Width and Height. A width of 0 is enough to be empty, whatever
  // the height.
  const TKovaRect flat{0, 0, 0, 10};
  const TKovaRect r{10, 20, 30, 40};
  EXPECT_TRUE(flat.IsEmpty());
  EXPECT_FALSE(r.IsEmpty());
  EXPECT_DOUBLE_EQ(r.Trailing(), 40);
  EXPECT_DOUBLE_EQ(r.Bottom(), 60);
  // An empty rectangle adds nothing; if its origin counted, Leading would be 0.
  const TKovaRect fromEmpty = flat.Union(r);
  EXPECT_DOUBLE_EQ(fromEmpty.Leading, 10);
  EXPECT_DOUBLE_EQ(fromEmpty.Height, 40);
  // The second one spans 0 to 5 across and 50 to 70 down. Together they span 0 to 40 and 20 to 70,
  // which gives 40 by 50.
  const TKovaRect both = r.Union(TKovaRect{0, 50, 5, 20});
  EXPECT_DOUBLE_EQ(both.Leading, 0);
  EXPECT_DOUBLE_EQ(both.Top, 20);
  EXPECT_DOUBLE_EQ(both.Width, 40);
  EXPECT_DOUBLE_EQ(both.Height, 50);
}

}  // namespace
}  // namespace Kova
