#pragma once
// TSRSDistractorPolicy: which of a pool's cards may be wrong answers for a
// target card, in what order, and how much of the pool must be read for that;
// no reads of its own. The pool is read in card id order (ASCII letters as
// capitals, then by bytes). Ranking: the target's confusable cards first (with
// PreferConfusable), then those confused with it more often (with
// PreferConfusedWith), then card id order; cut to MaxResults (0 or less: all).
// The pool is ranked as OrderPool leaves it, so that the ranking itself needs
// no compare of ids.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Storage.Intf.h"

namespace Kova {

class TSRSDistractorPolicy {
public:
  // What a read of the pool's head leaves to read.
  enum TNextRead { dnrNone, dnrWholePool, dnrPreferred };

  // ADeckExclusions: the cards the deck rules out for the target;
  // AConfusableIds: the target's false friends, sound-alikes and similar words
  // (any case); AConfusions: the learner's confusion counts with the target.
  TSRSDistractorPolicy(const TSRSDistractorFilter& AFilter, const TStringArray& ADeckExclusions,
                       const TStringArray& AConfusableIds, std::map<std::string, int32_t> AConfusions);

  // Keeps in APool, from AFrom on, the ids it admits: not empty, not the
  // target, and excluded neither by the filter nor by the deck. A whole read
  // is tested in one call, not one call per row.
  void KeepAdmitted(std::vector<std::string>& APool, size_t AFrom = 0) const;
  // The ids the preferences may put before card id order, in capitals.
  const std::set<std::string>& Preferred() const { return FPreferred; }
  // How many rows of the pool's head, in card id order, hold the cut after
  // every exclusion and every preferred card; 0 (read all) without a cut or
  // when the pool is narrowed after the read.
  int32_t HeadRows(bool ANarrowedLater) const;
  // After reading ARowsRead rows of a head of AHeadRows, with APoolSize
  // admitted: a full head that admitted too few is read again whole; one that
  // did admit enough still lacks the preferred cards past it.
  TNextRead AfterHead(int32_t AHeadRows, size_t ARowsRead, size_t APoolSize) const;
  // APool in card id order, each id once; a pool read in that order only has
  // its order checked.
  static void OrderPool(std::vector<std::string>& APool);
  // The cards of a pool OrderPool left, ranked and cut, with their confusion
  // counts; no answer texts.
  TSRSDistractorCandidates Rank(const std::vector<std::string>& APool) const;

private:
  int32_t FMaxResults;
  bool FPreferConfusable;
  bool FPreferConfusedWith;
  std::set<std::string> FExcluded;
  std::set<std::string> FDeckExcluded;
  std::set<std::string, TTextLess> FConfusable;  // in capitals, found in any case
  std::set<std::string> FPreferred;
  std::map<std::string, int32_t> FConfusions;
};

}  // namespace Kova
