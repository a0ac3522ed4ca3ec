// The wrong-answer policy on its own: which cards a pool admits, how they are
// ranked and cut, and how much of the pool's head a read must take.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Storage.DistractorPolicy.h"

namespace Kova {
namespace {

struct TPolicyCase {
  const char* Name;
  bool PreferConfusable;
  bool PreferConfusedWith;
  int32_t MaxResults;
  std::string Ranked;  // "id:count,..."
};

std::string Describe(const TSRSDistractorCandidates& ACandidates) {
  std::vector<std::string> parts;
  for (const TSRSDistractorCandidate& c : ACandidates) {
    EXPECT_TRUE(c.AnswerText.empty()) << c.CardId;
    parts.push_back(c.CardId + ":" + std::to_string(c.ConfusionCount));
  }
  return JoinText(parts, ",");
}

TEST(SRSDistractorPolicy, RanksConfusableThenConfusedThenIdInAnyCase) {
  // In capitals "AB" < "A_" < "C2" < "D3": byte order would put "C2" first and "a_" before "ab".
  // "x" and "X" are one id in any case: their bytes order them. "d3" was read twice.
  std::vector<std::string> pool{"x", "d3", "C2", "X", "a_", "ab", "d3", "f5"};
  TSRSDistractorPolicy::OrderPool(pool);
  const TPolicyCase cases[] = {
      {"id order only", false, false, 0, "ab:0,a_:0,C2:0,d3:3,f5:0,X:0,x:1"},
      {"confusable first", true, false, 0, "f5:0,X:0,x:1,ab:0,a_:0,C2:0,d3:3"},
      {"confused first", false, true, 0, "d3:3,x:1,ab:0,a_:0,C2:0,f5:0,X:0"},
      {"confusable, then confused", true, true, 0, "x:1,f5:0,X:0,d3:3,ab:0,a_:0,C2:0"},
      {"cut after ranking", true, true, 3, "x:1,f5:0,X:0"},
      {"a cut past the pool keeps all", false, false, 50, "ab:0,a_:0,C2:0,d3:3,f5:0,X:0,x:1"},
  };
  for (const TPolicyCase& c : cases) {
    TSRSDistractorFilter filter;
    filter.TargetCardId = "t0";
    filter.PreferConfusable = c.PreferConfusable;
    filter.PreferConfusedWith = c.PreferConfusedWith;
    filter.MaxResults = c.MaxResults;
    // The target lists "F5" and "x" in other cases; "X" too, being "x" in any case.
    const TSRSDistractorPolicy policy(filter, {}, {"F5", "x"}, {{"d3", 3}, {"x", 1}, {"ab", 0}});
    EXPECT_EQ(Describe(policy.Rank(pool)), c.Ranked) << c.Name;
  }
}

TEST(SRSDistractorPolicy, AdmitsNeitherTheTargetNorExcludedCards) {
  TSRSDistractorFilter filter;
  filter.TargetCardId = "t0";
  filter.ExcludeCardIds = {"e1"};
  const TSRSDistractorPolicy policy(filter, {"d1"}, {}, {});
  // What lies before the start is kept untested.
  std::vector<std::string> pool = {"e1", "a1", "", "t0", "e1", "d1", "T0", "D1"};
  policy.KeepAdmitted(pool, 1);
  EXPECT_EQ(pool, (std::vector<std::string>{"e1", "a1", "T0", "D1"}));
  policy.KeepAdmitted(pool);
  EXPECT_EQ(pool, (std::vector<std::string>{"a1", "T0", "D1"}));
}

TEST(SRSDistractorPolicy, PrefersInCapitalsOnlyWhatTheFilterAsksFor) {
  const struct {
    bool PreferConfusable;
    bool PreferConfusedWith;
    std::set<std::string> Preferred;
  } cases[] = {
      {false, false, {}},
      {true, false, {"F5", "G6"}},
      // A count of 0 is no confusion.
      {false, true, {"C2"}},
      {true, true, {"C2", "F5", "G6"}},
  };
  for (const auto& c : cases) {
    TSRSDistractorFilter filter;
    filter.PreferConfusable = c.PreferConfusable;
    filter.PreferConfusedWith = c.PreferConfusedWith;
    const TSRSDistractorPolicy policy(filter, {}, {"f5", "G6"}, {{"c2", 2}, {"b1", 0}});
    EXPECT_EQ(policy.Preferred(), c.Preferred) << c.PreferConfusable << c.PreferConfusedWith;
  }
}

TEST(SRSDistractorPolicy, ReadsAHeadLongEnoughForTheCutAndKnowsWhenItWasNot) {
  // The target, one filter exclusion, one deck exclusion and one preferred card: 4 rows past the cut.
  TSRSDistractorFilter filter;
  filter.TargetCardId = "t0";
  filter.ExcludeCardIds = {"e1"};
  filter.PreferConfusedWith = true;
  filter.MaxResults = 2;
  const TSRSDistractorPolicy policy(filter, {"d1"}, {}, {{"c1", 1}});
  EXPECT_EQ(policy.HeadRows(false), 6);
  EXPECT_EQ(policy.HeadRows(true), 0) << "a pool narrowed after the read is read whole";
  const struct {
    int32_t HeadRows;
    size_t RowsRead;
    size_t PoolSize;
    TSRSDistractorPolicy::TNextRead Next;
  } cases[] = {
      {0, 40, 3, TSRSDistractorPolicy::dnrNone},          // read whole already
      {6, 5, 1, TSRSDistractorPolicy::dnrNone},           // the head held the whole pool
      {6, 6, 2, TSRSDistractorPolicy::dnrWholePool},      // full head, fewer than cut and preferred
      {6, 6, 3, TSRSDistractorPolicy::dnrPreferred},      // enough, but a preferred card may lie past it
  };
  for (const auto& c : cases)
    EXPECT_EQ(policy.AfterHead(c.HeadRows, c.RowsRead, c.PoolSize), c.Next) << c.HeadRows << "/" << c.RowsRead;

  TSRSDistractorFilter plain;
  plain.MaxResults = 2;
  const TSRSDistractorPolicy nothingPreferred(plain, {}, {}, {});
  EXPECT_EQ(nothingPreferred.HeadRows(false), 2);
  EXPECT_EQ(nothingPreferred.AfterHead(2, 2, 2), TSRSDistractorPolicy::dnrNone);
  plain.MaxResults = 0;
  EXPECT_EQ(TSRSDistractorPolicy(plain, {}, {}, {}).HeadRows(false), 0) << "no cut: read all";
}

}  // namespace
}  // namespace Kova
