#pragma once
// TIbClientConnection: an InterBase-protocol session through the Firebird
// client library, loaded at run time (the settings' "VendorLib" when given,
// else "libfbclient.so.2" natively, "fbclient.dll" or "gds32.dll" on
// Windows), in SQL dialect 3 unless "SQLDialect" says 1. With "Protocol"
// "TCPIP" the database is "Server/Port:Database"; with "Local", the file
// alone. "OpenMode" "OpenOrCreate" creates a missing database (and
// "CreateDatabase" "Yes" always creates it), with "PageSize" and the
// "CharacterSet" as its default. Read-only Params make every transaction
// read-only.
// Parameters are "?" places. Outside a transaction every statement runs in a
// transaction of its own, committed when it is done (a query's when its rows
// are read or it is dropped). The server makes a table usable only once its
// creation is committed: a statement that defines something commits the work
// of the open transaction so far and keeps it open, so a transaction that
// defines tables and then writes to them is not all or nothing here.
// Columns: CHAR comes padded as the server keeps it, a BLOB as its bytes,
// dates and times as their text; a scaled NUMERIC as a double.
// The Params' CommandTimeout limits each run of a statement and each fetch
// of a row: the client has no time-out of its own, so a watchdog asks the
// server to cancel a call that runs longer, which then raises the time-out
// error; the connection stays open, and the transaction too when the
// statement ran in one that was open already. A client library without the
// cancel call runs statements without a limit.
#include <cstdint>
#include <functional>
#include <memory>

#include "Kova.Storage.Data.Client.h"
#include "Kova.Storage.Data.StatementWatchdog.h"

namespace Kova {

struct TIbFunctions;

class TIbClientConnection : public TClientConnection {
public:
  ~TIbClientConnection() override;
  void Open(const TDatabaseParams& AParams) override;
  // As the watchdog's time-out.
  void LimitStatementTime(int AMilliseconds) override;
  void Close() override;
  bool IsOpen() const override { return FDatabase != 0; }
  TParameterStyle Style() const override { return psPlaces; }
  std::unique_ptr<TClientStatement> Prepare(const std::string& ASQL) override;
  void ExecuteDirect(const std::string& ASQL) override;
  bool InTransaction() const override { return FTransaction != 0; }
  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;

  // The text the client library is given for the database.
  static std::string DatabaseText(const TDatabaseParams& AParams);

  // For the statements.
  unsigned int& DatabaseHandle() { return FDatabase; }
  // The open transaction's handle; 0 outside one.
  unsigned int& TransactionHandle() { return FTransaction; }
  // A new transaction on this connection, read-only for read-only Params.
  unsigned int Begin();
  unsigned short Dialect() const { return FDialect; }
  // Runs ACall, one call of the client that runs a statement or fetches its
  // next row and leaves its status in AStatus, under the command time-out:
  // a call the time-out cancelled raises the time-out error.
  void RunWatched(intptr_t* AStatus, const std::function<void()>& ACall);

private:
  void Attach(const TDatabaseParams& AParams);
  void Create(const TDatabaseParams& AParams);

  const TIbFunctions* FIb = nullptr;
  unsigned int FDatabase = 0;
  unsigned int FTransaction = 0;
  unsigned short FDialect = 3;
  bool FReadOnly = false;
  std::unique_ptr<TStatementWatchdog> FWatchdog;
};

}  // namespace Kova
