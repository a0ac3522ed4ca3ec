/*
 * Turns log page counts and commit times into checkpoint decisions without keeping state: the
 * caller passes the pending request and the next threshold in with each commit.
 */
#include "Kova.Storage.Data.CheckpointPolicy.h"

#include "zorit.tracking.h"

namespace Kova {

TCheckpointPolicy::TAfterCommit TCheckpointPolicy::AfterCommit(int ALogPages, bool ACopyAsked, int ANextCopyPages) {
  KOVA_TRACK();
  TAfterCommit after;
  after.NextCopyPages = ANextCopyPages;
  if (ALogPages < FirstCopyPages) {
    // What the thread copied is done with.
    after.LogRestarted = true;
    after.NextCopyPages = FirstCopyPages;
  } else if (!ACopyAsked && ALogPages >= ANextCopyPages) {
    after.AskForCopy = true;
    // At 1000 pages a copy is asked for and the threshold becomes 1250; a commit at 1300 with no
    // request pending asks again and sets 1550.
    after.NextCopyPages = ALogPages + RecopyPages;
  }
  return after;
}

std::chrono::steady_clock::time_point TCheckpointPolicy::CatchUpDue(
    std::chrono::steady_clock::time_point ALastCommit) {
  KOVA_TRACK();
  return ALastCommit + CatchUpPause;
}

bool TCheckpointPolicy::CopyWhole(int ALogPages) {
  KOVA_TRACK();
  return ALogPages >= WholeCopyPages;
}

bool TCheckpointPolicy::LeftPagesBehind(int ALogPages, int ACopiedPages) {
  KOVA_TRACK();
  return ALogPages > ACopiedPages;
}

}  // namespace Kova
