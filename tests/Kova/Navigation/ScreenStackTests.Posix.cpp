// The screen stack: its top, and who frees the screens on it, also the
// stack a destination keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kova.Navigation.Destination.h"
#include "Kova.Navigation.ScreenStack.h"
#include "TestRoot.h"

namespace Kova {
namespace {

using namespace Testing;

// Writes its title into Freed when it is freed.
class TNamedScreen : public TKovaScreen {
public:
  using TKovaScreen::TKovaScreen;
  std::vector<std::string>* Freed = nullptr;

protected:
  void BeforeDestruction() override {
    // Recorded before the base class does its part, while the title can still be read.
    if (Freed) Freed->push_back(Title());
    TKovaScreen::BeforeDestruction();
  }
};

class ScreenStack : public testing::Test {
protected:
  // Owner of the screens that Screen makes, so one not freed by a stack lives until root goes.
  TOwnedPtr<TTestRoot> root{New<TTestRoot>()};
  std::vector<std::string> freed;

  TNamedScreen* Screen(const std::string& ATitle) {
    auto* screen = New<TNamedScreen>(root.get());
    screen->SetTitle(ATitle);
    screen->Freed = &freed;
    return screen;
  }
};

TEST_F(ScreenStack, TheTopIsTheLastPushedAndAnOwningStackFreesItsScreensTopFirst) {
  {
    TKovaScreenStack stack(true);
    EXPECT_EQ(stack.Count(), 0);
    EXPECT_EQ(stack.Current(), nullptr);
    TNamedScreen* top = nullptr;
    for (const char* title : {"a", "b", "c"}) stack.Push(top = Screen(title));
    EXPECT_EQ(stack.Count(), 3);
    EXPECT_EQ(stack.Current(), top);
    stack.Clear();
    EXPECT_EQ(freed, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(stack.Count(), 0);
    EXPECT_EQ(stack.Current(), nullptr);

    // Pushed and not cleared, so that leaving the block has a screen to free.
    stack.Push(Screen("d"));
  }
  // Freeing the stack clears it.
  EXPECT_EQ(freed, (std::vector<std::string>{"c", "b", "a", "d"}));
}

TEST_F(ScreenStack, ADestinationsStackLeavesItsScreensToTheirOwner) {
  TNamedScreen* screen = Screen("home");
  {
    TKovaDestination destination("home", "Home", "house", ScreenClassOf<TNamedScreen>());
    EXPECT_FALSE(destination.Stack().OwnsScreens());
    EXPECT_EQ(destination.Stack().Count(), 0);
    destination.Stack().Push(screen);
    destination.Stack().Clear();
    EXPECT_EQ(destination.Stack().Count(), 0);
    // Pushed again because Clear has emptied the stack: the destination must also leave a screen
    // alone when it is destroyed with one still on its stack.
    destination.Stack().Push(screen);
  }
  EXPECT_EQ(freed, std::vector<std::string>());
  // Root owns the screen, so home is freed here and once only, after two trips through the
  // destination's stack.
  root.reset();
  EXPECT_EQ(freed, std::vector<std::string>{"home"});
}

}  // namespace
}  // namespace Kova
