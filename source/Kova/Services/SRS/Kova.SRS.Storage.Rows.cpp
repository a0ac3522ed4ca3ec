/*
 * Turns database rows into the SRS records and cards the program works with, and turns list
 * columns to and from JSON array text. Two kinds of row come in: records looked up by column name,
 * and plain value lists read by position, which depend on the column arrays here naming the same
 * order as the code that reads them. Both kinds pass through the same small converters, so NULL
 * gives the same empty value either way. A card is made in steps: BuildCardFromRecord first, then
 * the Apply methods add the rows of its side tables. Nothing is remembered between calls except
 * the constant column lists.
 */
#include "Kova.SRS.Storage.Rows.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "Kova.Platform.Assert.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// The value of a column the row must have.
const TRelationalValue& ColumnValue(const TRelationalRecord& ARow, const std::string& AColumn) {
  const auto found = ARow.find(AColumn);
  // A column that is absent and a column that is NULL are kept apart: the first fails here, the
  // second is found and goes on to the converters as an empty value.
  KOVA_ASSERT(found != ARow.end(),
              Format("Column \"%s\" not found in record. Schema mismatch -- check database vs code column names.",
                     AColumn));
  // The reference points into ARow, so it holds only as long as the record lives and the column is
  // not erased.
  return found->second;
}

// The columns of an event outline, in the order BuildEventOutline reads them.
constexpr std::array<const char*, 9> kOutlineColumns{"user_uuid",
                                                     "deck_uuid",
                                                     "session_uuid",
                                                     "timestamp_utc",
                                                     "response_time_ms",
                                                     "correct",
                                                     "is_first_showing_today",
                                                     "is_dopamine_card",
                                                     "total_exposures_before"};

// The columns of a card state after its card id, in the order BuildCardState reads them.
constexpr std::array<const char*, 8> kCardStateColumns{"stage",           "interval_days",   "due_date",
                                                       "last_shown_date", "lapse_count",     "is_leech",
                                                       "total_exposures", "total_srs_exposures"};

// The deck columns of a candidate, in the order BuildDeckCandidate reads them.
constexpr std::array<const char*, 6> kCandidateDeckColumns{"card_uuid", "category",   "distractor_pool",
                                                           "rank",      "facet_type", "facet_group"};

// Raises unless AValues holds the values of AColumns from AFirst on.
template <size_t N>
void RequireValues(const TRelationalValueList& AValues, size_t AFirst, const std::array<const char*, N>& AColumns) {
  // The test is "at least", so a row may carry further values behind these. With the eight card
  // state columns and AFirst 1, the row needs nine values or more. The position readers index
  // without a check of their own and rely on this one having run first.
  KOVA_ASSERT(AValues.size() >= AFirst + N, Format("The %d values from \"%s\" on lie past the %d of the row",
                                                   static_cast<int>(N), AColumns[0], static_cast<int>(AValues.size())));
}

// How the typed getters read a value.
std::string StringOf(const TRelationalValue& AValue) { return AValue.IsEmpty() ? std::string() : AValue.AsText(); }

int32_t IntegerOf(const TRelationalValue& AValue) {
  // NULL must be answered before the kind is looked at. The result 0 is the same as a stored 0, so
  // callers cannot tell the two apart.
  if (AValue.IsEmpty()) return 0;
  if (AValue.Kind() == rvkBoolean) return AValue.AsBoolean() ? 1 : 0;
  return AValue.AsInt32();
}

// The order of the two tests matters: AsBoolean is not called on an empty value, and NULL reads as
// false.
bool BooleanOf(const TRelationalValue& AValue) { return !AValue.IsEmpty() && AValue.AsBoolean(); }

// Times go through here too, so a NULL date comes out as 0.
double DoubleOf(const TRelationalValue& AValue) { return AValue.IsEmpty() ? 0 : AValue.AsDouble(); }

// The whole text as a decimal integer of type T; 0 when it is none.
template <class T>
T ParseInteger(const std::string& AText) {
  // The start value matters: from_chars leaves it untouched when it fails.
  T value = 0;
  const char* end = AText.data() + AText.size();
  const auto [stop, error] = std::from_chars(AText.data(), end, value);
  // Both tests are needed. "12a" parses without an error but stops before the end, so it gives 0
  // instead of 12. Leading blanks, a plus sign, an empty text and a number too large for T give 0
  // as well, while "-7" gives -7.
  return error == std::errc() && stop == end ? value : 0;
}

// The elements of a JSON array text, converted in order; no elements for
// anything but an array.
template <class T, class F>
std::vector<T> JsonArrayTo(const std::string& AText, F AConvert) {
  std::vector<T> values;
  // An empty text passes this test too, since all_of is true for no characters. The cast to
  // unsigned keeps the bytes of non-ASCII text, which may be negative as char, from counting as
  // blanks.
  if (std::all_of(AText.begin(), AText.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; }))
    return values;
  // The last argument turns parse exceptions off: malformed text comes back as a discarded value,
  // which the next line tests for.
  const nlohmann::json parsed = nlohmann::json::parse(AText, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_array()) return values;
  // Null elements are left out, not replaced by an empty value, so later elements move forward:
  // [1,null,3] gives two values, 1 and 3. Lists read by index should therefore be stored without
  // nulls.
  for (const nlohmann::json& element : parsed)
    if (!element.is_null()) values.push_back(AConvert(element));
  return values;
}

// For integer types: the values 4, -1 and 20 become [4,-1,20], and an empty list becomes [], which
// reads back as an empty list.
template <class T>
std::string NumbersToJsonArray(const std::vector<T>& AValues) {
  std::string text = "[";
  for (size_t i = 0; i < AValues.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(AValues[i]);
  }
  return text + "]";
}

// Appends each row's non-empty AColumn text to AList, in row order.
void AppendColumnTexts(TStringArray& AList, const std::vector<TRelationalRecord>& ARows, const char* AColumn) {
  for (const TRelationalRecord& row : ARows) {
    // NULL reads as empty text, so such a row is skipped like one with an empty text. A row
    // without the column still fails the assertion.
    std::string text = TSRSStorageRows::GetStringValue(row, AColumn);
    if (!text.empty()) AList.push_back(std::move(text));
  }
}

void AppendUnicodeEscape(std::string& AOut, unsigned AUnit) {
  // Six characters and the closing zero take seven bytes, so eight are enough as long as AUnit is
  // at most 0xFFFF. Both callers keep to that: one passes control characters, the other UTF-16
  // units.
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\u%04X", AUnit);
  AOut += escape;
}

// One character below 128.
void AppendAscii(std::string& AOut, unsigned AChar) {
  switch (AChar) {
    case '"': AOut += "\\\""; break;
    case '\\': AOut += "\\\\"; break;
    // JSON allows the solidus with or without the escape, and a reader decodes both to the same
    // character. The plain test in AppendJsonText has to exclude each character this switch
    // escapes, or its shortcut would write it raw.
    case '/': AOut += "\\/"; break;
    case '\b': AOut += "\\b"; break;
    case '\f': AOut += "\\f"; break;
    case '\n': AOut += "\\n"; break;
    case '\r': AOut += "\\r"; break;
    case '\t': AOut += "\\t"; break;
    default:
      // Every other control character too: raw, it would make the text unreadable.
      if (AChar < 0x20)
        AppendUnicodeEscape(AOut, AChar);
      else
        AOut += static_cast<char>(AChar);
  }
}

// A text as a JSON string, as AppendJsonString writes it.
void AppendJsonText(std::string& AOut, const std::string& AText, bool AAsciiOnly) {
  AOut += '"';
  // Most texts (ids, names) need no escape in either form: they go in whole.
  const bool plain = std::all_of(AText.begin(), AText.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Non-ASCII bytes also fail the test, even when they are to be kept as they are; the loops
    // below then choose the form.
    return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\' && c != '/';
  });
  if (plain) {
    AOut += AText;
  } else if (AAsciiOnly) {
    for (const char16_t unit : Utf8ToUtf16(AText)) {
      if (unit < 0x80)
        AppendAscii(AOut, unit);
      else
        AppendUnicodeEscape(AOut, unit);
    }
  } else {
    // Working byte by byte cannot split a character wrongly: in UTF-8 each byte of a multi-byte
    // character is 0x80 or more, so none is mistaken for a quotation mark or a control character,
    // and the bytes are copied in order.
    for (const char c : AText) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x80)
        AppendAscii(AOut, byte);
      else
        AOut += c;
    }
  }
  AOut += '"';
}

}  // namespace

std::string TSRSStorageRows::GetStringValue(const TRelationalRecord& ARow, const std::string& AColumn) {
  KOVA_TRACK();
  return StringOf(ColumnValue(ARow, AColumn));
}

int32_t TSRSStorageRows::GetIntegerValue(const TRelationalRecord& ARow, const std::string& AColumn) {
  KOVA_TRACK();
  return IntegerOf(ColumnValue(ARow, AColumn));
}

int64_t TSRSStorageRows::GetInt64Value(const TRelationalRecord& ARow, const std::string& AColumn) {
  KOVA_TRACK();
  const TRelationalValue& value = ColumnValue(ARow, AColumn);
  // Kept at 64 bits all the way, for sums that may outgrow an int32_t, such as a session's total
  // response time.
  return value.IsEmpty() ? 0 : value.AsInt64();
}

bool TSRSStorageRows::GetBooleanValue(const TRelationalRecord& ARow, const std::string& AColumn) {
  KOVA_TRACK();
  return BooleanOf(ColumnValue(ARow, AColumn));
}

double TSRSStorageRows::GetDoubleValue(const TRelationalRecord& ARow, const std::string& AColumn) {
  KOVA_TRACK();
  return DoubleOf(ColumnValue(ARow, AColumn));
}

void TSRSStorageRows::SetField(TRelationalRecord& ARecord, const std::string& AColumn, const TRelationalValue& AValue) {
  KOVA_TRACK();
  // The index operator adds the column when the record lacks it, so this serves for building a new
  // record as well as for changing one.
  ARecord[AColumn] = AValue;
}

bool TSRSStorageRows::RecordIsEmpty(const TRelationalRecord& ARow) {
  KOVA_TRACK();
  return ARow.empty();
}

std::string TSRSStorageRows::RowUuid(const TRelationalRecord& ARow) {
  KOVA_TRACK();
  // The test comes first because the lookup would fail its assertion on a row without columns. A
  // row that has columns but no "uuid" still fails it.
  return RecordIsEmpty(ARow) ? std::string() : GetStringValue(ARow, "uuid");
}

TStringArray TSRSStorageRows::JsonArrayToStrings(const std::string& AText) {
  KOVA_TRACK();
  return JsonArrayTo<std::string>(AText, JsonValueText);
}

TIntegerArray TSRSStorageRows::JsonArrayToIntegers(const std::string& AText) {
  KOVA_TRACK();
  return JsonArrayTo<int32_t>(AText, JsonValueInteger);
}

// Each element goes through its text, so an integer keeps all its 64 bits, but a fraction is not
// cut off as in JsonArrayToIntegers: 2.5 gives 0 here and 2 there. The string "12" gives 12 in
// both.
TInt64Array TSRSStorageRows::JsonArrayToInt64s(const std::string& AText) {
  KOVA_TRACK();
  return JsonArrayTo<int64_t>(AText,
                              [](const nlohmann::json& AValue) { return ParseInteger<int64_t>(JsonValueText(AValue)); });
}

std::string TSRSStorageRows::StringsToJsonArray(const TStringArray& AValues) {
  KOVA_TRACK();
  std::string text;
  // Characters above 127 stay as UTF-8 in stored lists.
  AppendJsonStrings(text, AValues, false);
  return text;
}

std::string TSRSStorageRows::IntegersToJsonArray(const TIntegerArray& AValues) {
  KOVA_TRACK();
  return NumbersToJsonArray(AValues);
}

std::string TSRSStorageRows::Int64sToJsonArray(const TInt64Array& AValues) {
  KOVA_TRACK();
  return NumbersToJsonArray(AValues);
}

const std::vector<std::string>& TSRSStorageRows::CardStateColumns() {
  KOVA_TRACK();
  // Built once, on the first call, from the same array that RequireValues checks against. The
  // returned reference stays valid for later calls, so callers need no copy.
  static const std::vector<std::string> columns(kCardStateColumns.begin(), kCardStateColumns.end());
  return columns;
}

TSRSCardState TSRSStorageRows::BuildCardState(const std::string& ACardId, const TRelationalValueList& AValues,
                                              size_t AFirst) {
  KOVA_TRACK();
  RequireValues(AValues, AFirst, kCardStateColumns);
  // Taken after the check above, so the eight reads below stay inside the list. The indexes count
  // from AFirst and follow kCardStateColumns: a column added or moved there must be moved here
  // too, since a wrong order of columns of the same kind would pass unnoticed.
  const TRelationalValue* value = &AValues[AFirst];
  TSRSCardState state;
  state.CardId = ACardId;
  state.Stage = IntegerOf(value[0]);
  state.IntervalDays = IntegerOf(value[1]);
  state.DueDate = DoubleOf(value[2]);
  state.LastShownDate = DoubleOf(value[3]);
  state.LapseCount = IntegerOf(value[4]);
  state.IsLeech = BooleanOf(value[5]);
  state.TotalExposures = IntegerOf(value[6]);
  state.TotalSRSExposures = IntegerOf(value[7]);
  return state;
}

const std::vector<std::string>& TSRSStorageRows::CandidateDeckColumns() {
  KOVA_TRACK();
  static const std::vector<std::string> columns(kCandidateDeckColumns.begin(), kCandidateDeckColumns.end());
  return columns;
}

TSRSCardCandidate TSRSStorageRows::BuildDeckCandidate(const TRelationalValueList& AValues) {
  KOVA_TRACK();
  // The indexes below follow kCandidateDeckColumns, starting at the first value of the row.
  RequireValues(AValues, 0, kCandidateDeckColumns);
  TSRSCardCandidate candidate;
  candidate.CardId = StringOf(AValues[0]);
  candidate.Category = StringOf(AValues[1]);
  candidate.DistractorPool = StringOf(AValues[2]);
  candidate.Rank = IntegerOf(AValues[3]);
  candidate.FacetType = StringOf(AValues[4]);
  candidate.FacetGroup = StringOf(AValues[5]);
  return candidate;
}

TSRSUserState TSRSStorageRows::BuildUserState(const TRelationalRecord& ARow) {
  KOVA_TRACK();
  TSRSUserState state;
  state.UserId = GetStringValue(ARow, "user_uuid");
  // Four flat columns fill the one nested retention record. With NULL in them, the rate, its
  // bounds and the sample size all read as 0.
  state.RetentionRate30d.Value = GetDoubleValue(ARow, "retention_rate_30d_value");
  state.RetentionRate30d.CILow = GetDoubleValue(ARow, "retention_rate_30d_ci_low");
  state.RetentionRate30d.CIHigh = GetDoubleValue(ARow, "retention_rate_30d_ci_high");
  state.RetentionRate30d.SampleSize = GetIntegerValue(ARow, "retention_rate_30d_sample_size");
  state.SessionsLast7d = GetIntegerValue(ARow, "sessions_last_7d");
  return state;
}

TSRSDeckState TSRSStorageRows::BuildDeckState(const TRelationalRecord& ARow) {
  KOVA_TRACK();
  TSRSDeckState state;
  state.UserId = GetStringValue(ARow, "user_uuid");
  state.DeckId = GetStringValue(ARow, "deck_uuid");
  // The stored number is cast as it is, without a range check, so the numbers of the enumerators
  // are part of the stored format and must not be renumbered. NULL gives the value 0.
  state.PlacementStatus = static_cast<TSRSPlacementStatus>(GetIntegerValue(ARow, "placement_status"));
  state.CurrentBand = GetIntegerValue(ARow, "current_band");
  state.FrontierBand = GetIntegerValue(ARow, "frontier_band");
  // NULL becomes empty text and then an empty list, so a deck without known bands needs no special
  // case.
  state.KnownBands = JsonArrayToIntegers(GetStringValue(ARow, "known_bands"));
  state.BandSamplesDone = GetIntegerValue(ARow, "band_samples_done");
  state.BandCorrectCount = GetIntegerValue(ARow, "band_correct_count");
  state.FailedBandsInRow = GetIntegerValue(ARow, "failed_bands_in_row");
  state.RollingMedianResponseTimeMs = GetIntegerValue(ARow, "rolling_median_rt_ms");
  state.RTCeilingMs = GetIntegerValue(ARow, "rt_ceiling_ms");
  return state;
}

TSRSSessionState TSRSStorageRows::BuildSessionState(const TRelationalRecord& ARow) {
  KOVA_TRACK();
  TSRSSessionState state;
  state.UserId = GetStringValue(ARow, "user_uuid");
  state.DeckId = GetStringValue(ARow, "deck_uuid");
  state.SessionId = GetStringValue(ARow, "session_uuid");
  state.StartedAt = GetDoubleValue(ARow, "started_at");
  state.EndTimestamp = GetDoubleValue(ARow, "end_timestamp");
  state.LastActivityTimestamp = GetDoubleValue(ARow, "last_activity_timestamp");
  state.CardsDone = GetIntegerValue(ARow, "cards_done");
  state.CorrectCount = GetIntegerValue(ARow, "correct_count");
  state.WrongCount = GetIntegerValue(ARow, "wrong_count");
  state.NewCardsIntroduced = GetIntegerValue(ARow, "new_cards_introduced");
  state.DueCardsReviewed = GetIntegerValue(ARow, "due_cards_reviewed");
  state.TotalResponseTimeMs = GetInt64Value(ARow, "total_response_time_ms");
  state.ConsecutiveMisses = GetIntegerValue(ARow, "consecutive_misses");
  state.DopamineThreshold = GetIntegerValue(ARow, "dopamine_threshold");
  state.LastCategory = GetStringValue(ARow, "last_category");
  state.ConsecutiveSameCategory = GetIntegerValue(ARow, "consecutive_same_category");
  // The three lists are read independently and their lengths are not compared. Any of them may be
  // empty or shorter than the others, so code that reads them by the same index has to check each
  // one.
  state.CorrectByCardType = JsonArrayToIntegers(GetStringValue(ARow, "correct_by_card_type"));
  state.TotalByCardType = JsonArrayToIntegers(GetStringValue(ARow, "total_by_card_type"));
  state.RTSumByCardType = JsonArrayToInt64s(GetStringValue(ARow, "rt_sum_by_card_type"));
  return state;
}

TSRSConfusionEntry TSRSStorageRows::BuildConfusionEntry(const TRelationalRecord& ARow) {
  KOVA_TRACK();
  TSRSConfusionEntry entry;
  entry.UserId = GetStringValue(ARow, "user_uuid");
  entry.CardId = GetStringValue(ARow, "card_uuid");
  entry.ConfusedWithId = GetStringValue(ARow, "confused_with_uuid");
  entry.Count = GetIntegerValue(ARow, "count");
  return entry;
}

const std::vector<std::string>& TSRSStorageRows::EventOutlineColumns() {
  KOVA_TRACK();
  static const std::vector<std::string> columns(kOutlineColumns.begin(), kOutlineColumns.end());
  return columns;
}

TSRSEventOutline TSRSStorageRows::BuildEventOutline(const TRelationalValueList& AValues) {
  KOVA_TRACK();
  // Nine values are needed, and the indexes below follow kOutlineColumns. Two text or boolean
  // columns swapped in only one of the two places would still convert and end up in the wrong
  // fields.
  RequireValues(AValues, 0, kOutlineColumns);
  TSRSEventOutline outline;
  outline.UserId = StringOf(AValues[0]);
  outline.DeckId = StringOf(AValues[1]);
  outline.SessionId = StringOf(AValues[2]);
  outline.TimestampUTC = DoubleOf(AValues[3]);
  outline.ResponseTimeMs = IntegerOf(AValues[4]);
  outline.Correct = BooleanOf(AValues[5]);
  outline.IsFirstShowingToday = BooleanOf(AValues[6]);
  outline.IsDopamineCard = BooleanOf(AValues[7]);
  outline.TotalExposuresBefore = IntegerOf(AValues[8]);
  return outline;
}

TSRSCard* TSRSStorageRows::BuildCardFromRecord(TKovaObject* AOwner, const TRelationalRecord& ARow) {
  KOVA_TRACK();
  // Freed again when a column is missing.
  TOwnedPtr<TSRSCard> card(New<TSRSCard>(AOwner));
  // These fields come from the card's own row. Media, variants, tags, prerequisites, relations and
  // exclusions stay as the new card has them until the Apply methods run.
  card->Id = GetStringValue(ARow, "card_uuid");
  card->ConceptId = GetStringValue(ARow, "concept_uuid");
  card->Direction = GetStringValue(ARow, "direction");
  card->SkillType = GetStringValue(ARow, "skill_type");
  card->Category = GetStringValue(ARow, "category");
  card->DistractorPool = GetStringValue(ARow, "distractor_pool");
  card->Rank = GetIntegerValue(ARow, "rank");
  card->FacetType = GetStringValue(ARow, "facet_type");
  card->FacetGroup = GetStringValue(ARow, "facet_group");
  card->FacetSense = GetStringValue(ARow, "facet_sense");
  card->ContextSentence = GetStringValue(ARow, "context_sentence");
  // Gives up the local hold once all fields are read, so the card outlives this method. The caller
  // gets a plain pointer and the card stays with AOwner.
  return card.release();
}

void TSRSStorageRows::ApplyMediaToCard(TSRSCard& ACard, const std::vector<TRelationalRecord>& ARows) {
  KOVA_TRACK();
  for (const TRelationalRecord& row : ARows) {
    const std::string role = GetStringValue(row, "role");
    const std::string mediaType = LowerCase(GetStringValue(row, "media_type"));
    const std::string value = GetStringValue(row, "value");
    const std::string mediaId = GetStringValue(row, "media_uuid");
    // A reference, so the assignments below change the card itself. A NULL or unknown role goes to
    // the answer.
    TSRSCardMedia& media = SameText(role, "prompt") ? ACard.Prompt : ACard.Answer;
    if (mediaType == "text") {
      // A later row of the same side and type replaces the text or path, while the set of media
      // types only grows. Two "image" rows for the prompt leave the second path.
      media.Text = value;
      media.MediaTypes.Include(mtText);
    } else if (mediaType == "image") {
      media.ImagePath = value;
      media.MediaTypes.Include(mtImage);
    } else if (mediaType == "audio") {
      media.AudioPath = value;
      media.MediaTypes.Include(mtAudio);
    } else if (mediaType == "video") {
      media.VideoPath = value;
      media.MediaTypes.Include(mtVideo);
    } else if (mediaType == "animation2d" || mediaType == "animation3d") {
      // The path has a field of its own but shares the video flag. A side with both a video and an
      // animation has both paths set and one flag, so the flag alone does not tell which is
      // present.
      media.AnimationPath = value;
      media.MediaTypes.Include(mtVideo);
    }
    // The test is for an empty id, so a row without one leaves the naming to the next row of that
    // side. A row whose media type matched none of the branches can still name the side.
    if (media.Id.empty()) media.Id = mediaId;
  }
}

void TSRSStorageRows::ApplyVariantsToCard(TSRSCard& ACard, const std::vector<TRelationalRecord>& ARows) {
  KOVA_TRACK();
  // Adds to what the card already holds, as the other list-filling methods do: applying the same
  // rows twice gives each entry twice.
  AppendColumnTexts(ACard.AcceptableVariants, ARows, "variant_text");
}

void TSRSStorageRows::ApplyTagsToCard(TSRSCard& ACard, const std::vector<TRelationalRecord>& ARows) {
  KOVA_TRACK();
  AppendColumnTexts(ACard.Tags, ARows, "tag");
}

void TSRSStorageRows::ApplyPrereqsToCard(TSRSCard& ACard, const std::vector<TRelationalRecord>& ARows) {
  KOVA_TRACK();
  for (const TRelationalRecord& row : ARows) {
    const std::string prereqId = GetStringValue(row, "prereq_card_uuid");
    // A NULL "min_stage" gives a prerequisite with stage 0, not a skipped one.
    if (!prereqId.empty()) ACard.BlockedUntil.push_back({prereqId, GetIntegerValue(row, "min_stage")});
  }
}

void TSRSStorageRows::ApplyRelationsToCard(TSRSCard& ACard, const std::vector<TRelationalRecord>& ARows) {
  KOVA_TRACK();
  for (const TRelationalRecord& row : ARows) {
    const std::string relationType = LowerCase(GetStringValue(row, "relation_type"));
    const std::string relatedId = GetStringValue(row, "related_card_uuid");
    // Leaves the row out before its type is looked at. A row with an id but a type outside the
    // three below is dropped without an error.
    if (relatedId.empty()) continue;
    if (relationType == "false_friend")
      ACard.FalseFriends.push_back(relatedId);
    else if (relationType == "sounds_like")
      ACard.SoundsLike.push_back(relatedId);
    else if (relationType == "similar_to")
      ACard.SimilarTo.push_back(relatedId);
  }
}

void TSRSStorageRows::ApplyExclusionsToCard(TSRSCard& ACard, const std::vector<TRelationalRecord>& ARows) {
  KOVA_TRACK();
  AppendColumnTexts(ACard.ExcludeAsDistractorFor, ARows, "excluded_for_card_uuid");
}

void TSRSStorageRows::AppendJsonString(std::string& AOut, const std::string& AText, bool AAsciiOnly) {
  KOVA_TRACK();
  AppendJsonText(AOut, AText, AAsciiOnly);
}

void TSRSStorageRows::AppendJsonStrings(std::string& AOut, const TStringArray& AValues, bool AAsciiOnly) {
  KOVA_TRACK();
  // AOut is not cleared, so the array can be written into the middle of a larger JSON text. The
  // comma goes before each element but the first, and an empty list gives [].
  AOut += '[';
  for (size_t i = 0; i < AValues.size(); ++i) {
    if (i > 0) AOut += ',';
    AppendJsonText(AOut, AValues[i], AAsciiOnly);
  }
  AOut += ']';
}

std::string TSRSStorageRows::JsonValueText(const nlohmann::json& AValue) {
  KOVA_TRACK();
  // Strings are taken out before dump is reached, because dump would put them in quotation marks
  // and escape them: "ab" must give two characters, not four.
  if (AValue.is_string()) return AValue.get<std::string>();
  if (AValue.is_null()) return std::string();
  return AValue.dump();
}

int32_t TSRSStorageRows::JsonValueInteger(const nlohmann::json& AValue) {
  KOVA_TRACK();
  if (AValue.is_number_integer()) return static_cast<int32_t>(AValue.get<int64_t>());
  // The clamp comes before the cast, as casting a double outside the range of int32_t is
  // undefined. So 2.9 gives 2, -2.9 gives -2 and 1e12 gives 2147483647.
  if (AValue.is_number_float())
    return static_cast<int32_t>(std::clamp(std::trunc(AValue.get<double>()), double{INT32_MIN}, double{INT32_MAX}));
  // Strings, booleans, null, arrays and objects arrive here. The string "7" gives 7, while true
  // becomes the text "true" and gives 0.
  return ParseInteger<int32_t>(JsonValueText(AValue));
}

}  // namespace Kova
