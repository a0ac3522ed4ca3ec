// The client layer's own rules, without a server: parameters rewritten to
// each client's form, whole numbers read in their declared kinds, and a
// client library that is not there.
#include <gtest/gtest.h>

#include "Kova.Storage.Data.Client.h"
#include "RaisedMessage.h"

namespace Kova {
namespace {

using Testing::RaisedMessage;

TEST(ClientParametersTest, NamedAndNumberedParametersTakeEachClientsForm) {
  const struct {
    const char* SQL;
    const char* Numbered;
    std::vector<std::string> NumberedNames;
    const char* Places;
    std::vector<std::string> PlaceNames;
  } cases[] = {
      {"SELECT * FROM t WHERE a = :a AND b = :b_2", "SELECT * FROM t WHERE a = $1 AND b = $2", {"a", "b_2"},
       "SELECT * FROM t WHERE a = ? AND b = ?", {"a", "b_2"}},
      // A name used twice: one number on the numbering client, two places on the other.
      {"WHERE x = :v OR y = :v OR z = :w", "WHERE x = $1 OR y = $1 OR z = $2", {"v", "w"},
       "WHERE x = ? OR y = ? OR z = ?", {"v", "v", "w"}},
      // Quoted text, a doubled quote inside it, and a cast hold no parameter.
      {"SELECT ':no', 'it'':s :no', \"col:no\" FROM t WHERE c::jsonb->>'k' = :yes",
       "SELECT ':no', 'it'':s :no', \"col:no\" FROM t WHERE c::jsonb->>'k' = $1", {"yes"},
       "SELECT ':no', 'it'':s :no', \"col:no\" FROM t WHERE c::jsonb->>'k' = ?", {"yes"}},
      // The table gateway's numbered parameters, in the order they appear.
      {"UPDATE t SET a = ?1, b = ?2 WHERE id = ?3", "UPDATE t SET a = $1, b = $2 WHERE id = $3", {"#1", "#2", "#3"},
       "UPDATE t SET a = ?, b = ? WHERE id = ?", {"#1", "#2", "#3"}},
      {"SELECT 1 WHERE 'open", "SELECT 1 WHERE 'open", {}, "SELECT 1 WHERE 'open", {}},
      {":a||':'", "$1||':'", {"a"}, "?||':'", {"a"}},
  };
  for (const auto& c : cases) {
    const TClientSQL numbered = RewriteParameters(c.SQL, psNumbered);
    EXPECT_EQ(numbered.SQL, c.Numbered) << c.SQL;
    EXPECT_EQ(numbered.Parameters, c.NumberedNames) << c.SQL;
    const TClientSQL places = RewriteParameters(c.SQL, psPlaces);
    EXPECT_EQ(places.SQL, c.Places) << c.SQL;
    EXPECT_EQ(places.Parameters, c.PlaceNames) << c.SQL;
  }
}

TEST(ClientParametersTest, WholeNumbersComeInTheirDeclaredKind) {
  EXPECT_EQ(IntegerValue(7, rvkEmpty), TRelationalValue(int32_t{7}));
  EXPECT_EQ(IntegerValue(int64_t{1} << 40, rvkEmpty), TRelationalValue(int64_t{1} << 40));
  EXPECT_EQ(IntegerValue(7, rvkInt64), TRelationalValue(int64_t{7}));
  EXPECT_EQ(IntegerValue(0, rvkBoolean), TRelationalValue(false));
  EXPECT_EQ(IntegerValue(2, rvkDouble), TRelationalValue(2.0));
}

TEST(ClientLibraryTest, AMissingLibraryIsNamedInTheError) {
  EXPECT_EQ(RaisedMessage<EDatabaseError>([] { LoadClientLibrary("Test", {"libkova-absent-1.so", "absent-2.dll"}); }),
            "The Test client library could not be loaded (libkova-absent-1.so, absent-2.dll)");
  TDatabaseConnection connection;
  connection.Params.DriverID = "XX";
  EXPECT_EQ(RaisedMessage<EDatabaseError>([&] { connection.Open(); }), "Unknown database driver: XX");
  EXPECT_FALSE(connection.IsOpen());
}

}  // namespace
}  // namespace Kova
