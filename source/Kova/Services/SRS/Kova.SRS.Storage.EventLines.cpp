#include "Kova.SRS.Storage.EventLines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Warnings.h"
#include "Kova.SRS.Storage.Rows.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

using Rows = TSRSStorageRows;

enum TKeyKind : uint8_t { kkText, kkReal, kkInteger, kkBoolean, kkStrings };

struct TLineKey {
  const char* Key;
  TKeyKind Kind;
};

// The keys of a line in their order; the row takes "event_id" as "uuid" and
// every other key under its own name.
const TLineKey AnswerKeys[] = {
    {"event_id", kkText},          {"user_uuid", kkText},
    {"deck_uuid", kkText},         {"card_uuid", kkText},
    {"session_uuid", kkText},      {"timestamp_utc", kkReal},
    {"algo_version", kkText},      {"card_type", kkInteger},
    {"response_time_ms", kkInteger}, {"correct", kkBoolean},
    {"chosen_answer_uuid", kkText}, {"correct_answer_uuid", kkText},
    {"distractor_ids", kkStrings}, {"input_mode", kkInteger},
    {"user_input", kkText},        {"error_type", kkText},
    {"edit_distance", kkInteger},  {"is_first_showing_today", kkBoolean},
    {"is_dopamine_card", kkBoolean}, {"stage_before", kkInteger},
    {"interval_before", kkInteger}, {"due_date_before", kkReal},
    {"days_overdue", kkInteger},   {"lapse_count_before", kkInteger},
    {"total_exposures_before", kkInteger}, {"consecutive_correct_before", kkInteger},
    {"local_date", kkReal},        {"device_type", kkText},
    {"device_os", kkText},         {"time_of_day_local", kkText},
};

const TLineKey OverrideKeys[] = {
    {"event_id", kkText},       {"user_uuid", kkText},      {"deck_uuid", kkText},
    {"card_uuid", kkText},      {"timestamp_utc", kkReal},  {"override_type", kkInteger},
    {"new_stage", kkInteger},   {"previous_stage", kkInteger},
};

// A value of an event as its line writes it, texts and lists by reference;
// its alternative's index is its key's kind.
using TEventValue = std::variant<const std::string*, double, int32_t, bool, const TStringArray*>;
static_assert(std::is_same_v<std::variant_alternative_t<kkText, TEventValue>, const std::string*> &&
              std::is_same_v<std::variant_alternative_t<kkReal, TEventValue>, double> &&
              std::is_same_v<std::variant_alternative_t<kkInteger, TEventValue>, int32_t> &&
              std::is_same_v<std::variant_alternative_t<kkBoolean, TEventValue>, bool> &&
              std::is_same_v<std::variant_alternative_t<kkStrings, TEventValue>, const TStringArray*>);

// An event's values in the order of its keys.
std::array<TEventValue, std::size(AnswerKeys)> AnswerValues(const TSRSAnswerEvent& e) {
  return {&e.EventId,
          &e.UserId,
          &e.DeckId,
          &e.CardId,
          &e.SessionId,
          e.TimestampUTC,
          &e.AlgoVersion,
          static_cast<int32_t>(e.CardType),
          e.ResponseTimeMs,
          e.Correct,
          &e.ChosenAnswerId,
          &e.CorrectAnswerId,
          &e.DistractorIds,
          static_cast<int32_t>(e.InputMode),
          &e.UserInput,
          &e.ErrorType,
          e.EditDistance,
          e.IsFirstShowingToday,
          e.IsDopamineCard,
          e.StageBefore,
          e.IntervalBefore,
          e.DueDateBefore,
          e.DaysOverdue,
          e.LapseCountBefore,
          e.TotalExposuresBefore,
          e.ConsecutiveCorrectBefore,
          e.LocalDate,
          &e.DeviceType,
          &e.DeviceOS,
          &e.TimeOfDayLocal};
}

std::array<TEventValue, std::size(OverrideKeys)> OverrideValues(const TSRSOverrideEvent& e) {
  return {&e.EventId,  &e.UserId,  &e.DeckId, &e.CardId, e.TimestampUTC, static_cast<int32_t>(e.OverrideType),
          e.NewStage, e.PreviousStage};
}

// The row's column of a line's key: the event's id is the row's "uuid".
std::string ColumnOf(const TLineKey& AKey) {
  return AKey.Key == std::string_view("event_id") ? "uuid" : AKey.Key;
}

// What a set of keys gives every line and row alike: the text before each
// value ("{" or "," and the quoted key with its colon), the row's column of
// each key, and the keys in the order of their columns (a row then fills up
// at its end).
struct TLineShape {
  std::span<const TLineKey> Keys;
  std::vector<std::string> Heads;
  std::vector<std::string> Columns;
  std::vector<size_t> ByColumn;
};

TLineShape MakeShape(std::span<const TLineKey> AKeys) {
  TLineShape shape;
  shape.Keys = AKeys;
  for (const TLineKey& key : AKeys) {
    shape.Heads.push_back((shape.Heads.empty() ? "{\"" : ",\"") + std::string(key.Key) + "\":");
    shape.Columns.push_back(ColumnOf(key));
    shape.ByColumn.push_back(shape.ByColumn.size());
  }
  std::sort(shape.ByColumn.begin(), shape.ByColumn.end(),
            [&](size_t A, size_t B) { return shape.Columns[A] < shape.Columns[B]; });
  return shape;
}

const TLineShape& AnswerShape() {
  static const TLineShape shape = MakeShape(AnswerKeys);
  return shape;
}

const TLineShape& OverrideShape() {
  static const TLineShape shape = MakeShape(OverrideKeys);
  return shape;
}

// A day number as a line writes it, in ADigits.
std::string_view DayNumberText(double AValue, std::span<char, 64> ADigits) {
  char* end = std::to_chars(ADigits.data(), ADigits.data() + ADigits.size() - 2, AValue, std::chars_format::general, 17).ptr;
  // A whole number still reads as a real number; an exponent form already does.
  if (std::string_view(ADigits.data(), end).find_first_not_of("-0123456789") == std::string_view::npos) {
    *end++ = '.';
    *end++ = '0';
  }
  return {ADigits.data(), end};
}

void AppendDayNumber(std::string& AOut, double AValue) {
  char digits[64];
  AOut += DayNumberText(AValue, digits);
}

void AppendInteger(std::string& AOut, int32_t AValue) {
  char digits[16];
  AOut.append(digits, std::to_chars(digits, digits + sizeof digits, AValue).ptr);
}

// The width of a value in a line when no text needs an escape, a number at its widest.
size_t ValueWidth(const TEventValue& AValue) {
  switch (AValue.index()) {
    case kkText: return std::get<kkText>(AValue)->size() + 2;
    case kkStrings: {
      size_t width = 2;
      for (const std::string& item : *std::get<kkStrings>(AValue)) width += item.size() + 3;
      return width;
    }
    case kkReal: return 24;
    case kkInteger: return 11;
    default: return 5;  // true or false
  }
}

std::string BuildLine(const TLineShape& AShape, std::span<const TEventValue> AValues) {
  size_t width = 1;
  for (size_t i = 0; i < AValues.size(); ++i) width += AShape.Heads[i].size() + ValueWidth(AValues[i]);
  std::string line;
  line.reserve(width);
  for (size_t i = 0; i < AValues.size(); ++i) {
    line += AShape.Heads[i];
    const TEventValue& value = AValues[i];
    switch (AShape.Keys[i].Kind) {
      case kkText: Rows::AppendJsonString(line, *std::get<kkText>(value), true); break;
      case kkReal: AppendDayNumber(line, std::get<kkReal>(value)); break;
      case kkInteger: AppendInteger(line, std::get<kkInteger>(value)); break;
      case kkBoolean: line += std::get<kkBoolean>(value) ? "true" : "false"; break;
      case kkStrings: Rows::AppendJsonStrings(line, *std::get<kkStrings>(value), true); break;
    }
  }
  line += '}';
  return line;
}

TRelationalRecord RecordFromLine(const std::string& ALine, const char* AOperation, const TLineShape& AShape) {
  const nlohmann::json parsed = nlohmann::json::parse(ALine, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) throw Exception(Format("%s: Invalid JSON line", AOperation));
  TRelationalRecord record;
  for (size_t i = 0; i < AShape.Keys.size(); ++i) {
    const std::string key = AShape.Keys[i].Key;
    const std::string& column = AShape.Columns[i];
    switch (AShape.Keys[i].Kind) {
      case kkText: Rows::SetField(record, column, TSRSEventLines::JsonGetString(&parsed, key)); break;
      case kkReal: Rows::SetField(record, column, TSRSEventLines::JsonGetDouble(&parsed, key)); break;
      case kkInteger: Rows::SetField(record, column, TSRSEventLines::JsonGetInteger(&parsed, key)); break;
      case kkBoolean: Rows::SetField(record, column, TSRSEventLines::JsonGetBoolean(&parsed, key)); break;
      case kkStrings:
        Rows::SetField(record, column, Rows::StringsToJsonArray(TSRSEventLines::JsonGetStrings(&parsed, key)));
        break;
    }
  }
  return record;
}

bool IsAscii(const std::string& AText) {
  return std::all_of(AText.begin(), AText.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether a line's value reads back as the very value: a text of ASCII
// alone (other bytes pass through UTF-16 on the way) and a finite number.
bool ReadsBackExactly(const TEventValue& AValue) {
  switch (AValue.index()) {
    case kkText: return IsAscii(*std::get<kkText>(AValue));
    case kkReal: return std::isfinite(std::get<kkReal>(AValue));
    case kkStrings: {
      const TStringArray& items = *std::get<kkStrings>(AValue);
      return std::all_of(items.begin(), items.end(), IsAscii);
    }
    default: return true;
  }
}

// The row's value of a line's value: a list as its JSON array text.
TRelationalValue RowValue(const TEventValue& AValue) {
  switch (AValue.index()) {
    case kkText: return *std::get<kkText>(AValue);
    case kkReal: return std::get<kkReal>(AValue);
    case kkInteger: return std::get<kkInteger>(AValue);
    case kkBoolean: return std::get<kkBoolean>(AValue);
    default: return Rows::StringsToJsonArray(*std::get<kkStrings>(AValue));
  }
}

// The row of a line straight from the values the line was built from;
// nothing when one of them would not read back from the line as it is.
std::optional<TRelationalRecord> RecordFromValues(const TLineShape& AShape, std::span<const TEventValue> AValues) {
  if (!std::all_of(AValues.begin(), AValues.end(), ReadsBackExactly)) return std::nullopt;
  TRelationalRecord record;
  for (const size_t i : AShape.ByColumn) record.emplace_hint(record.end(), AShape.Columns[i], RowValue(AValues[i]));
  return record;
}

// The code unit of a "\uXXXX" at the front of AText with the writer's
// upper-case digits; -1 for anything else.
int32_t UnitEscape(std::string_view AText) {
  if (AText.size() < 6 || !AText.starts_with("\\u")) return -1;
  int32_t unit = 0;
  for (const char c : AText.substr(2, 4)) {
    if (c >= '0' && c <= '9')
      unit = unit * 16 + (c - '0');
    else if (c >= 'A' && c <= 'F')
      unit = unit * 16 + (c - 'A' + 10);
    else
      return -1;
  }
  return unit;
}

// Each Skip* reads past a value at the front of ARest written exactly as the
// writer writes it, and is false for any other text.

// ASCII alone, as AppendJsonString writes it for pure ASCII: a character
// below 128 raw unless it has a short escape or is a control character
// without one; every other code unit as \uXXXX, a surrogate only in a pair.
bool SkipText(std::string_view& ARest) {
  if (!ARest.starts_with('"')) return false;
  size_t i = 1;
  while (i < ARest.size()) {
    // Most characters stand for themselves.
    const auto c = static_cast<unsigned char>(ARest[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '/') {
      ++i;
      continue;
    }
    if (c == '"') {
      ARest.remove_prefix(i + 1);
      return true;
    }
    if (c != '\\') return false;
    if (i + 1 < ARest.size() && std::string_view("\"\\/bfnrt").find(ARest[i + 1]) != std::string_view::npos) {
      i += 2;
      continue;
    }
    const int32_t unit = UnitEscape(ARest.substr(i));
    const bool shortEscape = unit == '\b' || unit == '\t' || unit == '\n' || unit == '\f' || unit == '\r';
    if (unit < 0 || shortEscape || (unit >= 0x20 && unit < 0x80) || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
    i += 6;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const int32_t low = UnitEscape(ARest.substr(i));
      if (low < 0xDC00 || low > 0xDFFF) return false;
      i += 6;
    }
  }
  return false;
}

// The run of characters AIn takes at the front of ARest, read past.
template <class TIn>
std::string_view TakeRun(std::string_view& ARest, TIn AIn) {
  size_t size = 0;
  while (size < ARest.size() && AIn(ARest[size])) ++size;
  const std::string_view run = ARest.substr(0, size);
  ARest.remove_prefix(size);
  return run;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A finite number in the one form the writer gives its value.
bool SkipReal(std::string_view& ARest) {
  const std::string_view text =
      TakeRun(ARest, [](char c) { return IsDigit(c) || c == '-' || c == '.' || c == 'e' || c == '+'; });
  // A whole day of at most 15 digits is exact, and written as its digits and ".0".
  const std::string_view whole = text.substr(text.starts_with('-') ? 1 : 0);
  if (whole.ends_with(".0") && whole.size() >= 3 && whole.size() <= 17 && (whole[0] != '0' || whole.size() == 3) &&
      std::all_of(whole.begin(), whole.end() - 2, IsDigit))
    return true;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  char digits[64];
  return error == std::errc() && end == text.data() + text.size() && DayNumberText(value, digits) == text;
}

// A 32-bit integer in its one decimal form.
bool SkipInteger(std::string_view& ARest) {
  const std::string_view text = TakeRun(ARest, [](char c) { return IsDigit(c) || c == '-'; });
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  char digits[16];
  return error == std::errc() && end == text.data() + text.size() &&
         std::string_view(digits, std::to_chars(digits, digits + sizeof digits, value).ptr) == text;
}

bool SkipWord(std::string_view& ARest, std::string_view AWord) {
  // Eight bytes at a time in place: the words are short, and a call to compare them costs more.
  if (ARest.size() < AWord.size()) return false;
  size_t i = 0;
  for (; i + 8 <= AWord.size(); i += 8) {
    uint64_t rest = 0, word = 0;
    std::memcpy(&rest, ARest.data() + i, 8);
    std::memcpy(&word, AWord.data() + i, 8);
    if (rest != word) return false;
  }
  for (; i < AWord.size(); ++i)
    if (ARest[i] != AWord[i]) return false;
  ARest.remove_prefix(AWord.size());
  return true;
}

bool SkipTexts(std::string_view& ARest) {
  if (!SkipWord(ARest, "[")) return false;
  if (SkipWord(ARest, "]")) return true;
  while (SkipText(ARest))
    if (SkipWord(ARest, "]"))
      return true;
    else if (!SkipWord(ARest, ","))
      return false;
  return false;
}

bool SkipValue(std::string_view& ARest, TKeyKind AKind) {
  switch (AKind) {
    case kkText: return SkipText(ARest);
    case kkReal: return SkipReal(ARest);
    case kkInteger: return SkipInteger(ARest);
    case kkBoolean: return SkipWord(ARest, "true") || SkipWord(ARest, "false");
    case kkStrings: return SkipTexts(ARest);
  }
  return false;
}

// The event id as ALine writes it, quotes included, when ALine is exactly
// the line the writer makes of an event of AShape with an id; empty for any
// other line.
std::string_view WrittenIdOf(std::string_view ALine, const TLineShape& AShape) {
  std::string_view rest = ALine;
  std::string_view id;
  for (size_t i = 0; i < AShape.Keys.size(); ++i) {
    if (!SkipWord(rest, AShape.Heads[i])) return {};
    const char* value = rest.data();
    if (!SkipValue(rest, AShape.Keys[i].Kind)) return {};
    if (i == 0) id = std::string_view(value, rest.data());
  }
  // An event without an id ("") stands for none.
  return rest == "}" && id.size() > 2 ? id : std::string_view();
}

// The event id as written, quotes included, when ALine is exactly the line
// the writer makes of an event of either kind; empty otherwise.
std::string_view WrittenIdOfEvent(std::string_view ALine) {
  const std::string_view id = WrittenIdOf(ALine, AnswerShape());
  return id.empty() ? WrittenIdOf(ALine, OverrideShape()) : id;
}

// An event's whole line that ends ALine.
std::string_view WholeTailOf(std::string_view ALine) {
  // Most lines are whole.
  if (!WrittenIdOfEvent(ALine).empty()) return ALine;
  // No text of a line holds an unescaped quotation mark, so a line's opening
  // stands only at its start: a whole line can only open at the last one.
  const size_t start = ALine.rfind(R"({"event_id":")");
  if (start == std::string_view::npos || start == 0) return {};
  const std::string_view tail = ALine.substr(start);
  return WrittenIdOfEvent(tail).empty() ? std::string_view() : tail;
}

// The member under AKey, nil when the object is nil or lacks it.
const nlohmann::json* Member(const nlohmann::json* AObject, const std::string& AKey) {
  if (!AObject || !AObject->is_object()) return nullptr;
  const auto found = AObject->find(AKey);
  return found == AObject->end() ? nullptr : &*found;
}

}  // namespace

std::string TSRSEventLines::BuildAnswerEventLine(const TSRSAnswerEvent& AEvent) {
  KOVA_TRACK();
  return BuildLine(AnswerShape(), AnswerValues(AEvent));
}

std::string TSRSEventLines::BuildOverrideEventLine(const TSRSOverrideEvent& AEvent) {
  KOVA_TRACK();
  return BuildLine(OverrideShape(), OverrideValues(AEvent));
}

TRelationalRecord TSRSEventLines::AnswerEventRecord(const std::string& ALine) {
  KOVA_TRACK();
  return RecordFromLine(ALine, "IngestAnswerEventLine", AnswerShape());
}

TRelationalRecord TSRSEventLines::AnswerEventRecord(const TSRSAnswerEvent& AEvent, const std::string& ALine) {
  KOVA_TRACK();
  // Parsing the line back costs more than the insert it feeds.
  if (std::optional<TRelationalRecord> record = RecordFromValues(AnswerShape(), AnswerValues(AEvent)))
    return std::move(*record);
  return AnswerEventRecord(ALine);
}

TRelationalRecord TSRSEventLines::OverrideEventRecord(const std::string& ALine) {
  KOVA_TRACK();
  return RecordFromLine(ALine, "IngestOverrideEventLine", OverrideShape());
}

TSRSAnswerEvent* TSRSEventLines::BuildAnswerEvent(TKovaObject* AOwner, const TRelationalRecord& ARow) {
  KOVA_TRACK();
  // Freed again when a column is missing.
  TOwnedPtr<TSRSAnswerEvent> e(New<TSRSAnswerEvent>(AOwner));
  e->EventId = Rows::GetStringValue(ARow, "uuid");
  e->UserId = Rows::GetStringValue(ARow, "user_uuid");
  e->DeckId = Rows::GetStringValue(ARow, "deck_uuid");
  e->SessionId = Rows::GetStringValue(ARow, "session_uuid");
  e->TimestampUTC = Rows::GetDoubleValue(ARow, "timestamp_utc");
  e->ResponseTimeMs = Rows::GetIntegerValue(ARow, "response_time_ms");
  e->Correct = Rows::GetBooleanValue(ARow, "correct");
  e->IsFirstShowingToday = Rows::GetBooleanValue(ARow, "is_first_showing_today");
  e->IsDopamineCard = Rows::GetBooleanValue(ARow, "is_dopamine_card");
  e->TotalExposuresBefore = Rows::GetIntegerValue(ARow, "total_exposures_before");
  e->CardId = Rows::GetStringValue(ARow, "card_uuid");
  e->AlgoVersion = Rows::GetStringValue(ARow, "algo_version");
  e->CardType = static_cast<TSRSQueryType>(Rows::GetIntegerValue(ARow, "card_type"));
  e->ChosenAnswerId = Rows::GetStringValue(ARow, "chosen_answer_uuid");
  e->CorrectAnswerId = Rows::GetStringValue(ARow, "correct_answer_uuid");
  e->DistractorIds = Rows::JsonArrayToStrings(Rows::GetStringValue(ARow, "distractor_ids"));
  e->InputMode = static_cast<TSRSInputMode>(Rows::GetIntegerValue(ARow, "input_mode"));
  e->UserInput = Rows::GetStringValue(ARow, "user_input");
  e->ErrorType = Rows::GetStringValue(ARow, "error_type");
  e->EditDistance = Rows::GetIntegerValue(ARow, "edit_distance");
  e->StageBefore = Rows::GetIntegerValue(ARow, "stage_before");
  e->IntervalBefore = Rows::GetIntegerValue(ARow, "interval_before");
  e->DueDateBefore = Rows::GetDoubleValue(ARow, "due_date_before");
  e->DaysOverdue = Rows::GetIntegerValue(ARow, "days_overdue");
  e->LapseCountBefore = Rows::GetIntegerValue(ARow, "lapse_count_before");
  e->ConsecutiveCorrectBefore = Rows::GetIntegerValue(ARow, "consecutive_correct_before");
  e->LocalDate = Rows::GetDoubleValue(ARow, "local_date");
  e->DeviceType = Rows::GetStringValue(ARow, "device_type");
  e->DeviceOS = Rows::GetStringValue(ARow, "device_os");
  e->TimeOfDayLocal = Rows::GetStringValue(ARow, "time_of_day_local");
  return e.release();
}

TSRSOverrideEvent* TSRSEventLines::BuildOverrideEvent(TKovaObject* AOwner, const TRelationalRecord& ARow) {
  KOVA_TRACK();
  // Freed again when a column is missing.
  TOwnedPtr<TSRSOverrideEvent> e(New<TSRSOverrideEvent>(AOwner));
  e->EventId = Rows::GetStringValue(ARow, "uuid");
  e->UserId = Rows::GetStringValue(ARow, "user_uuid");
  e->DeckId = Rows::GetStringValue(ARow, "deck_uuid");
  e->CardId = Rows::GetStringValue(ARow, "card_uuid");
  e->TimestampUTC = Rows::GetDoubleValue(ARow, "timestamp_utc");
  e->OverrideType = static_cast<TSRSOverrideType>(Rows::GetIntegerValue(ARow, "override_type"));
  e->NewStage = Rows::GetIntegerValue(ARow, "new_stage");
  e->PreviousStage = Rows::GetIntegerValue(ARow, "previous_stage");
  return e.release();
}

std::string TSRSEventLines::JsonGetString(const nlohmann::json* AObject, const std::string& AKey) {
  KOVA_TRACK();
  const nlohmann::json* value = Member(AObject, AKey);
  return value ? Rows::JsonValueText(*value) : std::string();
}

int32_t TSRSEventLines::JsonGetInteger(const nlohmann::json* AObject, const std::string& AKey) {
  KOVA_TRACK();
  const nlohmann::json* value = Member(AObject, AKey);
  return value ? Rows::JsonValueInteger(*value) : 0;
}

double TSRSEventLines::JsonGetDouble(const nlohmann::json* AObject, const std::string& AKey) {
  KOVA_TRACK();
  const nlohmann::json* value = Member(AObject, AKey);
  if (!value) return 0;
  if (value->is_number()) return value->get<double>();
  std::string text = Rows::JsonValueText(*value);
  const std::string separator = UserDecimalSeparator();
  if (separator != ".") {
    // Only the user's separator parts whole and fraction; a point is no number there.
    if (text.find('.') != std::string::npos) return 0;
    KOVA_STRING_REPLACE_WARNING_OFF
    if (const size_t at = text.find(separator); at != std::string::npos) text.replace(at, separator.size(), ".");
    KOVA_STRING_REPLACE_WARNING_ON
  }
  double number = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  return error == std::errc() && stop == end ? number : 0;
}

bool TSRSEventLines::JsonGetBoolean(const nlohmann::json* AObject, const std::string& AKey) {
  KOVA_TRACK();
  const nlohmann::json* value = Member(AObject, AKey);
  if (!value) return false;
  if (value->is_boolean()) return value->get<bool>();
  if (value->is_number()) return Rows::JsonValueInteger(*value) != 0;
  const std::string text = Rows::JsonValueText(*value);
  return SameText(text, "true") || text == "1";
}

TStringArray TSRSEventLines::JsonGetStrings(const nlohmann::json* AObject, const std::string& AKey) {
  KOVA_TRACK();
  const nlohmann::json* value = Member(AObject, AKey);
  TStringArray values;
  if (value && value->is_array())
    for (const nlohmann::json& element : *value)
      if (!element.is_null()) values.push_back(Rows::JsonValueText(element));
  return values;
}

std::string_view TSRSEventLines::WholeEventLine(std::string_view ALine) {
  KOVA_TRACK();
  return WholeTailOf(ALine);
}

std::string TSRSEventLines::EventIdOfLine(std::string_view ALine) {
  KOVA_TRACK();
  return EventIdOfWholeLine(WholeTailOf(ALine));
}

std::string TSRSEventLines::EventIdOfWholeLine(std::string_view AWholeLine) {
  KOVA_TRACK();
  // Both kinds write the id first: only its text is read again.
  std::string_view rest = AWholeLine;
  if (!SkipWord(rest, AnswerShape().Heads[0])) return "";
  const std::string_view written = rest;
  if (!SkipText(rest)) return "";
  const std::string_view id = written.substr(0, written.size() - rest.size());
  // Ids are plain ASCII but for a rare escape.
  if (id.find('\\') == std::string_view::npos) return std::string(id.substr(1, id.size() - 2));
  return nlohmann::json::parse(id).get<std::string>();
}

bool TSRSEventLines::IsOverrideWholeLine(std::string_view AWholeLine) {
  KOVA_TRACK();
  // Both kinds open with four texts; then an answer names its session, an override its time.
  const TLineShape& shape = OverrideShape();
  std::string_view rest = AWholeLine;
  for (size_t i = 0; i < 4; ++i)
    if (!SkipWord(rest, shape.Heads[i]) || !SkipText(rest)) return false;
  return SkipWord(rest, shape.Heads[4]);
}

std::string TSRSEventLines::LearnerOfLine(const std::string& ALine) {
  KOVA_TRACK();
  // Both kinds write the learner second, right after the event's id.
  static const std::string kHead = ",\"user_uuid\":\"";
  const size_t head = ALine.find(kHead);
  if (head == std::string::npos) return "";
  const size_t from = head + kHead.size();
  size_t end = from;
  while (end < ALine.size() && ALine[end] != '"') end += ALine[end] == '\\' ? 2 : 1;
  return end < ALine.size() ? ALine.substr(from, end - from) : "";
}

std::string TSRSEventLines::FormatDayNumber(double AValue) {
  KOVA_TRACK();
  std::string text;
  AppendDayNumber(text, AValue);
  return text;
}

}  // namespace Kova
