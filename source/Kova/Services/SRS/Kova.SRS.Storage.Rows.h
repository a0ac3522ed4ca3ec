#pragma once
// TSRSStorageRows: the storage adapter's shared row routines.
// - Typed column getters: a row is a relational record as the data layer
//   reads it back (SQL NULL empty, every other value in its column's declared
//   kind). A column the row lacks fails the assertion "Column
//   "<name>" not found in record. Schema mismatch -- check database vs code
//   column names."; NULL reads as the kind's empty value; a stored kind the
//   getter does not take raises the data layer's value error.
// - List columns hold compact JSON array text. Reading never raises: empty,
//   blank, malformed or non-array text reads as an empty list. Writing escapes
//   the quotation mark, reverse solidus, solidus and every control character
//   (short escapes where JSON has them, else \u00XX) and keeps other text as it
//   is, so every list written reads back unchanged.
// - Learner records: a row of "srs_user_state", "srs_deck_state",
//   "srs_session_state" or "srs_confusion_matrix" as its record, a card state
//   from its row's values in column order; list columns through the JSON
//   array readers.
// - Cards: a row of the deck's "cards" as a new card owned by the given
//   owner, then the rows of its media, variant, tag, prerequisite, relation
//   and exclusion tables applied in row order (repeats stay; empty ids and
//   texts are skipped). Media: the role "prompt" (any case) fills the prompt,
//   every other role the answer; the media type (any case) picks the field,
//   animations count as video; the first row of a side names it.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Kova.SRS.Types.h"
#include "Kova.Storage.Data.Value.h"

namespace Kova {

using TInt64Array = std::vector<int64_t>;

class TSRSStorageRows {
public:
  TSRSStorageRows() = delete;

  static std::string GetStringValue(const TRelationalRecord& ARow, const std::string& AColumn);
  // Booleans as 1 or 0.
  static int32_t GetIntegerValue(const TRelationalRecord& ARow, const std::string& AColumn);
  static int64_t GetInt64Value(const TRelationalRecord& ARow, const std::string& AColumn);
  static bool GetBooleanValue(const TRelationalRecord& ARow, const std::string& AColumn);
  static double GetDoubleValue(const TRelationalRecord& ARow, const std::string& AColumn);
  // Replaces an earlier value of the column.
  static void SetField(TRelationalRecord& ARecord, const std::string& AColumn, const TRelationalValue& AValue);
  // True for a row without columns (no row found).
  static bool RecordIsEmpty(const TRelationalRecord& ARow);
  // The row's "uuid"; empty for a row without columns.
  static std::string RowUuid(const TRelationalRecord& ARow);

  static TStringArray JsonArrayToStrings(const std::string& AText);
  // A string element is read as an integer too; 0 when it is none.
  static TIntegerArray JsonArrayToIntegers(const std::string& AText);
  static TInt64Array JsonArrayToInt64s(const std::string& AText);
  static std::string StringsToJsonArray(const TStringArray& AValues);
  static std::string IntegersToJsonArray(const TIntegerArray& AValues);
  static std::string Int64sToJsonArray(const TInt64Array& AValues);

  // The columns of a card state after its card id, and a state of the card
  // ACardId from their values in that order, from AValues[AFirst] on.
  static const std::vector<std::string>& CardStateColumns();
  static TSRSCardState BuildCardState(const std::string& ACardId, const TRelationalValueList& AValues, size_t AFirst);
  // The deck columns of a candidate, and a candidate from their values in
  // that order, from AValues[0] on; its state is left as new.
  static const std::vector<std::string>& CandidateDeckColumns();
  static TSRSCardCandidate BuildDeckCandidate(const TRelationalValueList& AValues);
  static TSRSUserState BuildUserState(const TRelationalRecord& ARow);
  static TSRSDeckState BuildDeckState(const TRelationalRecord& ARow);
  static TSRSSessionState BuildSessionState(const TRelationalRecord& ARow);
  static TSRSConfusionEntry BuildConfusionEntry(const TRelationalRecord& ARow);
  // The columns of "srs_answer_events" an outline holds, and an outline from
  // their values in that order, from AValues[0] on, read as the typed getters
  // read them.
  static const std::vector<std::string>& EventOutlineColumns();
  static TSRSEventOutline BuildEventOutline(const TRelationalValueList& AValues);

  static TSRSCard* BuildCardFromRecord(TKovaObject* AOwner, const TRelationalRecord& ARow);
  static void ApplyMediaToCard(TSRSCard& ACard, const std::vector<TRelationalRecord>& ARows);
  static void ApplyVariantsToCard(TSRSCard& ACard, const std::vector<TRelationalRecord>& ARows);
  static void ApplyTagsToCard(TSRSCard& ACard, const std::vector<TRelationalRecord>& ARows);
  static void ApplyPrereqsToCard(TSRSCard& ACard, const std::vector<TRelationalRecord>& ARows);
  static void ApplyRelationsToCard(TSRSCard& ACard, const std::vector<TRelationalRecord>& ARows);
  static void ApplyExclusionsToCard(TSRSCard& ACard, const std::vector<TRelationalRecord>& ARows);

  // Appends AText as a JSON string. AAsciiOnly: every character above 127
  // as \uXXXX (UTF-16 code units, upper-case digits) instead of as it is.
  static void AppendJsonString(std::string& AOut, const std::string& AText, bool AAsciiOnly);
  // Appends AValues as a compact JSON array of such strings.
  static void AppendJsonStrings(std::string& AOut, const TStringArray& AValues, bool AAsciiOnly);
  // A value's text: a string's content, a number's digits, true or false;
  // empty for null; an array or object as compact JSON.
  static std::string JsonValueText(const nlohmann::json& AValue);
  // A number's integer value (a fraction cut off), else the value's text read
  // as a decimal integer; 0 when that fails.
  static int32_t JsonValueInteger(const nlohmann::json& AValue);
};

}  // namespace Kova
