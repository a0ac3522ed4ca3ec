#pragma once
// Values the adapter reads per card from the deck, which no one writes, kept
// once read: a card read before costs no statement. The kept values are
// dropped whole before a lookup whose reads would take them past the limit,
// so that every card asked for is then either kept or read. A table small
// enough is kept whole instead: then no card costs a statement.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "zorit.tracking.h"

namespace Kova {

template <class T>
class TDeckCardValues {
public:
  // AReadMissing reads the values of the cards not kept; a card it gives
  // nothing for is kept with T{}.
  using TReader = std::function<std::map<std::string, T>(const std::set<std::string>& ACardIds)>;

  // Reads the whole table, or gives nothing when it holds more rows than it
  // would keep whole.
  using TWholeReader = std::function<std::optional<std::map<std::string, T>>()>;

  explicit TDeckCardValues(size_t ALimit) : FLimit(ALimit) {}

  // On the first call, keeps the whole table if AReadAll gives it: every card
  // it lacks then has T{}. Later calls cost a test.
  void KeepWholeOnce(const TWholeReader& AReadAll) {
    KOVA_TRACK();
    if (FWholeTried) return;
    FWholeTried = true;
    std::optional<std::map<std::string, T>> all = AReadAll();
    if (!all) return;
    FKept.clear();
    for (auto& [cardId, value] : *all) FKept.emplace(cardId, std::move(value));
    FWhole = true;
  }

  // The value of each card of ACardIds.
  std::map<std::string, T> Get(const std::vector<std::string>& ACardIds, const TReader& AReadMissing) {
    KOVA_TRACK();
    std::map<std::string, T> values;
    Visit(ACardIds, AReadMissing, [&](const std::string& ACardId, const T& AValue) { values[ACardId] = AValue; });
    return values;
  }

  // The value of each card of ACardIds whose value is not empty: most cards
  // have none, and a place for each would cost more than the lookups.
  std::map<std::string, T> GetNonEmpty(const std::vector<std::string>& ACardIds, const TReader& AReadMissing) {
    KOVA_TRACK();
    std::map<std::string, T> values;
    Visit(ACardIds, AReadMissing, [&](const std::string& ACardId, const T& AValue) {
      if (!AValue.empty()) values.try_emplace(ACardId, AValue);
    });
    return values;
  }

  // Calls AVisit with each card of ACardIds (a range of ids) and its kept
  // value, in the range's order, copying no value.
  template <class TCardIds>
  void Visit(const TCardIds& ACardIds, const TReader& AReadMissing,
             const std::function<void(const std::string&, const T&)>& AVisit) {
    KOVA_TRACK();
    // Each card looked up once when all are kept, as they mostly are.
    std::vector<const T*> kept;
    std::set<std::string> missing;
    for (const std::string& cardId : ACardIds) {
      const auto found = FKept.find(cardId);
      if (found == FKept.end())
        missing.insert(cardId);
      else if (missing.empty())
        kept.push_back(&found->second);
    }
    if (missing.empty()) {
      size_t next = 0;
      for (const std::string& cardId : ACardIds) AVisit(cardId, *kept[next++]);
      return;
    }
    if (FWhole) {
      static const T none{};
      for (const std::string& cardId : ACardIds) {
        const auto found = FKept.find(cardId);
        AVisit(cardId, found != FKept.end() ? found->second : none);
      }
      return;
    }
    if (FKept.size() + missing.size() > FLimit) {
      FKept.clear();
      missing.insert(ACardIds.begin(), ACardIds.end());
    }
    if (!missing.empty()) {
      std::map<std::string, T> read = AReadMissing(missing);
      for (const std::string& cardId : missing) {
        const auto found = read.find(cardId);
        FKept[cardId] = found != read.end() ? std::move(found->second) : T{};
      }
    }
    for (const std::string& cardId : ACardIds) AVisit(cardId, FKept.at(cardId));
  }

private:
  size_t FLimit;
  bool FWholeTried = false;
  bool FWhole = false;
  // Hashed: a lookup per card of every read, the active cards' included.
  std::unordered_map<std::string, T> FKept;
};

}  // namespace Kova
