#pragma once
// TCheckpointPolicy: when a connection's checkpoint thread copies the log into
// the database, and how; numbers in, decisions out, no engine calls. A commit
// that leaves FirstCopyPages or more in the log asks for a copy, and again
// after every further RecopyPages while commits outpace the thread; a shorter
// log started anew. Pages a copy left behind are copied once commits pause for
// CatchUpPause. A log of WholeCopyPages or more is copied whole.
#include <chrono>

namespace Kova {

class TCheckpointPolicy {
public:
  // The engine's own default.
  static constexpr int FirstCopyPages = 1000;
  static constexpr int RecopyPages = FirstCopyPages / 4;
  // A learner pauses for longer between any two answers; a burst of commits
  // is left alone.
  static constexpr std::chrono::milliseconds CatchUpPause{100};
  // Commits that never pause would otherwise keep ahead of every copy and the
  // log would grow for as long as they go on, each commit then making the file
  // longer, which costs its sync to disk about twice as much as a write over
  // the log's earlier pages.
  static constexpr int WholeCopyPages = 4 * FirstCopyPages;

  // What a commit leaving ALogPages in the log does, given whether a copy is
  // asked for already and the pages at which the thread copies again.
  struct TAfterCommit {
    // The log started anew: no pages are owed to a catch-up.
    bool LogRestarted = false;
    // Ask the thread for a copy now.
    bool AskForCopy = false;
    int NextCopyPages = 0;
  };
  static TAfterCommit AfterCommit(int ALogPages, bool ACopyAsked, int ANextCopyPages);
  // When pages left behind by a copy are due, the last commit being at ALastCommit.
  static std::chrono::steady_clock::time_point CatchUpDue(std::chrono::steady_clock::time_point ALastCommit);
  // A copy of a log of ALogPages waits for commits to copy it whole.
  static bool CopyWhole(int ALogPages);
  // A copy that copied ACopiedPages of a log now ALogPages long left some behind.
  static bool LeftPagesBehind(int ALogPages, int ACopiedPages);
};

}  // namespace Kova
