/*
 * Frees 300 named components on one thread while the main thread keeps renaming another under the
 * same owner, so a list read in the middle of a change shows up as an exception or a crash.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Kova.Core.Component.h"
#include "Kova.Platform.Strings.h"
#include "TestRoot.h"

namespace Kova::Testing {
namespace {

TEST(OwnershipUnderThreads, NameSearchSeesAConsistentListWhileSiblingsAreFreed) {
  TOwnedPtr<TTestRoot> root(New<TTestRoot>());
  auto* owner = New<TKovaComponent>(root.get());
  std::vector<TKovaComponent*> siblings;
  for (int i = 0; i < 300; ++i) {
    siblings.push_back(New<TKovaComponent>(owner));
    siblings.back()->Name(Format("s%d", i));
  }
  auto* renamed = New<TKovaComponent>(owner);

  std::atomic<bool> done{false};
  std::thread freer([&] {
    // Oldest first, so every free shifts the rest of the list.
    for (TKovaComponent* sibling : siblings) sibling->Free();
    done = true;
  });
  int renames = 0;
  std::string failure;
  while (!done) {
    try {
      renamed->Name(Format("r%d", renames++));
    } catch (const std::exception& e) {
      // Kept for later instead of failing here, because leaving the test before the join would
      // destroy a running thread and end the program.
      failure = e.what();
      break;
    }
  }
  freer.join();
  EXPECT_EQ(failure, "");
  // The renamed component is the one child left, so no free was lost.
  EXPECT_EQ(owner->ComponentCount(), 1);
}

}  // namespace
}  // namespace Kova::Testing
