#pragma once
// TSRSRelationalStorageAdapter: ISRSStorageAdapter over two data stores and
// the event log, none of which it owns or frees.
// - The deck store (read-only) holds the deck's tables; they are declared,
//   never applied. The user store holds the learner tables, declared and
//   applied at construction (made when missing, nothing dropped).
// - With both stores on SQLite the deck database is attached to the user
//   store under "deck", so every connection of the user store, also those
//   opened later by other threads, can read deck.<table>. An attachment that
//   fails is dropped silently: DeckRef then gives the bare table name.
// - Events are written log first, then row: the line is appended (a failure
//   passes on and nothing is inserted), then that same line is loaded as the
//   row (a failure passes on and leaves the line in the log). A nil log makes
//   every event write fail its assertion; reads need no log.
// - A card state is updated in place by its row's uuid (keeping the row's uuid
//   and creation time) or inserted when the learner and card have none.
// Events the readers return are owned by the adapter. No lock: one thread at a time.
#include <string>

#include "Kova.Core.KovaObject.h"
#include "Kova.SRS.Storage.Intf.h"
#include "Kova.Storage.Data.Interfaces.h"
#include "Kova.Storage.Types.h"

namespace Kova {

class TSRSRelationalStorageAdapter : public TKovaObject, public ISRSStorageAdapter {
public:
  // Both stores are required (assertions); AEventLog may be nil. A failure
  // to apply the learner tables passes on and no adapter is made.
  TSRSRelationalStorageAdapter(TKovaObject* AOwner, IDataStore* ADeckStore, IDataStore* AUserStore,
                               IStorageLineLog* AEventLog);

  void WriteEvent(const TSRSAnswerEvent* AEvent) override;
  TSRSAnswerEvents ReadEvents(const std::string& AUserId, TDate AFromDate, TDate AToDate) override;
  TSRSAnswerEvents ReadEventsByCard(const std::string& AUserId, const std::string& ACardId) override;
  TSRSAnswerEvents ReadAllEvents(const std::string& AUserId) override;
  void WriteOverrideEvent(const TSRSOverrideEvent* AEvent) override;
  TSRSOverrideEvents ReadAllOverrideEvents(const std::string& AUserId) override;
  TSRSCardState ReadCardState(const std::string& AUserId, const std::string& ACardId) override;
  TSRSCardStates ReadCardStates(const std::string& AUserId, const TStringArray& ACardIds) override;
  void WriteCardState(const std::string& AUserId, const std::string& ACardId, const TSRSCardState& AState) override;

  // Gateways of the deck store's and the user store's tables.
  IRelationalTable& DeckTable(const std::string& ATableName);
  IRelationalTable& UserTable(const std::string& ATableName);
  // A deck table's name in a query on the user store's connection:
  // "deck.cards" while attached, else "cards".
  std::string DeckRef(const std::string& ATableName) const;
  bool DeckAttached() const { return FDeckAttached; }

private:
  void DefineDeckSchema();
  void DefineUserSchema();
  void IngestAnswerEventLine(const std::string& ALine);
  void IngestOverrideEventLine(const std::string& ALine);
  // The rows of a query on "srs_answer_events" in time order, as events.
  TSRSAnswerEvents ReadAnswerEvents(IRelationalQuery& AQuery);
  // The learner's card-state row; empty when there is none.
  TRelationalRecord FindCardStateRow(const std::string& AUserId, const std::string& ACardId);

  IDataStore* FDeckStore;
  IDataStore* FUserStore;
  IStorageLineLog* FEventLog;
  ISchemaManager* FDeckSchema = nullptr;
  ISchemaManager* FUserSchema = nullptr;
  bool FDeckAttached = false;
};

}  // namespace Kova
