#pragma once
// Shared pieces of the tests against the database servers that
// scripts/db-servers.sh starts: the servers' settings from the environment,
// column and setting helpers, and the round trip of a store's own table that
// every server back end must pass.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "DataTestSupport.h"
#include "Kova.Storage.Data.Core.h"

namespace Kova::Testing {

// A test database server that scripts/db-servers.sh started, from the
// environment: <APrefix>_HOST, _PORT, _USER, _PASSWORD and _DATA.
struct TTestServer {
  std::string Host;
  int32_t Port = 0;
  std::string User;
  std::string Password;
  // A folder the server may write to (Firebird's databases).
  std::string Data;

  // False when <APrefix>_PORT is not set.
  bool Read(const std::string& APrefix) {
    const auto variable = [&](const char* ASuffix) {
      const char* value = std::getenv((APrefix + ASuffix).c_str());
      return std::string(value ? value : "");
    };
    if (variable("_PORT").empty()) return false;
    Host = variable("_HOST");
    Port = std::stoi(variable("_PORT"));
    User = variable("_USER");
    Password = variable("_PASSWORD");
    Data = variable("_DATA");
    return true;
  }

  // A name no other test of this run uses.
  static std::string UniqueName(const std::string& APrefix) {
    static std::atomic<int> counter{0};
    return APrefix + "_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000000) +
           "_" + std::to_string(++counter);
  }
};

// In a fixture's SetUp: reads the server of APrefix into AServer; without
// one the test fails when the test command runs it (which starts the servers
// and sets KOVA_DB_SERVERS_REQUIRED) and is skipped otherwise.
#define KOVA_REQUIRE_TEST_SERVER(APrefix, AServer)                                                          \
  if (!(AServer).Read(APrefix)) {                                                                          \
    if (std::getenv("KOVA_DB_SERVERS_REQUIRED")) FAIL() << APrefix "_PORT is not set";                     \
    GTEST_SKIP() << "No test server: " APrefix "_PORT is not set (start one with scripts/db-servers.sh)"; \
  }

inline TFieldDef Column(const std::string& AName, TRelationalFieldType AType, bool ANullable = true) {
  TFieldDef field = TFieldDef::Empty();
  field.Name = AName;
  field.FieldType = AType;
  field.Nullable = ANullable;
  return field;
}

// The connection setting AName of AParams, or "(not set)".
inline std::string Setting(const TDatabaseParams& AParams, const std::string& AName) {
  for (const auto& [name, value] : AParams.Settings)
    if (name == AName) return value;
  return "(not set)";
}

// A table declared, applied, written and queried through stores AStore makes
// on one server database: rows inserted, changed, deleted, read in pages and
// through an IN list long enough to run in batches; the layer's own tables
// filled, and a second store finding the fingerprint and changing nothing.
inline void CheckStoreTable(const std::function<TDataStore*()>& AStore) {
  const auto declare = [](ISchemaManager& ASchema) {
    ASchema.DefineTable("words").Field("word", ftText).NotNull().Default("").Field("level", ftInteger).Index(
        "words_level_idx", {"level"});
    ASchema.Apply();
  };
  TDataStore* store = AStore();
  ISchemaManager& schema = store->GetSchema();
  declare(schema);
  IRelationalTable& words = schema.GetTable("words");
  for (int32_t level = 1; level <= 700; ++level) {
    TRelationalRecord row{{"word", "w" + std::to_string(level)}, {"level", level}};
    words.Insert(row);
  }
  const std::string uuid = words.Query()->Where("level", rwoEquals, int32_t{3}).First()["uuid"].AsText();
  TRelationalRecord change{{"word", "changed"}};
  EXPECT_TRUE(words.Update(uuid, change));
  EXPECT_EQ(words.Get(uuid)["word"], TRelationalValue("changed"));
  EXPECT_TRUE(words.Delete(uuid));
  EXPECT_TRUE(words.Get(uuid).empty());

  // An IN list of 600 runs in batches and finds each row once.
  TRelationalValueList names;
  for (int32_t level = 100; level < 700; ++level) names.push_back("w" + std::to_string(level));
  EXPECT_EQ(words.Query()->Where("word", rwoIn, names).All().size(), 600u);
  const std::vector<TRelationalRecord> page =
      words.Query()->Where("level", rwoGreaterThan, int32_t{2}).OrderBy("level", rodAscending).Limit(2).Offset(1).All();
  // The gateway's queries see soft-deleted rows too.
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[0].at("level"), TRelationalValue(int32_t{4}));
  EXPECT_EQ(page[1].at("level"), TRelationalValue(int32_t{5}));
  EXPECT_EQ(words.Query()->Count(), 700);

  TDatabaseConnection& connection = *schema.GetProvider()->Connection();
  const TRelationalValue changes = Scalar(connection, "SELECT COUNT(*) FROM \"_schema_meta\"");
  EXPECT_GE(changes.AsInt32(), 2);
  EXPECT_EQ(Scalar(connection, "SELECT COUNT(*) FROM \"_schema_fingerprints\" WHERE \"table_name\" = 'words'"),
            TRelationalValue(int32_t{1}));
  declare(AStore()->GetSchema());
  EXPECT_EQ(Scalar(connection, "SELECT COUNT(*) FROM \"_schema_meta\""), changes);
}

// A store's transactions on a server back end: two rows written in one are
// seen by another connection only once committed, and both together; rolled
// back, neither is there.
inline void CheckStoreTransactions(TDataStore& AStore) {
  ISchemaManager& schema = AStore.GetSchema();
  schema.DefineTable("pairs").Field("n", ftInteger);
  schema.Apply();
  IRelationalTable& pairs = schema.GetTable("pairs");
  TRelationalProvider* provider = schema.GetProvider();
  const std::string count = "SELECT COUNT(*) FROM " + provider->QuoteIdentifier("pairs");
  const auto seenElsewhere = [&] {
    TRelationalValue rows;
    OnOtherThread([&] { rows = Scalar(*provider->GetConnection(), count); });
    return rows;
  };
  const auto insertPair = [&](int32_t AFirst) {
    for (int32_t n : {AFirst, AFirst + 1}) {
      TRelationalRecord row{{"n", n}};
      pairs.Insert(row);
    }
  };

  AStore.BeginTransaction();
  insertPair(1);
  EXPECT_EQ(seenElsewhere(), TRelationalValue(int32_t{0}));
  AStore.CommitTransaction();
  EXPECT_FALSE(AStore.InTransaction());
  EXPECT_EQ(seenElsewhere(), TRelationalValue(int32_t{2}));

  AStore.BeginTransaction();
  insertPair(3);
  EXPECT_EQ(Scalar(*provider->Connection(), count), TRelationalValue(int32_t{4}));
  AStore.RollbackTransaction();
  EXPECT_EQ(Scalar(*provider->Connection(), count), TRelationalValue(int32_t{2}));
  EXPECT_EQ(seenElsewhere(), TRelationalValue(int32_t{2}));
}

}  // namespace Kova::Testing
