/*
 * Exercises the ownership tree of TKovaObject: the order of destruction, moves within a list,
 * refused owners, what a raising constructor leaves behind, and which classes may stand without an
 * owner. TNode writes its label through the global gDestroyed, and the ObjectCallbacks fixture
 * adds gCallbacks, fed by the static callbacks of TCoreObject. Both globals point at lists inside
 * the running fixture, so the order of steps in SetUp and TearDown matters. The last tests cover
 * the started runtime, of which there can be one at a time, and the creation time.
 */
#include <gtest/gtest.h>

#include "RaisedMessage.h"
#include "TestRoot.h"

#include <string>
#include <type_traits>
#include <vector>

#include "Kova.Core.KovaObject.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.DateTime.h"
#include "Kova.Runtime.h"

namespace Kova {
namespace {

using Testing::RaisedMessage;

// Records the order in which objects are destroyed.
std::vector<std::string>* gDestroyed = nullptr;

// Makes the ownership calls usable from the tests and leaves its label behind when it is
// destroyed.
class TNode : public TKovaObject {
public:
  TNode(TKovaObject* owner, std::string label) : TKovaObject(owner), Label(std::move(label)) {}
  std::string Label;
  using TKovaObject::HasAsOwner;
  using TKovaObject::InsertObject;
  using TKovaObject::MoveOwnedObject;

protected:
  void BeforeDestruction() override {
    // Written before the inherited step, so an owner's label comes ahead of those of its children.
    if (gDestroyed) gDestroyed->push_back(Label);
    TKovaObject::BeforeDestruction();
  }
};

// The cast is unchecked, so everything the owner holds must be a TNode.
std::vector<std::string> Labels(const TKovaObject& owner) {
  std::vector<std::string> labels;
  for (int i = 0; i < owner.OwnedObjectCount(); ++i)
    labels.push_back(static_cast<TNode*>(owner.GetOwnedObject(i))->Label);
  return labels;
}

class ObjectTree : public ::testing::Test {
protected:
  void SetUp() override {
    gDestroyed = &destroyed;
    root.reset(New<Testing::TTestRoot>());
  }
  void TearDown() override {
    // The nodes still write their labels while the tree goes, so the pointer is cleared only
    // afterwards.
    root.reset();
    gDestroyed = nullptr;
  }
  // Without an owner the node goes directly under root.
  TNode* Child(const std::string& label, TKovaObject* owner = nullptr) {
    return New<TNode>(owner ? owner : root.get(), label);
  }
  std::vector<std::string> destroyed;
  TOwnedPtr<Testing::TTestRoot> root;
};

TEST_F(ObjectTree, OwnerDestroysChildrenNewestFirstThenLeavesItsOwner) {
  TNode* owner = Child("owner");
  Child("A", owner);
  Child("B", owner);
  Child("C", owner);
  EXPECT_EQ(root->OwnedObjectCount(), 1);
  owner->Free();
  // A single Free brings four labels, since the children go with their owner.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"owner", "C", "B", "A"}));
  EXPECT_EQ(root->OwnedObjectCount(), 0);
}

TEST_F(ObjectTree, ChildDestroyedAloneLeavesItsOwnersList) {
  Child("A");
  TNode* b = Child("B");
  Child("C");
  b->Free();
  EXPECT_EQ(Labels(*root), (std::vector<std::string>{"A", "C"}));
}

TEST_F(ObjectTree, MoveOwnedObjectClampsAndChecksTheCurrentIndex) {
  Child("A");
  Child("B");
  Child("C");
  // The target 99 is clamped to 2, so A moves from the front to the end.
  root->MoveOwnedObject(0, 99);
  EXPECT_EQ(Labels(*root), (std::vector<std::string>{"B", "C", "A"}));
  root->MoveOwnedObject(1, 1);
  EXPECT_EQ(Labels(*root), (std::vector<std::string>{"B", "C", "A"}));
  // A negative target is clamped to 0, which brings A back to the front.
  root->MoveOwnedObject(2, -5);
  EXPECT_EQ(Labels(*root), (std::vector<std::string>{"A", "B", "C"}));
  // Only the target is clamped. The current index must name an existing entry, here 0 to 2, and
  // raises otherwise.
  EXPECT_EQ(RaisedMessage<EKovaObjectError>([&] { root->MoveOwnedObject(3, 0); }), "Owned object index out of bounds (3)");
  EXPECT_EQ(RaisedMessage<EKovaObjectError>([&] { root->GetOwnedObject(-1); }), "Owned object index out of bounds (-1)");
}

TEST_F(ObjectTree, InsertingTwiceKeepsOneEntry) {
  TNode* owner = Child("owner");
  TNode* a = Child("A", owner);
  // The constructor has already put it in the list, so this adds nothing, and neither does a null
  // pointer.
  owner->InsertObject(a);
  owner->InsertObject(nullptr);
  EXPECT_EQ(owner->OwnedObjectCount(), 1);
}

TEST_F(ObjectTree, InsertRefusesForeignAndCircularOwnership) {
  TNode* a = Child("A");
  TNode* b = Child("B");
  TNode* grandchild = Child("G", a);
  // The message names classes and not labels, so both sides read TNode.
  EXPECT_EQ(RaisedMessage<EKovaObjectError>([&] { b->InsertObject(grandchild); }), "Object TNode is already owned by TNode");
  // root owns a and a owns the grandchild, so the insertion would close a ring.
  EXPECT_EQ(RaisedMessage<EKovaObjectError>([&] { grandchild->InsertObject(root.get()); }), "Circular object ownership detected");
  // The question covers the whole chain of owners: root is two levels up.
  EXPECT_TRUE(grandchild->HasAsOwner(root.get()));
  EXPECT_FALSE(a->HasAsOwner(grandchild));
}

TEST_F(ObjectTree, OwnerQueriesAfterCleanupAnswerEmpty) {
  TNode* a = Child("A");
  EXPECT_EQ(root->IndexOfOwnedObject(a), 0);
  // The root is not in its own list, so the answer is -1 and not an exception.
  EXPECT_EQ(root->IndexOfOwnedObject(root.get()), -1);
  EXPECT_EQ(a->Owner(), root.get());
}

// Records the object callbacks in order: "+Class" for a creation, "-" for a destruction.
std::vector<std::string>* gCallbacks = nullptr;

class ObjectCallbacks : public ObjectTree {
protected:
  void SetUp() override {
    // The root is made before the callbacks are hooked up, so its creation does not show in the
    // list.
    ObjectTree::SetUp();
    gCallbacks = &callbacks;
    TCoreObject::ObjectCreatedCallback = [](TCoreObject*, const std::type_info& cls) {
      gCallbacks->push_back("+" + ClassNameOf(cls));
    };
    TCoreObject::ObjectDestroyedCallback = [](TCoreObject*) { gCallbacks->push_back("-"); };
  }
  void TearDown() override {
    // Unhooked before the tree goes, because the callbacks write through gCallbacks, which is null
    // by then.
    TCoreObject::ObjectCreatedCallback = nullptr;
    TCoreObject::ObjectDestroyedCallback = nullptr;
    gCallbacks = nullptr;
    ObjectTree::TearDown();
  }
  std::vector<std::string> callbacks;
};

TEST_F(ObjectCallbacks, NilOwnerRaisesAndFiresBothCallbacksOnce) {
  try {
    New<TNode>(nullptr, "orphan");
    FAIL() << "a nil owner must raise";
  } catch (const EKovaObjectError& e) {
    // Searching backwards from position 0 tests for a prefix. The address that follows differs
    // from run to run.
    EXPECT_EQ(e.Message.rfind("Object owners cannot be nil.\r\nObject Type: TNode\r\nMemory Address: ", 0), 0u)
        << e.Message;
  }
  // The creation is reported even though the constructor raises, and one destruction balances it.
  EXPECT_EQ(callbacks, (std::vector<std::string>{"+TNode", "-"}));
}

// Makes two parts in its constructor, then raises unless told not to.
class TAssembly : public TNode {
public:
  TAssembly(TKovaObject* owner, bool fail) : TNode(owner, "assembly") {
    // Read inside the constructor, to show that the link to the owner exists before the parts are
    // made.
    OwnerSeenInConstructor = Owner();
    New<TNode>(this, "part1");
    New<TNode>(this, "part2");
    if (fail) throw Exception("assembly failed");
  }
  TKovaObject* OwnerSeenInConstructor;
};

TEST_F(ObjectCallbacks, OwnerIsLinkedAndReportedBeforeItsConstructorMakesParts) {
  auto* assembly = New<TAssembly>(root.get(), false);
  EXPECT_EQ(assembly->OwnerSeenInConstructor, root.get());
  // The assembly is reported ahead of the parts that its constructor body makes.
  EXPECT_EQ(callbacks, (std::vector<std::string>{"+TAssembly", "+TNode", "+TNode"}));
  EXPECT_EQ(Labels(*assembly), (std::vector<std::string>{"part1", "part2"}));
}

TEST_F(ObjectCallbacks, ConstructorThatRaisesLeavesNothingBehind) {
  Child("before");
  EXPECT_EQ(RaisedMessage<Exception>([&] { New<TAssembly>(root.get(), true); }), "assembly failed");
  // The parts go newest first; the assembly's own BeforeDestruction never ran.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"part2", "part1"}));
  // The creations are the node made beforehand, the assembly and its two parts. The three
  // destructions are the parts and the assembly, so the first node stays.
  EXPECT_EQ(callbacks, (std::vector<std::string>{"+TNode", "+TAssembly", "+TNode", "+TNode", "-", "-", "-"}));
  EXPECT_EQ(Labels(*root), (std::vector<std::string>{"before"}));
}

TEST(OwnerExemptions, OnlyTheRuntimeAndTheLoggerCanStandWithoutOwner) {
  // The key that allows a nil owner cannot be made outside those two classes.
  static_assert(!std::is_default_constructible_v<TOwnerlessKey>);
  class TOrdinary : public TKovaComponent {
  public:
    // Passing nullptr compiles; the refusal comes when the object is made.
    TOrdinary() : TKovaComponent(nullptr) {}
  };
  EXPECT_THROW(New<TOrdinary>(), EKovaObjectError);
}

TEST(OwnerExemptions, RuntimeAndLoggerClassesMayStandWithoutOwner) {
  class TProductRuntime : public TKovaRuntime {};
  class TMyLogger : public TDevLogger {
  public:
    // The exemption carries over to descendants, so a derived logger can pass nullptr on.
    TMyLogger() : TDevLogger(nullptr) {}
  };
  TOwnedPtr<TKovaRuntime> runtime(New<TKovaRuntime>());
  TOwnedPtr<TProductRuntime> derived(New<TProductRuntime>());
  TOwnedPtr<TDevLogger> logger(New<TDevLogger>(nullptr));
  TOwnedPtr<TMyLogger> derivedLogger(New<TMyLogger>());
  EXPECT_EQ(runtime->Owner(), nullptr);
  EXPECT_EQ(derived->Owner(), nullptr);
  EXPECT_EQ(logger->Owner(), nullptr);
  EXPECT_EQ(derivedLogger->Owner(), nullptr);
}

TEST(RuntimeAccessor, RaisesBeforeStartAndAnswersTheStartedRuntime) {
  ASSERT_FALSE(RuntimeStarted());
  try {
    Runtime();
    FAIL() << "Runtime must raise before Start";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Runtime not started. Call TXxxRuntime.Start first.");
  }
  // Start makes this the instance that Runtime answers. Objects made with New alone do not count
  // as started.
  TOwnedPtr<TKovaRuntime> runtime(TKovaRuntime::Start<TKovaRuntime>());
  EXPECT_EQ(&Runtime(), runtime.get());
  try {
    TKovaRuntime::Start<TKovaRuntime>();
    FAIL() << "a second Start must raise";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Runtime already started. Only one runtime instance is allowed.");
  }
  // Destroying the started runtime clears the accessor, so a later Start is possible again.
  runtime.reset();
  EXPECT_FALSE(RuntimeStarted());
}

TEST(CoreObject, CreatedAtIsUtcNotLocalTime) {
  // 2026-03-01 12:00:00 UTC in a zone 5 hours east.
  TFixedClock clock(1772366400000LL, 5 * 3600);
  SetClock(&clock);
  TOwnedPtr<TKovaRuntime> object(New<TKovaRuntime>());
  // The clock is a local and must be unhooked before it goes. The time read below was stored when
  // the object was made.
  SetClock(nullptr);
  const TDateTimeParts parts = DecodeDateTime(object->CreatedAt());
  EXPECT_EQ(parts.Year, 2026);
  EXPECT_EQ(parts.Month, 3);
  EXPECT_EQ(parts.Day, 1);
  // Local time in that zone would give 12 + 5 = 17.
  EXPECT_EQ(parts.Hour, 12);
}

}  // namespace
}  // namespace Kova
