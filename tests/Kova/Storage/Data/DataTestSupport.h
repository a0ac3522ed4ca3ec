#pragma once
// Shared pieces of the relational-data tests: a fixture with an owner-tree
// root and a temporary folder, providers on real SQLite files there, one-value
// queries, running a step on another thread, and (natively) a file-size limit
// that makes writes fail part-way.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <thread>

#include "Kova.Storage.Data.Database.h"
#include "Kova.Storage.Data.Relational.SQLite.h"
#include "FileSizeLimit.h"
#include "TempFolder.h"
#include "TestRoot.h"


namespace Kova::Testing {

// The first column of the first row of ASQL.
inline TRelationalValue Scalar(TDatabaseConnection& AConnection, const std::string& ASQL) {
  TDatabaseQuery query(AConnection, ASQL);
  if (!query.Next()) return TRelationalValue();
  return query.Value(0);
}

// Runs AStep on a new thread, waits for it and passes on what it raised.
inline void OnOtherThread(const std::function<void()>& AStep) {
  std::exception_ptr raised;
  std::thread thread([&] {
    try {
      AStep();
    } catch (...) {
      raised = std::current_exception();
    }
  });
  thread.join();
  if (raised) std::rethrow_exception(raised);
}

// Opens its own connection on a database file, apart from any provider.
inline std::unique_ptr<TDatabaseConnection> OpenFile(const std::string& APath, bool AReadOnly = false) {
  auto connection = std::make_unique<TDatabaseConnection>();
  connection->Params.Database = APath;
  connection->Params.ReadOnly = AReadOnly;
  connection->Open();
  return connection;
}

// A database file holding one table "marker" with the one text AText.
inline void WriteMarkerDatabase(const std::string& APath, const std::string& AText) {
  auto connection = OpenFile(APath);
  connection->Execute("CREATE TABLE IF NOT EXISTS marker (text TEXT)");
  connection->Execute("DELETE FROM marker");
  TDatabaseQuery insert(*connection, "INSERT INTO marker (text) VALUES (:text)");
  insert.Bind("text", AText);
  insert.Execute();
}

inline std::string ReadMarker(const std::string& APath) {
  auto connection = OpenFile(APath, true);
  return Scalar(*connection, "SELECT text FROM marker").AsText();
}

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

class TDataTest : public ::testing::Test {
protected:
  // A provider on AFile in the temporary folder, not yet connected.
  template <class P = TSQLiteRelationalProvider>
  P* MakeProvider(const std::string& AFile, bool AReadOnly = false) {
    P* provider = New<P>(Root.get());
    provider->DatabaseName((Folder / AFile));
    provider->ReadOnly(AReadOnly);
    return provider;
  }
  template <class P = TSQLiteRelationalProvider>
  P* Connected(const std::string& AFile, bool AReadOnly = false) {
    P* provider = MakeProvider<P>(AFile, AReadOnly);
    provider->Connect();
    return provider;
  }

  // Declared first, so that it goes after the providers that use its files.
  TTempFolder Folder;
  TOwnedPtr<TTestRoot> Root{New<TTestRoot>()};
};


}  // namespace Kova::Testing
