#pragma once
// Shared pieces of the relational-data tests: a fixture with an owner-tree
// root and a temporary folder, providers on real SQLite files there, one-value
// queries, running a step on another thread, and (natively) a file-size limit
// that makes writes fail part-way.
#include <gtest/gtest.h>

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
