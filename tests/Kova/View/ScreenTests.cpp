#include <gtest/gtest.h>

#include <functional>

#include "Kova.Runtime.h"
#include "Kova.View.Screen.h"
#include "Kova.View.View.h"
#include "RaisedMessage.h"

namespace Kova {
namespace {

// A screen whose BuildUI runs what the test gives it and counts the calls.
class TBuildProbe : public TKovaScreen {
public:
  using TKovaScreen::TKovaScreen;
  void BuildUI() override {
    ++Builds;
    if (Build) Build(this);
  }
  void DoAlignChildren() override {
    ++Alignments;
    TKovaScreen::DoAlignChildren();
  }
  int Builds = 0;
  int Alignments = 0;
  std::function<void(TBuildProbe*)> Build;
};

class Screens : public testing::Test {
protected:
  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
  TBuildProbe* screen = New<TBuildProbe>(root.get());
};

TEST_F(Screens, BuildUIRunsOnceWithItsAlignmentsMergedIntoOne) {
  // The screen's own bracket: the children it gains while building align once.
  screen->SetBounds(0, 0, 200, 100);
  screen->Build = [&](TBuildProbe* self) {
    for (int i = 0; i < 3; ++i) {
      auto* child = New<TKovaView>(root.get());
      child->Align(alTop);
      child->Height(10);
      child->SetParent(self);
    }
    EXPECT_EQ(self->AlignLevel(), 1);
    EXPECT_EQ(self->GetChild(2)->Top(), 0);  // not aligned yet
  };
  EXPECT_FALSE(screen->IsBuilt());
  screen->Alignments = 0;
  screen->EnsureBuilt();
  EXPECT_EQ(screen->Alignments, 1);
  EXPECT_TRUE(screen->IsBuilt());
  EXPECT_EQ(screen->AlignLevel(), 0);
  EXPECT_EQ(screen->GetChild(2)->Top(), 20);  // aligned when the bracket closed
  screen->EnsureBuilt();
  EXPECT_EQ(screen->Builds, 1);
  EXPECT_EQ(screen->GetChildCount(), 3);
}

TEST_F(Screens, AFailedBuildLeavesTheScreenUnbuiltAndAlignable) {
  screen->Build = [](TBuildProbe*) { throw Exception("no deck"); };
  EXPECT_EQ(Testing::RaisedMessage([&] { screen->EnsureBuilt(); }), "no deck");
  EXPECT_FALSE(screen->IsBuilt());
  EXPECT_EQ(screen->AlignLevel(), 0);
  screen->Build = nullptr;
  screen->EnsureBuilt();
  EXPECT_EQ(screen->Builds, 2);
  EXPECT_TRUE(screen->IsBuilt());
}

TEST_F(Screens, TheNeutralScreenHasNoWindowAndHostsNone) {
  auto* view = New<TKovaView>(root.get());
  screen->SetParent(view);
  screen->CreateWnd();
  EXPECT_EQ(screen->GetNativeHandle(), 0u);
  EXPECT_FALSE(screen->IsHandleAllocated());
  EXPECT_EQ(screen->GetNativeParentControl(), nullptr);
  // A layout inside it finds no native parent either.
  auto* layout = New<TKovaLayout>(root.get());
  layout->SetParent(screen);
  EXPECT_EQ(layout->GetNativeParentControl(), nullptr);
}

}  // namespace
}  // namespace Kova
