#pragma once
// The part of our database layer that reaches database servers through their
// client libraries, loaded at run time, beside the SQLite engine that
// TDatabaseConnection drives itself. A TDatabaseConnection whose Params name
// a server driver ("PG", "IB") hands its work to a TClientConnection of that
// driver (see Kova.Storage.Data.PgClient and Kova.Storage.Data.IbClient).
//
// TClientConnection: one open session with the server, its transaction, and
// the statements it prepares. Outside a transaction every statement commits
// on its own.
// TClientStatement: one run of one statement. Its parameters are given in the
// client's order (see RewriteParameters); its rows come one at a time, each
// column as the layer's value: whole numbers in 64 bits, floating-point ones
// as doubles, Booleans, text (binary columns as their bytes), NULL empty.
//
// RewriteParameters: the layer writes parameters as ":name" or "?N"; each
// client has its own form. Markers inside quoted text ('...' and "...") and
// the "::" of a cast are not parameters.
//
// A client library that cannot be loaded, or lacks a function, raises
// EDatabaseError naming the library.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Kova.Storage.Data.Database.h"

namespace Kova {

enum TParameterStyle : uint8_t {
  // "$1", "$2", ...: one number per parameter, a name used twice gets its number twice.
  psNumbered,
  // "?": one per place; a name used twice is given twice.
  psPlaces
};

struct TClientSQL {
  std::string SQL;
  // For each parameter of the client, in order: the name it was written with,
  // or "#N" for "?N".
  std::vector<std::string> Parameters;
};

TClientSQL RewriteParameters(const std::string& ASQL, TParameterStyle AStyle);

// A whole number read from the database in the kind its column is declared
// with (rvkEmpty: none declared, 32 bits when it fits).
TRelationalValue IntegerValue(int64_t AValue, TRelationalValueKind AKind);

class TClientStatement {
public:
  virtual ~TClientStatement() = default;
  // Runs the statement with AValues as its parameters, in the client's order.
  virtual void Run(const TRelationalValueList& AValues) = 0;
  // Moves to the next row of the result; false when there is none.
  virtual bool Fetch() = 0;
  virtual int ColumnCount() const = 0;
  virtual std::string ColumnName(int AIndex) const = 0;
  virtual TRelationalValue Value(int AIndex) const = 0;
  // The rows the run inserted, changed or deleted.
  virtual int64_t RowsAffected() const = 0;
};

class TClientConnection {
public:
  virtual ~TClientConnection() = default;
  // The Params' Settings hold the connection's settings by name.
  virtual void Open(const TDatabaseParams& AParams) = 0;
  // Limits every statement to AMilliseconds (above 0) from now on; called
  // right after Open with the Params' CommandTimeout, if any.
  virtual void LimitStatementTime(int AMilliseconds) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual TParameterStyle Style() const = 0;
  // A statement over the rewritten text.
  virtual std::unique_ptr<TClientStatement> Prepare(const std::string& ASQL) = 0;
  // Runs a text without parameters, which may hold several statements where the server allows it.
  virtual void ExecuteDirect(const std::string& ASQL) = 0;
  virtual bool InTransaction() const = 0;
  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;

  // A new, closed connection of that driver ("PG" or "IB").
  static std::unique_ptr<TClientConnection> ForDriver(const std::string& ADriverID);
};

// The client library of the first of ANames that loads; raises naming AWhat
// and the names when none does. Loaded once for the process.
void* LoadClientLibrary(const std::string& AWhat, const std::vector<std::string>& ANames);
// The function AName of a client library; raises naming it and the library.
void* ClientFunction(void* ALibrary, const std::string& AWhat, const char* AName);
// AFunction := the function AName of a client library, as ClientFunction finds it.
template <class F>
void ResolveClientFunction(void* ALibrary, const std::string& AWhat, F& AFunction, const char* AName) {
  AFunction = reinterpret_cast<F>(ClientFunction(ALibrary, AWhat, AName));
}

// The value of the setting AName in AParams' Settings; empty when not set.
std::string SettingOf(const TDatabaseParams& AParams, const std::string& AName);

}  // namespace Kova
