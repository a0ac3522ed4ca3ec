#include "Kova.SRS.Storage.Rows.h"

#include <algorithm>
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
  KOVA_ASSERT(found != ARow.end(),
              Format("Column \"%s\" not found in record. Schema mismatch -- check database vs code column names.",
                     AColumn));
  return found->second;
}

// The whole text as a decimal integer of type T; 0 when it is none.
template <class T>
T ParseInteger(const std::string& AText) {
  T value = 0;
  const char* end = AText.data() + AText.size();
  const auto [stop, error] = std::from_chars(AText.data(), end, value);
  return error == std::errc() && stop == end ? value : 0;
}

// The elements of a JSON array text, converted in order; no elements for
// anything but an array.
template <class T, class F>
std::vector<T> JsonArrayTo(const std::string& AText, F AConvert) {
  std::vector<T> values;
  if (std::all_of(AText.begin(), AText.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; }))
    return values;
  const nlohmann::json parsed = nlohmann::json::parse(AText, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_array()) return values;
  for (const nlohmann::json& element : parsed)
    if (!element.is_null()) values.push_back(AConvert(element));
  return values;
}

template <class T>
std::string NumbersToJsonArray(const std::vector<T>& AValues) {
  std::string text = "[";
  for (size_t i = 0; i < AValues.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(AValues[i]);
  }
  return text + "]";
}

void AppendUnicodeEscape(std::string& AOut, unsigned AUnit) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\u%04X", AUnit);
  AOut += escape;
}

// One character below 128.
void AppendAscii(std::string& AOut, unsigned AChar) {
  switch (AChar) {
    case '"': AOut += "\\\""; break;
    case '\\': AOut += "\\\\"; break;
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

}  // namespace

std::string TSRSStorageRows::GetStringValue(const TRelationalRecord& ARow, const std::string& AColumn) {
  KOVA_TRACK("TSRSStorageRows.GetStringValue");
  const TRelationalValue& value = ColumnValue(ARow, AColumn);
  return value.IsEmpty() ? std::string() : value.AsText();
}

int32_t TSRSStorageRows::GetIntegerValue(const TRelationalRecord& ARow, const std::string& AColumn) {
  KOVA_TRACK("TSRSStorageRows.GetIntegerValue");
  const TRelationalValue& value = ColumnValue(ARow, AColumn);
  if (value.IsEmpty()) return 0;
  if (value.Kind() == rvkBoolean) return value.AsBoolean() ? 1 : 0;
  return value.AsInt32();
}

int64_t TSRSStorageRows::GetInt64Value(const TRelationalRecord& ARow, const std::string& AColumn) {
  KOVA_TRACK("TSRSStorageRows.GetInt64Value");
  const TRelationalValue& value = ColumnValue(ARow, AColumn);
  if (value.IsEmpty()) return 0;
  // The data layer reads a 64-bit column back as 32 bits whenever the value fits.
  if (value.Kind() == rvkInt32) return value.AsInt32();
  return value.AsInt64();
}

bool TSRSStorageRows::GetBooleanValue(const TRelationalRecord& ARow, const std::string& AColumn) {
  KOVA_TRACK("TSRSStorageRows.GetBooleanValue");
  const TRelationalValue& value = ColumnValue(ARow, AColumn);
  if (value.IsEmpty()) return false;
  if (value.Kind() == rvkInt32) return value.AsInt32() != 0;
  if (value.Kind() == rvkInt64) return value.AsInt64() != 0;
  return value.AsBoolean();
}

double TSRSStorageRows::GetDoubleValue(const TRelationalRecord& ARow, const std::string& AColumn) {
  KOVA_TRACK("TSRSStorageRows.GetDoubleValue");
  const TRelationalValue& value = ColumnValue(ARow, AColumn);
  if (value.IsEmpty()) return 0;
  if (value.Kind() == rvkInt32) return value.AsInt32();
  if (value.Kind() == rvkInt64) return static_cast<double>(value.AsInt64());
  return value.AsDouble();
}

void TSRSStorageRows::SetField(TRelationalRecord& ARecord, const std::string& AColumn, const TRelationalValue& AValue) {
  KOVA_TRACK("TSRSStorageRows.SetField");
  ARecord[AColumn] = AValue;
}

bool TSRSStorageRows::RecordIsEmpty(const TRelationalRecord& ARow) {
  KOVA_TRACK("TSRSStorageRows.RecordIsEmpty");
  return ARow.empty();
}

TStringArray TSRSStorageRows::JsonArrayToStrings(const std::string& AText) {
  KOVA_TRACK("TSRSStorageRows.JsonArrayToStrings");
  return JsonArrayTo<std::string>(AText, JsonValueText);
}

TIntegerArray TSRSStorageRows::JsonArrayToIntegers(const std::string& AText) {
  KOVA_TRACK("TSRSStorageRows.JsonArrayToIntegers");
  return JsonArrayTo<int32_t>(AText, JsonValueInteger);
}

TInt64Array TSRSStorageRows::JsonArrayToInt64s(const std::string& AText) {
  KOVA_TRACK("TSRSStorageRows.JsonArrayToInt64s");
  return JsonArrayTo<int64_t>(AText,
                              [](const nlohmann::json& AValue) { return ParseInteger<int64_t>(JsonValueText(AValue)); });
}

std::string TSRSStorageRows::StringsToJsonArray(const TStringArray& AValues) {
  KOVA_TRACK("TSRSStorageRows.StringsToJsonArray");
  std::string text = "[";
  for (size_t i = 0; i < AValues.size(); ++i) {
    if (i > 0) text += ',';
    AppendJsonString(text, AValues[i], false);
  }
  return text + "]";
}

std::string TSRSStorageRows::IntegersToJsonArray(const TIntegerArray& AValues) {
  KOVA_TRACK("TSRSStorageRows.IntegersToJsonArray");
  return NumbersToJsonArray(AValues);
}

std::string TSRSStorageRows::Int64sToJsonArray(const TInt64Array& AValues) {
  KOVA_TRACK("TSRSStorageRows.Int64sToJsonArray");
  return NumbersToJsonArray(AValues);
}

TSRSCardState TSRSStorageRows::BuildCardState(const TRelationalRecord& ARow) {
  KOVA_TRACK("TSRSStorageRows.BuildCardState");
  TSRSCardState state;
  state.CardId = GetStringValue(ARow, "card_uuid");
  state.Stage = GetIntegerValue(ARow, "stage");
  state.IntervalDays = GetIntegerValue(ARow, "interval_days");
  state.DueDate = GetDoubleValue(ARow, "due_date");
  state.LastShownDate = GetDoubleValue(ARow, "last_shown_date");
  state.LapseCount = GetIntegerValue(ARow, "lapse_count");
  state.IsLeech = GetBooleanValue(ARow, "is_leech");
  state.TotalExposures = GetIntegerValue(ARow, "total_exposures");
  state.TotalSRSExposures = GetIntegerValue(ARow, "total_srs_exposures");
  return state;
}

void TSRSStorageRows::AppendJsonString(std::string& AOut, const std::string& AText, bool AAsciiOnly) {
  KOVA_TRACK("TSRSStorageRows.AppendJsonString");
  AOut += '"';
  if (AAsciiOnly) {
    for (const char16_t unit : Utf8ToUtf16(AText)) {
      if (unit < 0x80)
        AppendAscii(AOut, unit);
      else
        AppendUnicodeEscape(AOut, unit);
    }
  } else {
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

std::string TSRSStorageRows::JsonValueText(const nlohmann::json& AValue) {
  KOVA_TRACK("TSRSStorageRows.JsonValueText");
  if (AValue.is_string()) return AValue.get<std::string>();
  if (AValue.is_null()) return std::string();
  return AValue.dump();
}

int32_t TSRSStorageRows::JsonValueInteger(const nlohmann::json& AValue) {
  KOVA_TRACK("TSRSStorageRows.JsonValueInteger");
  if (AValue.is_number_integer()) return static_cast<int32_t>(AValue.get<int64_t>());
  if (AValue.is_number_float())
    return static_cast<int32_t>(std::clamp(std::trunc(AValue.get<double>()), double{INT32_MIN}, double{INT32_MAX}));
  return ParseInteger<int32_t>(JsonValueText(AValue));
}

}  // namespace Kova
