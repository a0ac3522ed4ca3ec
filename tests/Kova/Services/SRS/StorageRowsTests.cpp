// The storage adapter's row routines: typed getters over the kinds the data
// layer reads back, and the JSON array texts of list columns.
#include <gtest/gtest.h>

#include "Kova.SRS.Storage.Rows.h"
#include "RaisedMessage.h"
#include "StorageTestSupport.h"

namespace Kova {
namespace {

using Rows = TSRSStorageRows;
using Testing::RaisedMessage;

TEST(SRSStorageRows, GettersReadEachStoredKindOfTheirColumns) {
  const TRelationalRecord row{{"null", TRelationalValue()}, {"text", "abc"},      {"small", int32_t{7}},
                              {"big", int64_t{5000000000}},   {"real", 46000.25}, {"flag", true},
                              {"off", false}};
  EXPECT_EQ(Rows::GetStringValue(row, "text"), "abc");
  EXPECT_EQ(Rows::GetStringValue(row, "null"), "");
  EXPECT_EQ(Rows::GetIntegerValue(row, "small"), 7);
  EXPECT_EQ(Rows::GetIntegerValue(row, "flag"), 1);
  EXPECT_EQ(Rows::GetIntegerValue(row, "null"), 0);
  EXPECT_EQ(Rows::GetInt64Value(row, "big"), 5000000000);
  EXPECT_EQ(Rows::GetInt64Value(row, "null"), 0);
  EXPECT_TRUE(Rows::GetBooleanValue(row, "flag"));
  EXPECT_FALSE(Rows::GetBooleanValue(row, "off"));
  EXPECT_FALSE(Rows::GetBooleanValue(row, "null"));
  EXPECT_EQ(Rows::GetDoubleValue(row, "real"), 46000.25);
  EXPECT_EQ(Rows::GetDoubleValue(row, "null"), 0.0);

  const std::string missing = RaisedMessage([&] { Rows::GetIntegerValue(row, "stage"); });
  EXPECT_TRUE(Testing::StartsWith(
      missing, "Column \"stage\" not found in record. Schema mismatch -- check database vs code column names. ("))
      << missing;
  // A kind the getter does not take is no silent zero, nor a conversion: the
  // data layer reads each column in its declared kind.
  EXPECT_THROW(Rows::GetIntegerValue(row, "text"), ERelationalValueError);
  EXPECT_THROW(Rows::GetInt64Value(row, "small"), ERelationalValueError);
  EXPECT_THROW(Rows::GetBooleanValue(row, "small"), ERelationalValueError);
  EXPECT_THROW(Rows::GetDoubleValue(row, "small"), ERelationalValueError);
}

TEST(SRSStorageRows, JsonArrayTextsReadTolerantly) {
  const struct { const char* text; TIntegerArray integers; } integerCases[] = {
      {"[3,0,12]", {3, 0, 12}}, {"[]", {}}, {"", {}}, {" \t\r\n", {}}, {"[1", {}}, {"{\"a\":1}", {}}, {"7", {}},
      {"[\"7\",\"x\",2.9,null,true]", {7, 0, 2, 0}},
  };
  for (const auto& c : integerCases) EXPECT_EQ(Rows::JsonArrayToIntegers(c.text), c.integers) << c.text;

  EXPECT_EQ(Rows::JsonArrayToInt64s("[5000000000,\"-12\",1.5,\"x\"]"), (TInt64Array{5000000000, -12, 0, 0}));
  EXPECT_EQ(Rows::JsonArrayToInt64s("not json"), TInt64Array{});
  EXPECT_EQ(Rows::JsonArrayToStrings("[\"a\",3,null,\"\"]"), (TStringArray{"a", "3", ""}));
  EXPECT_EQ(Rows::JsonArrayToStrings("[\"a\""), TStringArray{});
}

TEST(SRSStorageRows, JsonArrayTextsEscapeWhatWouldBreakThemAndReadBackUnchanged) {
  const struct { TStringArray values; const char* text; } cases[] = {
      {{}, "[]"},
      {{"a", "b"}, "[\"a\",\"b\"]"},
      {{"1/2"}, "[\"1\\/2\"]"},
      {{"say \"hi\"\\"}, "[\"say \\\"hi\\\"\\\\\"]"},
      {{"\b\f\n\r\t"}, "[\"\\b\\f\\n\\r\\t\"]"},
      // Control characters without a short escape; raw, they would make the array unreadable.
      {{std::string("a\x01z\x1f") + '\0'}, "[\"a\\u0001z\\u001F\\u0000\"]"},
      // Letters above 127 stay as they are.
      {{"ca\xC3\xB1\xC3\xB3n"}, "[\"ca\xC3\xB1\xC3\xB3n\"]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Rows::StringsToJsonArray(c.values), c.text);
    EXPECT_EQ(Rows::JsonArrayToStrings(Rows::StringsToJsonArray(c.values)), c.values) << c.text;
  }
  EXPECT_EQ(Rows::IntegersToJsonArray({3, 0, -12}), "[3,0,-12]");
  EXPECT_EQ(Rows::IntegersToJsonArray({}), "[]");
  const TInt64Array sums{5000000000, 0, -1};
  EXPECT_EQ(Rows::Int64sToJsonArray(sums), "[5000000000,0,-1]");
  EXPECT_EQ(Rows::JsonArrayToInt64s(Rows::Int64sToJsonArray(sums)), sums);
}

TEST(SRSStorageRows, ACardStateRowBecomesItsRecord) {
  // The row's values after one column before them, in the order CardStateColumns names.
  const TRelationalValueList row{"c1",          int32_t{4}, int32_t{9},  46010.0,           46001.0,
                                 int32_t{2},    true,       int32_t{11}, TRelationalValue()};
  const TSRSCardState state = Rows::BuildCardState("c1", row, 1);
  EXPECT_EQ(state, (TSRSCardState{"c1", 4, 9, 46010.0, 46001.0, 2, true, 11, 0}));
}

}  // namespace
}  // namespace Kova
