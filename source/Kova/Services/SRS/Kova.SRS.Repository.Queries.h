#pragma once
// TSRSRepositoryQueries: the engine's card and distractor queries turned
// into storage filters, the learner's leeches, and card counts.
#include <cstdint>
#include <string>

#include "Kova.Core.KovaObject.h"
#include "Kova.SRS.Storage.Intf.h"

namespace Kova {

class TSRSRepositoryQueries : public TKovaObject {
public:
  // The adapter is required (assertion); it is not owned.
  TSRSRepositoryQueries(TKovaObject* AOwner, ISRSStorageAdapter* AAdapter);

  // The query type is not passed on; shown cards are left out from the
  // query date on only when the query asks to leave out today's.
  TSRSCardCandidates QueryCards(const std::string& AUserId, const std::string& ADeckId, const TSRSCardQuery& AQuery);
  // The target's stage and difficulty tier are not passed on.
  TSRSDistractorCandidates QueryDistractors(const std::string& AUserId, const std::string& ADeckId,
                                            const TSRSDistractorQuery& AQuery);
  // The ids of the learner's leech cards in the deck, in storage order.
  TStringArray GetLeeches(const std::string& AUserId, const std::string& ADeckId);
  // The learner's cards of the deck at AMinStage or above.
  int32_t GetMasteredCount(const std::string& AUserId, const std::string& ADeckId, int32_t AMinStage);
  // The learner's cards at stage 1 or above due by AToday, in every deck.
  int32_t GetCardsDueToday(const std::string& AUserId, const std::string& ADeckId, TDate AToday);
  TStringArray GetCardIdsByConceptId(const std::string& ADeckId, const std::string& AConceptId);

private:
  ISRSStorageAdapter* FAdapter;
};

}  // namespace Kova
