// The checkpoint decision on its own: when a commit asks for a copy, when
// the log started anew, when a copy is whole, and when pages are owed.
#include <gtest/gtest.h>

#include <chrono>

#include "Kova.Storage.Data.CheckpointPolicy.h"

namespace Kova {
namespace {

using TPolicy = TCheckpointPolicy;

TEST(CheckpointPolicy, ACommitAsksForACopyOnceTheLogReachesTheNextCopy) {
  const struct {
    int LogPages;
    bool CopyAsked;
    int NextCopyPages;
    bool LogRestarted, AskForCopy;
    int NextAfter;
  } cases[] = {
      // A short log started anew, even while a copy is asked for.
      {0, false, 1000, true, false, 1000},
      {999, false, 1500, true, false, 1000},
      {999, true, 1250, true, false, 1000},
      // The first copy, then every further quarter while commits outpace it.
      {1000, false, 1000, false, true, 1250},
      {1100, false, 1250, false, false, 1250},
      {1250, false, 1250, false, true, 1500},
      {1400, false, 1250, false, true, 1650},
      // A copy asked for already is not asked for again.
      {1400, true, 1250, false, false, 1250},
      {5000, true, 1250, false, false, 1250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.LogPages << " pages, asked " << c.CopyAsked << ", next " << c.NextCopyPages);
    const TPolicy::TAfterCommit after = TPolicy::AfterCommit(c.LogPages, c.CopyAsked, c.NextCopyPages);
    EXPECT_EQ(after.LogRestarted, c.LogRestarted);
    EXPECT_EQ(after.AskForCopy, c.AskForCopy);
    EXPECT_EQ(after.NextCopyPages, c.NextAfter);
  }
}

TEST(CheckpointPolicy, OnlyALongLogIsCopiedWholeAndOnlyAShortCopyOwesPages) {
  const struct {
    int LogPages;
    bool Whole;
  } logs[] = {{0, false}, {1000, false}, {3999, false}, {4000, true}, {12000, true}};
  for (const auto& l : logs) EXPECT_EQ(TPolicy::CopyWhole(l.LogPages), l.Whole) << l.LogPages;

  const struct {
    int LogPages, Copied;
    bool Behind;
  } copies[] = {{1000, 1000, false}, {1000, 1200, false}, {1300, 1000, true}, {1, 0, true}};
  for (const auto& c : copies) EXPECT_EQ(TPolicy::LeftPagesBehind(c.LogPages, c.Copied), c.Behind) << c.LogPages;
}

TEST(CheckpointPolicy, PagesLeftBehindAreDueATenthOfASecondAfterTheLastCommit) {
  const auto commit = std::chrono::steady_clock::time_point(std::chrono::seconds(42));
  EXPECT_EQ(TPolicy::CatchUpDue(commit), commit + std::chrono::milliseconds(100));
}

}  // namespace
}  // namespace Kova
