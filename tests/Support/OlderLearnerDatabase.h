#pragma once
// A learner's answers that only the journal holds: the study loop's learner,
// made the current one of a users folder's list, answers a year ago, and the
// learner database is then put back from its copy made before the answers,
// so that the next start brings them all back. Needs a started runtime whose
// storage has an application-support folder (the journal names its device).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "Kova.Platform.Files.h"
#include "QuilloRuntime.h"
#include "StudyLoop.h"
#include "StudyStores.h"
#include "TempFolder.h"

namespace Kova::Testing {

inline void AnswerThenPutBackAnOlderDatabase(TKovaObject* AOwner, const std::string& ADecks,
                                             const std::string& ADeckId, const std::string& AUsers,
                                             int32_t AAnswers) {
  const std::string learner = TStudyLoop::DefaultUserId;
  const std::string database =
      AUsers + PlatformFiles::PathDelim + Quillo::TQuilloRuntime::LearnerStoreName + ".db";
  TTempFolder::WriteBytes(AUsers + PlatformFiles::PathDelim + Quillo::TQuilloRuntime::UserListName,
                          "{\"version\":1,\"currentUserId\":\"" + learner + "\",\"users\":[\"" + learner + "\"]}");
  const auto open = [&] { return New<TStudyStores>(AOwner, ADecks, ADeckId, AUsers); };
  open()->Free();
  const std::string older = TTempFolder::ReadBytes(database);
  TStudyStores* stores = open();
  {
    // Days a year ago, three sessions of a hundred answers each: every card is due again now.
    const int64_t start = std::chrono::duration_cast<std::chrono::milliseconds>(
                              (std::chrono::system_clock::now() - std::chrono::hours(24 * 365)).time_since_epoch())
                              .count();
    TStudyLoop loop(*stores, learner, start, 7);
    TStudyPlan plan;
    plan.Answers = AAnswers;
    plan.AnswersPerSession = 100;
    plan.SessionsPerDay = 3;
    // The database goes back to its older copy: one commit for all the
    // answers spares the test one for each. The journal takes each line as
    // the store writes it.
    stores->LearnerStore()->BeginTransaction();
    EXPECT_EQ(loop.Run(plan), AAnswers);
    stores->LearnerStore()->CommitTransaction();
  }
  stores->Free();
  ASSERT_FALSE(TTempFolder::Exists(database + "-wal"));
  TTempFolder::WriteBytes(database, older);
}

}  // namespace Kova::Testing
