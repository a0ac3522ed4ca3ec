#pragma once
// TSRSCandidatePolicy: which of the cards listed for a study request are its
// candidates, and in what order; no reads of its own. A card is a candidate
// when it is not ignored, has a state that passed the state conditions (or,
// where new cards are allowed, none) and, when asked, has every prerequisite
// at its minimum stage. Candidates go by due date, then card id in any case,
// equal ones in the order listed, cut to MaxResults (0 or less: all).
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Kova.SRS.Storage.Intf.h"

namespace Kova {

class TSRSCandidatePolicy {
public:
  // Where a request's cards are read from: with the deck attached, the cards
  // with the learner's state and those without; otherwise the deck alone.
  struct TPools {
    bool NewCardsAllowed = false;
    bool StatePool = false;
    bool NewCardPool = false;
    bool DeckOnly = false;
  };
  // The cards of the pools, the first to list one winning; a card listed with
  // its state has it in States too.
  struct TListed {
    TSRSCardCandidates Cards;
    std::vector<bool> FromStatePool;
    std::set<std::string> Ids;
    TSRSCardStates States;
    void Add(TSRSCardCandidate ACandidate, bool AHasState);
  };
  // What the pools' reads and the states say of the listed cards.
  struct TFacts {
    const std::set<std::string>& Ignored;
    const std::map<std::string, std::vector<TSRSBlockedUntil>>& Prerequisites;
    // On the deck-only path, the listed cards whose state passes the state conditions.
    const std::set<std::string>* PassingStates = nullptr;
    // A pool read only to its head, full.
    bool StateHeadFull = false;
    bool NewHeadFull = false;
  };

  static TPools Pools(const TSRSStorageFilter& AFilter, bool ADeckAttached);
  // The listed cards' prerequisites that are not listed themselves.
  static TStringArray OutsidePrerequisites(const std::map<std::string, std::vector<TSRSBlockedUntil>>& APrerequisites,
                                           const std::set<std::string>& AListed);
  // Every prerequisite reached: it has a state at its minimum stage or above.
  static bool PrerequisitesMet(const std::vector<TSRSBlockedUntil>& APrerequisites, const TSRSCardStates& AStates);
  // Takes the candidates out of AListed, sorted and cut, into AResult; false
  // when a full head kept fewer candidates than the cut, so that a card past
  // it might belong (AResult is then unset).
  static bool Choose(TListed& AListed, const TSRSStorageFilter& AFilter, const TPools& APools, const TFacts& AFacts,
                     TSRSCardCandidates& AResult);
  // Sorts by due date, then by card id in any case, equal ones in the order
  // they came; keeps the first ACut (0: all).
  static void SortAndCut(TSRSCardCandidates& ACandidates, size_t ACut);
};

}  // namespace Kova
