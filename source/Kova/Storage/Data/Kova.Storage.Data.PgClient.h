#pragma once
// TPgClientConnection: a PostgreSQL session through libpq, loaded at run time
// ("libpq.so.5" natively, "libpq.dll" on Windows). The settings "Server",
// "Port", "Database", "User_Name", "Password", "CharacterSet",
// "ApplicationName" and "LoginTimeout" become the client's host, port,
// dbname, user, password, client_encoding, application_name and
// connect_timeout; "PGAdvanced" is a list of the client's own "keyword=value"
// entries, added last as it is. Parameters are "$1", "$2", ...; numbers go to
// the server typed (integer, bigint, double precision, boolean), text untyped,
// so the server reads it as the type the statement needs. A result is read
// whole when the statement runs. The Params' CommandTimeout becomes the
// session's statement_timeout unless "PGAdvanced" set a shorter one; the
// server then cancels a statement that runs longer.
#include "Kova.Storage.Data.Client.h"

struct pg_conn;

namespace Kova {

class TPgClientConnection : public TClientConnection {
public:
  ~TPgClientConnection() override;
  void Open(const TDatabaseParams& AParams) override;
  // As the session's statement time-out.
  void LimitStatementTime(int AMilliseconds) override;
  void Close() override;
  bool IsOpen() const override { return FConnection != nullptr; }
  TParameterStyle Style() const override { return psNumbered; }
  std::unique_ptr<TClientStatement> Prepare(const std::string& ASQL) override;
  void ExecuteDirect(const std::string& ASQL) override;
  bool InTransaction() const override;
  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;

  // The connection text the settings of AParams give.
  static std::string ConnectionText(const TDatabaseParams& AParams);
  // A value of the connection text between single quotes, with the quotes
  // and backslashes inside escaped.
  static std::string QuotedValue(const std::string& AValue);

private:
  pg_conn* FConnection = nullptr;
};

}  // namespace Kova
