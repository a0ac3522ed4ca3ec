#pragma once
// TSRSEventLines: the text and the rows of answer and override events.
// - A line is one compact JSON object, pure ASCII, every key always present
//   in a fixed order (30 for an answer, 8 for an override): texts as strings
//   (never null) with \uXXXX for every character above 127 (UTF-16 code units)
//   and for control characters without a short escape; the solidus escaped;
//   integers and enumeration ordinals in decimal; day numbers with at most 17
//   significant digits, "." and at least one decimal place (46000.0); booleans
//   as true and false.
// - The row of a line: the learner table's columns, "uuid" from "event_id",
//   "distractor_ids" as the JSON array text of a list column. A missing key
//   gives the empty value of its kind. Text that is not a JSON object raises
//   Exception "IngestAnswerEventLine: Invalid JSON line" (or Override).
// - The Json readers are tolerant: a nil object or missing key reads as the
//   empty value, a value of another kind is converted from its text.
// - The event builders read a learner row through the typed getters.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Kova.SRS.Types.h"
#include "Kova.Storage.Data.Value.h"

namespace Kova {

class TSRSEventLines {
public:
  TSRSEventLines() = delete;

  static std::string BuildAnswerEventLine(const TSRSAnswerEvent& AEvent);
  static std::string BuildOverrideEventLine(const TSRSOverrideEvent& AEvent);
  static TRelationalRecord AnswerEventRecord(const std::string& ALine);
  // The row of AEvent, whose line is ALine: the same row as from the line.
  static TRelationalRecord AnswerEventRecord(const TSRSAnswerEvent& AEvent, const std::string& ALine);
  static TRelationalRecord OverrideEventRecord(const std::string& ALine);
  // New events owned by AOwner.
  static TSRSAnswerEvent* BuildAnswerEvent(TKovaObject* AOwner, const TRelationalRecord& ARow);
  static TSRSOverrideEvent* BuildOverrideEvent(TKovaObject* AOwner, const TRelationalRecord& ARow);

  static std::string JsonGetString(const nlohmann::json* AObject, const std::string& AKey);
  static int32_t JsonGetInteger(const nlohmann::json* AObject, const std::string& AKey);
  // A text is read with the user's decimal separator alone (a point is no
  // decimal point where the user's separator is another).
  static double JsonGetDouble(const nlohmann::json* AObject, const std::string& AKey);
  // A number is true when its integer value is not 0, a text when it is
  // "true" in any case or exactly "1".
  static bool JsonGetBoolean(const nlohmann::json* AObject, const std::string& AKey);
  // The text of each element of an array that is not null.
  static TStringArray JsonGetStrings(const nlohmann::json* AObject, const std::string& AKey);
  // The part of ALine that is exactly the line the writer makes of an event
  // of either kind with an event id: all of ALine, or its tail when a torn
  // line's bytes run into it; empty when there is none. Read in one pass
  // over the bytes.
  static std::string_view WholeEventLine(std::string_view ALine);
  // The "event_id" of ALine's WholeEventLine; empty when it has none.
  static std::string EventIdOfLine(std::string_view ALine);
  // The "event_id" of a line WholeEventLine gave, read from its front alone.
  static std::string EventIdOfWholeLine(std::string_view AWholeLine);
  // Whether a line WholeEventLine gave is an override's, read from its front alone.
  static bool IsOverrideWholeLine(std::string_view AWholeLine);
  // The "user_uuid" a line of either kind names, read without parsing the
  // line (escapes are kept as written); empty when it names none.
  static std::string LearnerOfLine(const std::string& ALine);
  // A day number as a line writes it.
  static std::string FormatDayNumber(double AValue);
};

}  // namespace Kova
