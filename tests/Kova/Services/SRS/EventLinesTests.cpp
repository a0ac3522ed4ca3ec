// Event lines: the exact text of answer and override lines, their escapes and
// number forms, the row a line becomes (also when keys are missing), the
// tolerant JSON readers and the event built back from a row.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Storage.EventLines.h"
#include "RaisedMessage.h"
#include "StorageTestSupport.h"
#include "UserDecimalSeparator.h"

namespace Kova {
namespace {

using Lines = TSRSEventLines;
using Testing::FullAnswerEvent;
using Testing::FullAnswerLine;
using Testing::RaisedMessage;

class SRSEventLines : public ::testing::Test {
protected:
  TOwnedPtr<Testing::TTestRoot> Root{New<Testing::TTestRoot>()};
};

TEST_F(SRSEventLines, AnAnswerAndAnOverrideLineHaveTheirKeysInOrder) {
  EXPECT_EQ(Lines::BuildAnswerEventLine(*FullAnswerEvent(Root.get())), FullAnswerLine);

  TSRSOverrideEvent* e = Testing::ResetOverrideEvent(Root.get(), "ov-1");
  e->OverrideType = otSetStage;
  e->NewStage = 5;
  e->PreviousStage = 1;
  EXPECT_EQ(Lines::BuildOverrideEventLine(*e),
            R"({"event_id":"ov-1","user_uuid":"user-1","deck_uuid":"es-nl","card_uuid":"card-1",)"
            R"("timestamp_utc":46000.5,"override_type":2,"new_stage":5,"previous_stage":1})");

  // An empty list and empty texts are still written.
  TSRSAnswerEvent* empty = New<TSRSAnswerEvent>(Root.get());
  const std::string line = Lines::BuildAnswerEventLine(*empty);
  EXPECT_NE(line.find(R"("event_id":"","user_uuid":"")"), std::string::npos) << line;
  EXPECT_NE(line.find(R"("distractor_ids":[],)"), std::string::npos) << line;
  EXPECT_NE(line.find(R"("timestamp_utc":0.0,)"), std::string::npos) << line;
}

TEST_F(SRSEventLines, TextIsEscapedToPureAsciiAndReadsBackUnchanged) {
  const struct { std::string input; const char* escaped; } cases[] = {
      {"\xC3\x91" "and\xC3\xBA", R"(\u00D1and\u00FA)"},       // accented letters
      {"1/2", R"(1\/2)"},                                      // solidus
      {"\"q\" \\", R"(\"q\" \\)"},                             // quotation mark, reverse solidus
      {"a\tb\nc\r\b\f", R"(a\tb\nc\r\b\f)"},                   // short escapes
      {std::string("\x01\x1F") + '\0' + "\x7F", "\\u0001\\u001F\\u0000\x7F"},  // other control characters
      {"\xF0\x9F\x98\x80", R"(\uD83D\uDE00)"},                 // a surrogate pair
  };
  for (const auto& c : cases) {
    const std::string line = Lines::BuildAnswerEventLine(*FullAnswerEvent(Root.get(), c.input));
    EXPECT_NE(line.find("\"user_input\":\"" + std::string(c.escaped) + "\","), std::string::npos) << line;
    for (const char ch : line) ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << line;
    EXPECT_EQ(Lines::AnswerEventRecord(line).at("user_input"), TRelationalValue(c.input)) << c.escaped;
  }
}

TEST_F(SRSEventLines, DayNumbersKeepSeventeenDigitsAndAPoint) {
  const struct { double value; const char* text; } cases[] = {
      {0, "0.0"}, {46000, "46000.0"}, {46000.5, "46000.5"}, {-2, "-2.0"}, {0.1, "0.10000000000000001"}, {1e20, "1e+20"}};
  for (const auto& c : cases) EXPECT_EQ(Lines::FormatDayNumber(c.value), c.text) << c.text;
  const double moment = 46000.0 + 13.0 / 24 + 7.0 / 86400 + 0.123 / 86400;
  EXPECT_EQ(std::stod(Lines::FormatDayNumber(moment)), moment);
}

TEST_F(SRSEventLines, ALineBecomesARowUnderTheEventId) {
  const TRelationalRecord row = Lines::AnswerEventRecord(FullAnswerLine);
  ASSERT_EQ(row.size(), 30u);
  EXPECT_EQ(row.count("event_id"), 0u);
  EXPECT_EQ(row.at("uuid"), TRelationalValue("01J0E1"));
  EXPECT_EQ(row.at("timestamp_utc"), TRelationalValue(46000.375));
  EXPECT_EQ(row.at("card_type"), TRelationalValue(int32_t{1}));
  EXPECT_EQ(row.at("correct"), TRelationalValue(true));
  EXPECT_EQ(row.at("distractor_ids"), TRelationalValue(R"(["card-1","card-3"])"));

  // Every missing key gives the empty value of its kind.
  const TRelationalRecord sparse = Lines::AnswerEventRecord(R"({"event_id":"e1","user_uuid":"u1"})");
  ASSERT_EQ(sparse.size(), 30u);
  EXPECT_EQ(sparse.at("uuid"), TRelationalValue("e1"));
  EXPECT_EQ(sparse.at("user_uuid"), TRelationalValue("u1"));
  EXPECT_EQ(sparse.at("session_uuid"), TRelationalValue(""));
  EXPECT_EQ(sparse.at("local_date"), TRelationalValue(0.0));
  EXPECT_EQ(sparse.at("stage_before"), TRelationalValue(int32_t{0}));
  EXPECT_EQ(sparse.at("is_dopamine_card"), TRelationalValue(false));
  EXPECT_EQ(sparse.at("distractor_ids"), TRelationalValue("[]"));

  const TRelationalRecord override = Lines::OverrideEventRecord(R"({"event_id":"o1","new_stage":"4"})");
  EXPECT_EQ(override, (TRelationalRecord{{"uuid", "o1"},
                                         {"user_uuid", ""},
                                         {"deck_uuid", ""},
                                         {"card_uuid", ""},
                                         {"timestamp_utc", 0.0},
                                         {"override_type", int32_t{0}},
                                         {"new_stage", int32_t{4}},
                                         {"previous_stage", int32_t{0}}}));

  for (const char* bad : {"", "not json", "[1,2]", "\"text\"", R"({"event_id":"e1")"}) {
    EXPECT_EQ(RaisedMessage([&] { Lines::AnswerEventRecord(bad); }), "IngestAnswerEventLine: Invalid JSON line") << bad;
    EXPECT_EQ(RaisedMessage([&] { Lines::OverrideEventRecord(bad); }), "IngestOverrideEventLine: Invalid JSON line");
  }
}

// The row of an event is the row its line gives, whatever the texts and numbers hold.
TEST_F(SRSEventLines, AnEventsRowIsTheRowOfItsLine) {
  const struct { const char* name; std::string input; std::string distractor; double time; } cases[] = {
      {"ascii", "la casa", "card-1", 46000.375},
      {"escapes and controls", std::string("\"q\"/\\\t\x01") + '\0' + "\x7F", "c/\"1\"", 46000.0},
      {"accented", "\xC3\x91" "and\xC3\xBA", "card-\xC3\xBA", 0.1},
      {"surrogate pair", "\xF0\x9F\x98\x80", "card-1", 1e20},
      {"cut-off UTF-8", "ab\xC3", "card-1", -0.0},
      {"encoded surrogate", "\xED\xA0\x80", "\xFF", 46000.0 + 13.0 / 24 + 0.123 / 86400},
  };
  for (const auto& c : cases) {
    TSRSAnswerEvent* e = FullAnswerEvent(Root.get(), c.input);
    e->DistractorIds = {c.distractor, "card-3"};
    e->TimestampUTC = c.time;
    const std::string line = Lines::BuildAnswerEventLine(*e);
    EXPECT_EQ(Lines::AnswerEventRecord(*e, line), Lines::AnswerEventRecord(line)) << c.name;
  }
  TSRSAnswerEvent* empty = New<TSRSAnswerEvent>(Root.get());
  EXPECT_EQ(Lines::AnswerEventRecord(*empty, Lines::BuildAnswerEventLine(*empty)),
            Lines::AnswerEventRecord(Lines::BuildAnswerEventLine(*empty)));

  // A number no line can hold fails as its line does.
  TSRSAnswerEvent* broken = FullAnswerEvent(Root.get());
  broken->DueDateBefore = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(RaisedMessage([&] { Lines::AnswerEventRecord(*broken, Lines::BuildAnswerEventLine(*broken)); }),
            "IngestAnswerEventLine: Invalid JSON line");
}

TEST_F(SRSEventLines, TheJsonReadersConvertWhatTheyFind) {
  const nlohmann::json o = nlohmann::json::parse(
      R"({"s":"12","x":"x","n":3.9,"i":-4,"t":"TRUE","one":"1","yes":"yes","zero":0,"two":2,"b":true,"d":"2.5",)"
      R"("list":["a",1,null],"obj":{"a":1}})");
  EXPECT_EQ(Lines::JsonGetString(&o, "i"), "-4");
  EXPECT_EQ(Lines::JsonGetString(&o, "s"), "12");
  EXPECT_EQ(Lines::JsonGetString(&o, "missing"), "");
  EXPECT_EQ(Lines::JsonGetString(nullptr, "s"), "");

  const struct { const char* key; int32_t value; } integers[] = {{"s", 12}, {"x", 0}, {"n", 3}, {"i", -4}, {"missing", 0}};
  for (const auto& c : integers) EXPECT_EQ(Lines::JsonGetInteger(&o, c.key), c.value) << c.key;

  EXPECT_EQ(Lines::JsonGetDouble(&o, "n"), 3.9);
  EXPECT_EQ(Lines::JsonGetDouble(&o, "d"), 2.5);
  EXPECT_EQ(Lines::JsonGetDouble(&o, "x"), 0.0);
  EXPECT_EQ(Lines::JsonGetDouble(nullptr, "n"), 0.0);

  const struct { const char* key; bool value; } booleans[] = {
      {"b", true}, {"t", true}, {"one", true}, {"two", true}, {"zero", false}, {"yes", false}, {"missing", false}};
  for (const auto& c : booleans) EXPECT_EQ(Lines::JsonGetBoolean(&o, c.key), c.value) << c.key;

  EXPECT_EQ(Lines::JsonGetStrings(&o, "list"), (TStringArray{"a", "1"}));
  EXPECT_EQ(Lines::JsonGetStrings(&o, "obj"), TStringArray{});
  EXPECT_EQ(Lines::JsonGetStrings(&o, "s"), TStringArray{});
  EXPECT_EQ(Lines::JsonGetStrings(nullptr, "list"), TStringArray{});
}

#ifdef _WIN32
TEST_F(SRSEventLines, UnderADecimalCommaALineKeepsItsPointAndATextReadsWithTheComma) {
  Testing::TUserDecimalSeparator comma(L",");
  ASSERT_EQ(UserDecimalSeparator(), ",");
  EXPECT_EQ(Lines::FormatDayNumber(46000.5), "46000.5");
  const std::string line = Lines::BuildAnswerEventLine(*FullAnswerEvent(Root.get()));
  EXPECT_EQ(line, FullAnswerLine);
  EXPECT_EQ(Lines::AnswerEventRecord(line).at("timestamp_utc"), TRelationalValue(46000.375));

  const nlohmann::json o = nlohmann::json::parse(R"({"d":"2,5","point":"2.5","n":3.25})");
  EXPECT_EQ(Lines::JsonGetDouble(&o, "d"), 2.5);
  // A text follows the user's number format alone.
  EXPECT_EQ(Lines::JsonGetDouble(&o, "point"), 0.0);
  EXPECT_EQ(Lines::JsonGetDouble(&o, "n"), 3.25);
}
#endif

TEST_F(SRSEventLines, AnEventBuiltFromTheRowOfItsLineIsTheSameEvent) {
  TSRSAnswerEvent* original = FullAnswerEvent(Root.get(), "ma\xC3\xB1" "ana");
  TRelationalRecord row = Lines::AnswerEventRecord(Lines::BuildAnswerEventLine(*original));
  TSRSAnswerEvent* copy = Lines::BuildAnswerEvent(Root.get(), row);
  EXPECT_EQ(copy->Owner(), Root.get());
  Testing::ExpectSameEvent(*copy, *original);

  row.erase("device_os");
  const int32_t owned = Root->OwnedObjectCount();
  EXPECT_NE(RaisedMessage([&] { Lines::BuildAnswerEvent(Root.get(), row); }).find("Column \"device_os\" not found"),
            std::string::npos);
  EXPECT_EQ(Root->OwnedObjectCount(), owned);
}

}  // namespace
}  // namespace Kova
