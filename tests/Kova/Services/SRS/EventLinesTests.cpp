// Event lines: the exact text of answer and override lines, their escapes and
// number forms, the row a line becomes (also when keys are missing), the
// tolerant JSON readers and the event built back from a row.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Storage.EventLines.h"
#include "Kova.SRS.Storage.Rows.h"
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
  // The type goes into the line as its number, here 2 for otSetStage, so renumbering the enum
  // would change the meaning of lines already written.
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
  // Literals such as "\x91" "and" are split because a hex escape takes every hex digit after it
  // and would swallow the a. The zero byte is added as a character since it would end a C string.
  // 0x7F is ASCII already and is written as it is.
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
    // The key in front and the quotation mark and comma behind make the search match the whole
    // value, not just a piece of it.
    EXPECT_NE(line.find("\"user_input\":\"" + std::string(c.escaped) + "\","), std::string::npos) << line;
    for (const char ch : line) ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << line;
    EXPECT_EQ(Lines::AnswerEventRecord(line).at("user_input"), TRelationalValue(c.input)) << c.escaped;
  }
}

// Seventeen significant digits bring back any finite double exactly, which is why 0.1 shows its
// tail. A whole number gets .0 so that a JSON parser takes it for a real; 1e+20 has an exponent
// and needs no point.
TEST_F(SRSEventLines, DayNumbersKeepSeventeenDigitsAndAPoint) {
  const struct { double value; const char* text; } cases[] = {
      {0, "0.0"}, {46000, "46000.0"}, {46000.5, "46000.5"}, {-2, "-2.0"}, {0.1, "0.10000000000000001"}, {1e20, "1e+20"}};
  for (const auto& c : cases) EXPECT_EQ(Lines::FormatDayNumber(c.value), c.text) << c.text;
  const double moment = 46000.0 + 13.0 / 24 + 7.0 / 86400 + 0.123 / 86400;
  EXPECT_EQ(std::stod(Lines::FormatDayNumber(moment)), moment);
}

// The key event_id turns into the column uuid, and the distractor list is kept as one text that
// holds its JSON array.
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

  // The new stage comes as text and is still read as the number 4.
  const TRelationalRecord override = Lines::OverrideEventRecord(R"({"event_id":"o1","new_stage":"4"})");
  EXPECT_EQ(override, (TRelationalRecord{{"uuid", "o1"},
                                         {"user_uuid", ""},
                                         {"deck_uuid", ""},
                                         {"card_uuid", ""},
                                         {"timestamp_utc", 0.0},
                                         {"override_type", int32_t{0}},
                                         {"new_stage", int32_t{4}},
                                         {"previous_stage", int32_t{0}}}));

  // The array and the text are valid JSON but no object, and the last line lacks its closing
  // brace. Missing keys are forgiven, a line that is not a whole object is not.
  for (const char* bad : {"", "not json", "[1,2]", "\"text\"", R"({"event_id":"e1")"}) {
    EXPECT_EQ(RaisedMessage([&] { Lines::AnswerEventRecord(bad); }), "IngestAnswerEventLine: Invalid JSON line") << bad;
    EXPECT_EQ(RaisedMessage([&] { Lines::OverrideEventRecord(bad); }), "IngestOverrideEventLine: Invalid JSON line");
  }
}

// The row of an event is the row its line gives, whatever the texts and numbers hold.
TEST_F(SRSEventLines, AnEventsRowIsTheRowOfItsLine) {
  // One overload is given the event beside its line, the other the line alone, and both must give
  // the same row. The hard cases are values that may not survive the trip as they are: ill-formed
  // UTF-8 has no exact JSON escape, so the row must hold what the line gives back, or it would
  // depend on the way it was made.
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
  // JSON has no form for NaN, so the line does not parse, and the event must be refused with the
  // same message rather than stored with another number.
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

  // Numbers held in texts are converted, a fraction is cut off (3.9 gives 3), and a text that is
  // no number gives 0 like a missing key.
  const struct { const char* key; int32_t value; } integers[] = {{"s", 12}, {"x", 0}, {"n", 3}, {"i", -4}, {"missing", 0}};
  for (const auto& c : integers) EXPECT_EQ(Lines::JsonGetInteger(&o, c.key), c.value) << c.key;

  EXPECT_EQ(Lines::JsonGetDouble(&o, "n"), 3.9);
  EXPECT_EQ(Lines::JsonGetDouble(&o, "d"), 2.5);
  EXPECT_EQ(Lines::JsonGetDouble(&o, "x"), 0.0);
  EXPECT_EQ(Lines::JsonGetDouble(nullptr, "n"), 0.0);

  // Among texts, TRUE and 1 are true but yes is not; among numbers, 2 is true as well as 1 would
  // be in a text.
  const struct { const char* key; bool value; } booleans[] = {
      {"b", true}, {"t", true}, {"one", true}, {"two", true}, {"zero", false}, {"yes", false}, {"missing", false}};
  for (const auto& c : booleans) EXPECT_EQ(Lines::JsonGetBoolean(&o, c.key), c.value) << c.key;

  // A number in the list becomes its text and null is dropped. A value that is no array, be it an
  // object or a text, gives an empty list.
  EXPECT_EQ(Lines::JsonGetStrings(&o, "list"), (TStringArray{"a", "1"}));
  EXPECT_EQ(Lines::JsonGetStrings(&o, "obj"), TStringArray{});
  EXPECT_EQ(Lines::JsonGetStrings(&o, "s"), TStringArray{});
  EXPECT_EQ(Lines::JsonGetStrings(nullptr, "list"), TStringArray{});
}

#ifdef _WIN32
TEST_F(SRSEventLines, UnderADecimalCommaALineKeepsItsPointAndATextReadsWithTheComma) {
  Testing::TUserDecimalSeparator comma(L",");
  // Ends the test if the separator did not change: with a point in force, the checks below would
  // not show that a line ignores the setting.
  ASSERT_EQ(UserDecimalSeparator(), ",");
  EXPECT_EQ(Lines::FormatDayNumber(46000.5), "46000.5");
  const std::string line = Lines::BuildAnswerEventLine(*FullAnswerEvent(Root.get()));
  EXPECT_EQ(line, FullAnswerLine);
  EXPECT_EQ(Lines::AnswerEventRecord(line).at("timestamp_utc"), TRelationalValue(46000.375));

  // The grammar of JSON numbers knows only the point, so n is 3.25 whatever the user's format is;
  // d and point are texts and go by the setting.
  const nlohmann::json o = nlohmann::json::parse(R"({"d":"2,5","point":"2.5","n":3.25})");
  EXPECT_EQ(Lines::JsonGetDouble(&o, "d"), 2.5);
  // A text follows the user's number format alone.
  EXPECT_EQ(Lines::JsonGetDouble(&o, "point"), 0.0);
  EXPECT_EQ(Lines::JsonGetDouble(&o, "n"), 3.25);
}
#endif

// A line's keys in order, each with the kind of its value, as the writer writes them.
using TLineShape = std::vector<std::pair<std::string, nlohmann::json::value_t>>;

// Plain nlohmann::json sorts its keys, so the ordered variant is needed to see the writer's order.
// The kinds come from the values of the sample line: a day number has to stand there as 46000.0,
// since 46000 would be taken for an integer.
TLineShape ShapeOf(const std::string& ALine) {
  TLineShape shape;
  const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(ALine);
  for (const auto& [key, value] : parsed.items()) shape.emplace_back(key, value.type());
  return shape;
}

// A real may be any number, since 46000 is readable as one; the rebuilt text 46000.0 then shows
// the difference. An array must hold texts alone, or the later get<TStringArray> would throw. The
// default takes both integer kinds of the library, which parses 7 as unsigned and -7 as signed.
bool IsOfKind(const nlohmann::json& AValue, nlohmann::json::value_t AKind) {
  switch (AKind) {
    case nlohmann::json::value_t::string: return AValue.is_string();
    case nlohmann::json::value_t::number_float: return AValue.is_number();
    case nlohmann::json::value_t::boolean: return AValue.is_boolean();
    case nlohmann::json::value_t::array:
      return AValue.is_array() && std::all_of(AValue.begin(), AValue.end(), [](const auto& A) { return A.is_string(); });
    default: return AValue.is_number_integer();
  }
}

// The id of ALine by building its line again: it parses as an object that
// holds every key of an answer (else of an override), each with a value of
// its kind, and the writer's forms of those values in the writer's order
// give ALine again. Empty for any other line, and for an event without an id.
std::string RebuiltId(const std::string& ALine, const std::vector<TLineShape>& AShapes) {
  // With false as the last argument a parse error gives a discarded value instead of an exception,
  // and that is no object.
  const nlohmann::json parsed = nlohmann::json::parse(ALine, nullptr, false);
  if (!parsed.is_object()) return "";
  for (const TLineShape& shape : AShapes) {
    std::string rebuilt;
    for (const auto& [key, kind] : shape) {
      const auto found = parsed.find(key);
      // A key that is missing or of another kind rules out this shape only: the emptied text lets
      // the outer loop go on to the next.
      if (found == parsed.end() || !IsOfKind(*found, kind)) {
        rebuilt.clear();
        break;
      }
      rebuilt += (rebuilt.empty() ? "{\"" : ",\"") + key + "\":";
      if (kind == nlohmann::json::value_t::string)
        TSRSStorageRows::AppendJsonString(rebuilt, found->get<std::string>(), true);
      else if (kind == nlohmann::json::value_t::number_float)
        rebuilt += Lines::FormatDayNumber(found->get<double>());
      else if (kind == nlohmann::json::value_t::boolean)
        rebuilt += found->get<bool>() ? "true" : "false";
      else if (kind == nlohmann::json::value_t::array)
        TSRSStorageRows::AppendJsonStrings(rebuilt, found->get<TStringArray>(), true);
      else
        rebuilt += std::to_string(found->get<int32_t>());
    }
    // Comparing the whole text does the strict work: a doubled, extra or swapped key, a space, or
    // an integer beyond 32 bits, which get<int32_t> changes, gives another text. If every key of
    // an answer is there but the text differs, the override's shape need not be tried, since its
    // text would lack those keys.
    if (!rebuilt.empty()) return rebuilt + "}" == ALine ? parsed["event_id"].get<std::string>() : "";
  }
  return "";
}

// Lines as the writer makes them of random events, and lines a power cut or
// a hand can make of them: cut at every byte, bytes changed, keys dropped,
// doubled or swapped, values in another form, a line run into another's
// tail. The one-pass finder must find exactly the event's line that building
// the line again finds, as all of a line or as its tail.
TEST_F(SRSEventLines, AWholeLineIsFoundAsBuildingItAgainFindsIt) {
  // The fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 random(7);
  const auto pick = [&](const auto& AChoices) { return AChoices[random() % std::size(AChoices)]; };
  // Covers the short escapes, other control characters, characters of two, three and four bytes,
  // and broken UTF-8 such as a lone lead byte or an encoded surrogate. Joined at random, they also
  // meet each other within one text.
  const std::string pieces[] = {"card-12", "", "la casa", "\"q\"", "a/b", "\\", "\t\n\r\b\f", "\x01\x1F",
                                std::string(1, '\0'), "\x7F", "\xC3\xB1", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3",
                                "\xED\xA0\x80", "\xFF", "01J0E1AZgq3yT1cXK8bmSxV0"};
  const auto text = [&] {
    std::string t;
    for (unsigned n = random() % 4; n > 0; --n) t += pick(pieces);
    return t;
  };
  const double reals[] = {46000.375, 0.0, -0.0, 0.1, 1e20, 1e-7, 5e-324, std::numeric_limits<double>::max(), -2.0,
                          std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
  // The three sources are the edge values above, plausible day numbers, and random bit patterns,
  // which can give subnormals, NaN and infinities. NaN and infinity have no JSON form, so a line
  // holding one must not be found.
  const auto real = [&] {
    switch (random() % 3) {
      case 0: return pick(reals);
      case 1: return std::uniform_real_distribution<double>(40000, 50000)(random);
      default: {
        double bits = 0;
        const uint64_t word = (uint64_t{random()} << 32) | random();
        // Copying the bytes is the defined way to read these bits as a double; a pointer cast
        // would break the aliasing rules.
        std::memcpy(&bits, &word, sizeof bits);
        return bits;
      }
    }
  };
  const int32_t integers[] = {0, -1, 7, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  const auto integer = [&] { return random() % 2 ? pick(integers) : static_cast<int32_t>(random()); };

  std::vector<std::string> answers, overrides;
  for (int i = 0; i < 120; ++i) {
    TSRSAnswerEvent* e = New<TSRSAnswerEvent>(Root.get());
    for (std::string* t : {&e->EventId, &e->UserId, &e->DeckId, &e->CardId, &e->SessionId, &e->AlgoVersion,
                           &e->ChosenAnswerId, &e->CorrectAnswerId, &e->UserInput, &e->ErrorType, &e->DeviceType,
                           &e->DeviceOS, &e->TimeOfDayLocal})
      *t = text();
    for (unsigned n = random() % 4; n > 0; --n) e->DistractorIds.push_back(text());
    e->TimestampUTC = real();
    e->DueDateBefore = real();
    e->LocalDate = real();
    // The numbers are not limited to the named types: the line holds a plain number, and the
    // finder must accept what the writer writes.
    e->CardType = static_cast<TSRSQueryType>(random() % 256);
    e->InputMode = static_cast<TSRSInputMode>(random() % 256);
    for (int32_t* n : {&e->ResponseTimeMs, &e->EditDistance, &e->StageBefore, &e->IntervalBefore, &e->DaysOverdue,
                       &e->LapseCountBefore, &e->TotalExposuresBefore, &e->ConsecutiveCorrectBefore})
      *n = integer();
    for (bool* b : {&e->Correct, &e->IsFirstShowingToday, &e->IsDopamineCard}) *b = random() % 2;
    answers.push_back(Lines::BuildAnswerEventLine(*e));
    TSRSOverrideEvent* o = New<TSRSOverrideEvent>(Root.get());
    for (std::string* t : {&o->EventId, &o->UserId, &o->DeckId, &o->CardId}) *t = text();
    o->TimestampUTC = real();
    o->OverrideType = static_cast<TSRSOverrideType>(random() % 256);
    o->NewStage = integer();
    o->PreviousStage = integer();
    overrides.push_back(Lines::BuildOverrideEventLine(*o));
  }
  // The answer's shape comes first; the choice of index 0 or 1 below relies on it.
  const std::vector<TLineShape> shapes{ShapeOf(Lines::BuildAnswerEventLine(*FullAnswerEvent(Root.get()))),
                                       ShapeOf(Lines::BuildOverrideEventLine(*Testing::ResetOverrideEvent(Root.get())))};

  // Values in forms near the writer's, by the kind of their key.
  const std::vector<std::string> otherTexts = {
      R"("\u0041")", R"("\u00e9")", R"("\u00E9")", R"("\uD83D")", R"("\uDE00")", R"("\uD83D\uDE00")", R"("\uD83D\u0041")",
      R"("\/")", R"("/")", R"("\u002F")", R"("\u0008")", R"("\b")", R"("\u001f")", R"("\u001F")", R"("\u0000")",
      R"("\u007F")", "\"\x7F\"", "\"\t\"", "\"\xC3\xA9\"", R"("\uFFFD")", R"("\a")", R"("\u12")", R"("\uDBFF\uDFFF")",
      R"("\uFFFF")", R"("\u0080")", "null", "1", "\"abc", R"("\u")"};
  // Some of these are the writer's own form and must still be found, such as 46000.0 and 1e+20.
  // Others give the same value in another text, such as 46000, 4.6e4 and 1E+20, and must be
  // refused. So must 0.1, which the writer puts as 0.10000000000000001.
  const std::vector<std::string> otherReals = {
      "46000", "46000.0", "46000.00", "4.6e4", "4.6e+04", "0.1", "0.10000000000000001", "-0.0", "-0", "1e+20", "1e20",
      "1E+20", "1e400", "NaN", "\"46000.0\"", "true", "+1.0", ".5", "0.5", "00.5", "5e-324", "4.9406564584124654e-324",
      "2.2250738585072014e-308", "-", "1e", "1.0e+20"};
  // 2147483647 and -2147483648 are the last values an int32 holds, and the numbers one step
  // further must be refused. -0 equals 0 but is not how the writer puts it.
  const std::vector<std::string> otherIntegers = {"0", "-0", "01", "2147483647", "2147483648", "-2147483648",
                                                  "-2147483649", "4294967296", "1.0", "1e2", "\"1\"", "true", "+1",
                                                  "18446744073709551616", "-", "--1", "1-"};
  const std::vector<std::string> otherBooleans = {"true", "false", "1", "0", "\"true\"", "True", "null", "tru"};
  const std::vector<std::string> otherLists = {"[]", R"([""])", R"(["a","b"])", R"(["a",1])", R"(["a",null])",
                                               R"([ "a"])", R"(["a",])", R"("[]")", "null", R"(["\u00E9"])",
                                               R"(["/"])", R"(["a""b"])", "[", R"([,"a"])"};
  const auto others = [&](nlohmann::json::value_t AKind) -> const std::vector<std::string>& {
    switch (AKind) {
      case nlohmann::json::value_t::string: return otherTexts;
      case nlohmann::json::value_t::number_float: return otherReals;
      case nlohmann::json::value_t::boolean: return otherBooleans;
      case nlohmann::json::value_t::array: return otherLists;
      default: return otherIntegers;
    }
  };
  // Where each key's part (its head and value) starts in ALine, and the end.
  const auto parts = [&](const std::string& ALine, const TLineShape& AShape) {
    // Part 0 starts at the opening brace, each later one at the comma before its key, and the
    // closing brace ends the list, so there is one entry more than there are keys. The search for
    // comma, key and colon cannot hit a text value, where quotation marks are escaped.
    std::vector<size_t> starts{0};
    for (size_t i = 1; i < AShape.size(); ++i) starts.push_back(ALine.find(",\"" + AShape[i].first + "\":", starts.back()));
    starts.push_back(ALine.size() - 1);
    return starts;
  };

  std::vector<std::string> lines;
  for (const std::vector<std::string>* kind : {&answers, &overrides}) {
    const TLineShape& shape = shapes[kind == &answers ? 0 : 1];
    for (size_t n = 0; n < kind->size(); ++n) {
      const std::string& line = (*kind)[n];
      const std::string& other = (*kind)[(n + 1) % kind->size()];
      lines.push_back(line);
      // Cutting at every byte adds as many lines as the line has bytes, so only the first eight
      // events of each kind get it.
      if (n < 8)
        for (size_t cut = 0; cut < line.size(); ++cut) lines.push_back(line.substr(0, cut));
      const char bytes[] = {'\0', ' ', '"', '\\', '/', '0', '9', '-', '.', 'e', 'A', 'a', 'u', ',', ':',
                            '{',  '}', '[', ']',  'f', 't', '\x80', '\xC3', '\x7F', '\r'};
      for (int i = 0; i < 20; ++i) {
        std::string changed = line;
        changed[random() % changed.size()] = pick(bytes);
        lines.push_back(changed);
      }
      const std::vector<size_t> at = parts(line, shape);
      // Leaves out the first key, which has the brace and no comma before it, and the last, for
      // which at[key + 2] in the swap would lie past the end. An override has 8 keys and 9 starts,
      // so the choice is 1 to 6.
      const size_t key = 1 + random() % (shape.size() - 2);
      const std::string part = line.substr(at[key], at[key + 1] - at[key]);
      lines.push_back(line.substr(0, at[key]) + line.substr(at[key + 1]));                    // dropped
      lines.push_back(line.substr(0, at[key + 1]) + part + line.substr(at[key + 1]));         // doubled
      lines.push_back(line.substr(0, at[key]) + line.substr(at[key + 1], at[key + 2] - at[key + 1]) + part +
                      line.substr(at[key + 2]));                                              // swapped
      lines.push_back(line.substr(0, at[key]) + "," + line.substr(at[key]));                  // a comma more
      lines.push_back(line.substr(0, at[key] + 1) + " " + line.substr(at[key] + 1));          // a space
      lines.push_back(std::string(line).insert(line.size() - 1, R"(,"extra":1)"));            // a key of neither
      // Run into another line, whole or from anywhere in it, and zeros in place of a part.
      const size_t cut = random() % line.size();
      // The other line is whole here behind a torn one, and has to be found as the tail if it can
      // be built again by itself.
      lines.push_back(line.substr(0, cut) + other);
      lines.push_back(line.substr(0, cut) + other.substr(random() % other.size()));
      lines.push_back(other + line);
      std::string zeroed = line;
      std::fill_n(zeroed.begin() + static_cast<std::ptrdiff_t>(cut), std::min<size_t>(16, line.size() - cut), '\0');
      lines.push_back(zeroed);
      if (n < 2)
        for (size_t k = 0; k < shape.size(); ++k)
          for (const std::string& value : others(shape[k].second)) {
            // The first colon from the start of the part is the one after the key, so the value
            // begins right behind it.
            const size_t valueAt = line.find(':', at[k]) + 1;
            const std::string changed = line.substr(0, valueAt) + value + line.substr(at[k + 1]);
            lines.push_back(changed);
            // The same changed line behind a torn one. The remainder keeps the cut within the
            // other line, which may be shorter.
            lines.push_back(other.substr(0, cut % other.size()) + changed);
          }
    }
  }

  int found = 0;
  int differences = 0;
  for (const std::string& line : lines) {
    // The longest tail that builds again, as a line or after a torn one.
    std::string tail, id;
    // Going from the left, the first brace from which the text builds again gives the longest
    // tail. An event with an empty id gives an empty result, so its line counts as not found, and
    // the finder must agree.
    for (size_t at = line.find('{'); at != std::string::npos && id.empty(); at = line.find('{', at + 1))
      if (id = RebuiltId(line.substr(at), shapes); !id.empty()) tail = line.substr(at);
    found += !id.empty();
    if (Lines::WholeEventLine(line) != tail || Lines::EventIdOfLine(line) != id) {
      ADD_FAILURE() << "found " << (id.empty() ? "no line" : "\"" + tail + "\"") << " in \"" << line << "\", the finder \""
                    << Lines::WholeEventLine(line) << "\"";
      // One error in the finder can show in thousands of lines, so five differences are enough.
      if (++differences == 5) break;
    }
  }
  // Enough of each to tell.
  EXPECT_GT(found, 1000);
  EXPECT_GT(lines.size() - static_cast<size_t>(found), 10000u);
}

TEST_F(SRSEventLines, AnOverridesWholeLineIsToldFromAnAnswersByItsFront) {
  // The id and the card text stand among the first four values of the line, so whoever reads the
  // front has to step over the escaped quotation marks and the backslash to reach the key that
  // tells the two kinds apart.
  TSRSOverrideEvent* escaped = Testing::ResetOverrideEvent(Root.get(), "\"q\"\\");
  escaped->CardId = "ma\xC3\xB1" "ana";
  const std::pair<std::string, bool> cases[] = {
      {Lines::BuildOverrideEventLine(*Testing::ResetOverrideEvent(Root.get())), true},
      {Lines::BuildOverrideEventLine(*escaped), true},
      {Lines::BuildAnswerEventLine(*FullAnswerEvent(Root.get())), false},
      {"", false},
  };
  for (const auto& [line, isOverride] : cases) EXPECT_EQ(Lines::IsOverrideWholeLine(line), isOverride) << line;
}

TEST_F(SRSEventLines, AnEventBuiltFromTheRowOfItsLineIsTheSameEvent) {
  TSRSAnswerEvent* original = FullAnswerEvent(Root.get(), "ma\xC3\xB1" "ana");
  TRelationalRecord row = Lines::AnswerEventRecord(Lines::BuildAnswerEventLine(*original));
  // The row came from a written line, so writing, escaping, parsing and building are checked
  // together.
  TSRSAnswerEvent* copy = Lines::BuildAnswerEvent(Root.get(), row);
  EXPECT_EQ(copy->Owner(), Root.get());
  Testing::ExpectSameEvent(*copy, *original);

  // Unlike a key missing from a line, a column missing from a row is an error. The count of owned
  // objects, taken before the call, shows that the failure leaves no half-built event with the
  // root.
  row.erase("device_os");
  const int32_t owned = Root->OwnedObjectCount();
  EXPECT_NE(RaisedMessage([&] { Lines::BuildAnswerEvent(Root.get(), row); }).find("Column \"device_os\" not found"),
            std::string::npos);
  EXPECT_EQ(Root->OwnedObjectCount(), owned);
}

}  // namespace
}  // namespace Kova
