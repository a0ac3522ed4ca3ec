/*
 * Checks the table that ties screen ids to screen classes, and the parts of a screen's life that
 * depend on it or on the runtime. An id belongs to one class and a class to one id; RegisterScreen
 * refuses whatever would break that and raises a message naming the conflict. A new screen looks
 * its own class up to find its id. The later tests drive a screen's appear and disappear calls
 * directly and watch the hooks, the immersive wish and the base defaults.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kova.Navigation.Registry.h"
#include "Kova.Runtime.h"
#include "RaisedMessage.h"

namespace Kova {
namespace {

using Testing::RaisedMessage;

// Stands for a registered screen in these tests; it adds nothing to the base, as only its class
// identity matters.
class TPlayProbe : public TKovaScreen {
public:
  using TKovaScreen::TKovaScreen;
};
class THomeProbe : public TKovaScreen {
public:
  using TKovaScreen::TKovaScreen;
};
// Derives from a registered class without being registered itself.
class TPlaySubProbe : public TPlayProbe {
public:
  using TPlayProbe::TPlayProbe;
};

// Two classes that share a short name in different namespaces.
namespace A {
class TSameNameScreen : public TKovaScreen {
public:
  using TKovaScreen::TKovaScreen;
};
}  // namespace A
namespace B {
class TSameNameScreen : public TKovaScreen {
public:
  using TKovaScreen::TKovaScreen;
};
}  // namespace B

// Counts the hooks a screen receives, in order.
class THookProbe : public TKovaScreen {
public:
  using TKovaScreen::TKovaScreen;
  // The hooks only note that they were called and do not call the base versions.
  void BuildUI() override { Hooks.push_back("build"); }
  void OnScreenWillAppear() override { Hooks.push_back("will-appear"); }
  void OnScreenWillDisappear() override { Hooks.push_back("will-disappear"); }
  void OnImmersiveModeChanged(bool AEnabled) override { Hooks.push_back(AEnabled ? "immersive" : "not immersive"); }
  std::vector<std::string> Hooks;
};

// The registry is a single instance shared by the whole process, so it is emptied on both sides of
// each test; a leftover id would make a later registration fail.
class Registry : public testing::Test {
protected:
  void SetUp() override { CleanupRegistry(); }
  void TearDown() override { CleanupRegistry(); }
  // Owns the screens the tests make and frees them with itself. It is created but not started,
  // which the immersive test below relies on.
  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
};

// The first case repeats an existing pair and is accepted silently. The others each break one
// rule: an id taken by another class, a class that already has an id, an empty id and an empty
// class.
TEST_F(Registry, RegistersEachIdAndClassOnceWithItsMessages) {
  RegisterScreen("quillo.play", ScreenClassOf<TPlayProbe>());
  struct Case {
    std::string Id;
    TKovaScreenClass Class;
    std::string Message;
  };
  const Case cases[] = {
      {"quillo.play", ScreenClassOf<TPlayProbe>(), "(nothing raised)"},
      {"quillo.play", ScreenClassOf<THomeProbe>(),
       "Screen ID \"quillo.play\" is already registered to a different class"},
      {"quillo.home", ScreenClassOf<TPlayProbe>(),
       "Screen class TPlayProbe is already registered with ID \"quillo.play\""},
      {"", ScreenClassOf<THomeProbe>(), "Screen ID cannot be empty"},
      {"quillo.home", TKovaScreenClass{}, "Screen class cannot be nil"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Id + " " + c.Class.Name);
    EXPECT_EQ(RaisedMessage([&] { RegisterScreen(c.Id, c.Class); }), c.Message);
  }
  // Every refusal left the registry as it was.
  EXPECT_EQ(TKovaScreenRegistry::Instance().GetIdForClass(ScreenClassOf<TPlayProbe>()), "quillo.play");
  // A class that is not registered yields an empty id here, not an error.
  EXPECT_EQ(TKovaScreenRegistry::Instance().GetIdForClass(ScreenClassOf<THomeProbe>()), "");
}

TEST_F(Registry, IdsCountTheirCase) {
  RegisterScreen("quillo.play", ScreenClassOf<TPlayProbe>());
  RegisterScreen("Quillo.Play", ScreenClassOf<THomeProbe>());
  EXPECT_EQ(TKovaScreenRegistry::Instance().GetIdForClass(ScreenClassOf<THomeProbe>()), "Quillo.Play");
  // The registry can be used again right after a cleanup; Instance then answers from an empty
  // table.
  TKovaScreenRegistry::Cleanup();
  EXPECT_EQ(TKovaScreenRegistry::Instance().GetIdForClass(ScreenClassOf<TPlayProbe>()), "");
}

// The lookup does not climb to base classes: the subclass of a registered screen does not inherit
// "quillo.play". A screen whose class has no id takes its class name instead.
TEST_F(Registry, AScreenTakesTheIdOfItsExactClass) {
  RegisterScreen("quillo.play", ScreenClassOf<TPlayProbe>());
  EXPECT_EQ(ScreenClassOf<TPlayProbe>().Create(root.get())->ScreenId(), "quillo.play");
  EXPECT_EQ(New<TPlaySubProbe>(root.get())->ScreenId(), "TPlaySubProbe");
  EXPECT_EQ(New<THomeProbe>(root.get())->ScreenId(), "THomeProbe");
}

// Classes are told apart by their type and not by their name, so both can be registered and each
// screen finds its own id.
TEST_F(Registry, ClassesWithTheSameShortNameAreTwoClasses) {
  RegisterScreen("a.same", ScreenClassOf<A::TSameNameScreen>());
  EXPECT_EQ(RaisedMessage([] { RegisterScreen("b.same", ScreenClassOf<B::TSameNameScreen>()); }),
            "(nothing raised)");
  EXPECT_EQ(New<A::TSameNameScreen>(root.get())->ScreenId(), "a.same");
  EXPECT_EQ(New<B::TSameNameScreen>(root.get())->ScreenId(), "b.same");
  EXPECT_EQ(TKovaScreenRegistry::Instance().GetIdForClass(ScreenClassOf<B::TSameNameScreen>()), "b.same");
  // The texts still name the class by its short name.
  struct Case {
    std::string Id;
    TKovaScreenClass Class;
    std::string Message;
  };
  // The first row breaks two rules at once, as the id belongs to A's class and B's class already
  // has "b.same". The message expected is the one about the id, so that check comes first.
  const Case duplicates[] = {
      {"a.same", ScreenClassOf<B::TSameNameScreen>(),
       "Screen ID \"a.same\" is already registered to a different class"},
      {"a.other", ScreenClassOf<A::TSameNameScreen>(),
       "Screen class TSameNameScreen is already registered with ID \"a.same\""},
      {"b.other", ScreenClassOf<B::TSameNameScreen>(),
       "Screen class TSameNameScreen is already registered with ID \"b.same\""},
  };
  for (const Case& c : duplicates) {
    SCOPED_TRACE(c.Id);
    EXPECT_EQ(RaisedMessage([&] { RegisterScreen(c.Id, c.Class); }), c.Message);
  }
}

// The second appearance repeats the will-appear hook but not the build. Disappearing clears the
// screen's wish without a "not immersive" hook, and the runtime keeps the mode it was last told.
TEST_F(Registry, WillAppearBuildsOnceAndDisappearingDropsTheImmersiveWishSilently) {
  const TOwnedPtr<TKovaRuntime> runtime(TKovaRuntime::Start<TKovaRuntime>());
  auto* screen = New<THookProbe>(runtime.get());
  screen->DoScreenWillAppear();
  screen->DoScreenWillAppear();
  screen->SetImmersiveMode(true, false);
  screen->SetImmersiveMode(true, true);  // the same wish again: nobody is told
  EXPECT_TRUE(screen->IsImmersiveMode());
  screen->DoScreenWillDisappear();
  EXPECT_FALSE(screen->IsImmersiveMode());
  EXPECT_EQ(screen->Hooks, (std::vector<std::string>{"build", "will-appear", "will-appear", "immersive",
                                                     "will-disappear"}));
  // The runtime heard the wish once; dropping it on the way out tells nobody.
  EXPECT_TRUE(runtime->ImmersiveMode());
}

// The screen's owner is a runtime, but an unstarted one does not count: the wish is refused with
// an exception.
TEST_F(Registry, AnImmersiveWishNeedsAStartedRuntime) {
  auto* screen = New<THookProbe>(root.get());
  EXPECT_EQ(RaisedMessage([&] { screen->SetImmersiveMode(true, false); }),
            "Runtime not started. Call TXxxRuntime.Start first.");
}

// A plain screen with no stage around it has no theater, and returns null for it.
TEST_F(Registry, TheBaseScreenAnswersItsDefaults) {
  auto* screen = New<TKovaScreen>(root.get());
  EXPECT_EQ(screen->GetValidationFailedMessage(), "The requested content is no longer available.");
  EXPECT_EQ(screen->GetStateVersion(), 1);
  EXPECT_EQ(screen->GetRestorationPolicy(), srpShowHome);
  EXPECT_FALSE(screen->GetRestorationFallback());
  EXPECT_EQ(screen->Theater(), nullptr);
}

}  // namespace
}  // namespace Kova
