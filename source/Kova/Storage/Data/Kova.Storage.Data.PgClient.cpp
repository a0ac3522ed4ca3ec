/*
 * Runs SQL on a PostgreSQL server through libpq, whose functions are looked up by name on first
 * use and then called through one shared table of pointers. A connection is opened from a text
 * built out of the settings; statements made from it borrow its handle and own the result of their
 * last run. Parameters travel as text with a type number beside them, and values come back as text
 * that is converted by the column's type. Every result goes through one check that turns a failure
 * into an EDatabaseError and frees the result. Opening must come before preparing or executing,
 * and a statement must run before it is read.
 */
#include "Kova.Storage.Data.PgClient.h"

#include <charconv>
#include <cstdlib>

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

struct pg_result;

namespace Kova {

namespace {
// The client gives no error number here, so every EDatabaseError of this layer carries this one
// code beside the message.
constexpr int ClientError = 1;
const char* const LibraryWhat = "PostgreSQL";

using Oid = unsigned int;
// Type numbers of the server's catalogue.
constexpr Oid BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, OidOid = 26, Float4Oid = 700,
              Float8Oid = 701, NumericOid = 1700;
// Result states: the empty query, a command, rows.
constexpr int ResultEmpty = 0, ResultCommand = 1, ResultRows = 2;
constexpr int ConnectionOk = 0;
// PQtransactionStatus has several other states, among them an open block and a failed one;
// InTransaction compares with this one alone.
constexpr int TransactionIdle = 0;

// The functions of libpq this layer calls.
struct TPgFunctions {
  // The signatures are written out by hand because no libpq header is included; each must agree
  // with the library's own declaration, as a symbol looked up by name is not checked against its
  // type.
  pg_conn* (*ConnectDb)(const char* AConnInfo);
  int (*Status)(const pg_conn* AConnection);
  char* (*ErrorMessage)(const pg_conn* AConnection);
  void (*Finish)(pg_conn* AConnection);
  pg_result* (*Exec)(pg_conn* AConnection, const char* ACommand);
  pg_result* (*ExecParams)(pg_conn* AConnection, const char* ACommand, int ACount, const Oid* ATypes,
                           const char* const* AValues, const int* ALengths, const int* AFormats, int AResultFormat);
  int (*ResultStatus)(const pg_result* AResult);
  char* (*ResultErrorMessage)(const pg_result* AResult);
  void (*Clear)(pg_result* AResult);
  int (*NTuples)(const pg_result* AResult);
  int (*NFields)(const pg_result* AResult);
  char* (*FName)(const pg_result* AResult, int AColumn);
  Oid (*FType)(const pg_result* AResult, int AColumn);
  char* (*GetValue)(const pg_result* AResult, int ARow, int AColumn);
  int (*GetLength)(const pg_result* AResult, int ARow, int AColumn);
  int (*GetIsNull)(const pg_result* AResult, int ARow, int AColumn);
  char* (*CmdTuples)(pg_result* AResult);
  int (*TransactionStatus)(const pg_conn* AConnection);
  void* (*SetNoticeProcessor)(pg_conn* AConnection, void (*AProcessor)(void* AArgument, const char* AMessage),
                              void* AArgument);
};

// The table is filled once, by the lambda that initialises the static; C++ lets one thread do this
// while others wait. If the lambda throws, the static stays uninitialised and the next call tries
// again.
const TPgFunctions& Pg() {
  static const TPgFunctions functions = [] {
#ifdef _WIN32
    void* library = LoadClientLibrary(LibraryWhat, {"libpq.dll"});
#else
    // The name with the major version stands first, since a plain "libpq.so" is usually installed
    // only with the development files.
    void* library = LoadClientLibrary(LibraryWhat, {"libpq.so.5", "libpq.so"});
#endif
    TPgFunctions f{};
    ResolveClientFunction(library, LibraryWhat, f.ConnectDb, "PQconnectdb");
    ResolveClientFunction(library, LibraryWhat, f.Status, "PQstatus");
    ResolveClientFunction(library, LibraryWhat, f.ErrorMessage, "PQerrorMessage");
    ResolveClientFunction(library, LibraryWhat, f.Finish, "PQfinish");
    ResolveClientFunction(library, LibraryWhat, f.Exec, "PQexec");
    ResolveClientFunction(library, LibraryWhat, f.ExecParams, "PQexecParams");
    ResolveClientFunction(library, LibraryWhat, f.ResultStatus, "PQresultStatus");
    ResolveClientFunction(library, LibraryWhat, f.ResultErrorMessage, "PQresultErrorMessage");
    ResolveClientFunction(library, LibraryWhat, f.Clear, "PQclear");
    ResolveClientFunction(library, LibraryWhat, f.NTuples, "PQntuples");
    ResolveClientFunction(library, LibraryWhat, f.NFields, "PQnfields");
    ResolveClientFunction(library, LibraryWhat, f.FName, "PQfname");
    ResolveClientFunction(library, LibraryWhat, f.FType, "PQftype");
    ResolveClientFunction(library, LibraryWhat, f.GetValue, "PQgetvalue");
    ResolveClientFunction(library, LibraryWhat, f.GetLength, "PQgetlength");
    ResolveClientFunction(library, LibraryWhat, f.GetIsNull, "PQgetisnull");
    ResolveClientFunction(library, LibraryWhat, f.CmdTuples, "PQcmdTuples");
    ResolveClientFunction(library, LibraryWhat, f.TransactionStatus, "PQtransactionStatus");
    ResolveClientFunction(library, LibraryWhat, f.SetNoticeProcessor, "PQsetNoticeProcessor");
    return f;
  }();
  return functions;
}

// Libpq ends its messages with a line break, which would otherwise land in the exception text. A
// null pointer gives an empty string.
std::string Trimmed(const char* AText) {
  const std::string text(AText ? AText : "");
  return std::string(Trim(text));
}

// The text of a floating-point parameter: the shortest that reads back the same.
std::string DoubleText(double AValue) {
  // The longest shortest form of a double has 24 characters, such as "-1.7976931348623157e+308",
  // so the buffer cannot run out and the error code needs no test. Unlike printf, to_chars ignores
  // the locale, so the decimal sign stays a point.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, AValue);
  return std::string(buffer, result.ptr);
}

// Expects a hex digit and does not check it: whatever is neither 0-9 nor a-f is computed as a
// capital. 'b' gives 98 - 97 + 10 = 11.
int HexDigit(char AChar) {
  if (AChar >= '0' && AChar <= '9') return AChar - '0';
  if (AChar >= 'a' && AChar <= 'f') return AChar - 'a' + 10;
  return AChar - 'A' + 10;
}

// The bytes of a bytea column, which comes as "\x" and two hex digits a byte.
std::string Bytes(const char* AText, int ALength) {
  // Text without the "\x" prefix is returned unchanged.
  if (ALength < 2 || AText[0] != '\\' || AText[1] != 'x') return std::string(AText, static_cast<size_t>(ALength));
  std::string bytes;
  // For "\x4142" the loop reads '4','1' as 4 * 16 + 1 = 65 and '4','2' as 66, giving "AB". The
  // bound i + 1 < ALength keeps the pair inside the text.
  for (int i = 2; i + 1 < ALength; i += 2) bytes += static_cast<char>(HexDigit(AText[i]) * 16 + HexDigit(AText[i + 1]));
  return bytes;
}

// Raises the result's error and frees it, unless it succeeded.
void CheckResult(pg_result* AResult, pg_conn* AConnection) {
  // A null result means libpq could not produce one; -1 matches none of the good states, and the
  // message is then taken from the connection.
  const int status = AResult ? Pg().ResultStatus(AResult) : -1;
  if (status == ResultEmpty || status == ResultCommand || status == ResultRows) return;
  // The message is copied before Clear, because its memory belongs to the result.
  const std::string message = AResult ? Trimmed(Pg().ResultErrorMessage(AResult)) : Trimmed(Pg().ErrorMessage(AConnection));
  if (AResult) Pg().Clear(AResult);
  throw EDatabaseError(message, ClientError);
}

// One SQL text that can be run again and again with new values. Run replaces the held result,
// Fetch steps through its rows, and Value reads the current one, so Value may be called only after
// Fetch returned true. The statement frees its result but not the connection, which must still be
// open whenever Run is called.
class TPgClientStatement : public TClientStatement {
public:
  TPgClientStatement(pg_conn* AConnection, std::string ASQL) : FConnection(AConnection), FSQL(std::move(ASQL)) {}
  ~TPgClientStatement() override {
    if (FResult) Pg().Clear(FResult);
  }

  void Run(const TRelationalValueList& AValues) override {
    KOVA_TRACK();
    // Sized up front and never resized, because values keeps pointers into these strings; growing
    // the vector could move them and leave the pointers dangling.
    std::vector<std::string> texts(AValues.size());
    std::vector<const char*> values(AValues.size(), nullptr);
    // Type number 0 leaves the choice of type to the server, which text parameters rely on.
    std::vector<Oid> types(AValues.size(), 0);
    for (size_t i = 0; i < AValues.size(); ++i) {
      const TRelationalValue& value = AValues[i];
      switch (value.Kind()) {
        // The pointer stays null, which libpq sends as SQL NULL, with the type left at 0.
        case rvkEmpty: continue;
        case rvkInt32: texts[i] = std::to_string(value.AsInt32()), types[i] = Int4Oid; break;
        case rvkInt64: texts[i] = std::to_string(value.AsInt64()), types[i] = Int8Oid; break;
        case rvkDouble: texts[i] = DoubleText(value.AsDouble()), types[i] = Float8Oid; break;
        case rvkBoolean: texts[i] = value.AsBoolean() ? "true" : "false", types[i] = BoolOid; break;
        default: texts[i] = value.AsText(); break;  // a list raises here
      }
      values[i] = texts[i].c_str();
    }
    // The old result goes before the new run. If that run fails, FResult stays null, so Fetch
    // returns false and no rows of the previous run show up.
    if (FResult) Pg().Clear(FResult);
    FResult = nullptr;
    // Null lengths and formats mean that all parameters are zero-terminated text; the final 0 asks
    // for text results too, which is what Value parses.
    pg_result* result = Pg().ExecParams(FConnection, FSQL.c_str(), static_cast<int>(values.size()), types.data(),
                                        values.data(), nullptr, nullptr, 0);
    CheckResult(result, FConnection);
    FResult = result;
    // Before the first row; Fetch moves to 0.
    FRow = -1;
  }

  bool Fetch() override {
    KOVA_TRACK();
    // With 2 rows, FRow goes -1, 0, 1; the third call finds 1 + 1 >= 2 and returns false, leaving
    // FRow on the last row, so further calls return false as well.
    if (!FResult || FRow + 1 >= Pg().NTuples(FResult)) return false;
    ++FRow;
    return true;
  }

  int ColumnCount() const override { return FResult ? Pg().NFields(FResult) : 0; }

  // Unlike ColumnCount this needs a result, so it is meant for use after Run.
  std::string ColumnName(int AIndex) const override { return Pg().FName(FResult, AIndex); }

  TRelationalValue Value(int AIndex) const override {
    KOVA_TRACK();
    // Must be asked first: for a NULL libpq returns an empty string, which would read as false, 0
    // or empty text below.
    if (Pg().GetIsNull(FResult, FRow, AIndex)) return TRelationalValue();
    const char* text = Pg().GetValue(FResult, FRow, AIndex);
    const int length = Pg().GetLength(FResult, FRow, AIndex);
    switch (Pg().FType(FResult, AIndex)) {
      case BoolOid: return TRelationalValue(text[0] == 't');
      case Int2Oid:
      case Int4Oid:
      case Int8Oid:
      case OidOid: return TRelationalValue(static_cast<int64_t>(std::strtoll(text, nullptr, 10)));
      case Float4Oid:
      case Float8Oid: return TRelationalValue(std::strtod(text, nullptr));
      case NumericOid:
        // A numeric becomes an integer only if its text shows neither a fraction nor an exponent
        // nor "NaN": "42" gives the integer 42, "42.00" the double 42.0.
        if (std::string_view(text).find_first_of(".eEN") == std::string_view::npos)
          return TRelationalValue(static_cast<int64_t>(std::strtoll(text, nullptr, 10)));
        return TRelationalValue(std::strtod(text, nullptr));
      case ByteaOid: return TRelationalValue(Bytes(text, length));
      default: return TRelationalValue(std::string(text, static_cast<size_t>(length)));
    }
  }

  int64_t RowsAffected() const override {
    const char* count = FResult ? Pg().CmdTuples(FResult) : nullptr;
    // The count comes as text and is empty for commands that have none, such as CREATE TABLE;
    // those give 0.
    return count && *count ? std::strtoll(count, nullptr, 10) : 0;
  }

private:
  pg_conn* FConnection;
  const std::string FSQL;
  pg_result* FResult = nullptr;
  int FRow = -1;
};

}  // namespace

TPgClientConnection::~TPgClientConnection() {
  KOVA_TRACK();
  Close();
}

std::string TPgClientConnection::QuotedValue(const std::string& AValue) {
  KOVA_TRACK();
  std::string text = "'";
  for (const char c : AValue) {
    // A backslash goes before each quote or backslash: it's becomes 'it\'s'. Without this a quote
    // inside a password would end the value early.
    if (c == '\'' || c == '\\') text += '\\';
    text += c;
  }
  return text + "'";
}

std::string TPgClientConnection::ConnectionText(const TDatabaseParams& AParams) {
  KOVA_TRACK();
  static const std::pair<const char*, const char*> Keywords[] = {
      {"Server", "host"},          {"Port", "port"},
      {"Database", "dbname"},      {"User_Name", "user"},
      {"Password", "password"},    {"CharacterSet", "client_encoding"},
      {"ApplicationName", "application_name"}, {"LoginTimeout", "connect_timeout"}};
  std::vector<std::string> entries;
  for (const auto& [setting, keyword] : Keywords) {
    const std::string value = SettingOf(AParams, setting);
    // An empty setting is left out, so libpq uses its own default for that keyword. Server "db"
    // and Port "5432" alone give "host='db' port='5432'".
    if (!value.empty()) entries.push_back(std::string(keyword) + "=" + QuotedValue(value));
  }
  const std::string advanced = SettingOf(AParams, "PGAdvanced");
  if (!advanced.empty()) entries.push_back(advanced);
  return JoinText(entries, " ");
}

void TPgClientConnection::Open(const TDatabaseParams& AParams) {
  KOVA_TRACK();
  // A second Open on an open connection does nothing, even if AParams differ; Close must come
  // first.
  if (FConnection) return;
  pg_conn* connection = Pg().ConnectDb(ConnectionText(AParams).c_str());
  if (!connection) throw EDatabaseError("PostgreSQL: out of memory while connecting", ClientError);
  // PQconnectdb returns an object for a failed attempt too. It holds the message and must be
  // finished, so the text is copied first.
  if (Pg().Status(connection) != ConnectionOk) {
    const std::string message = Trimmed(Pg().ErrorMessage(connection));
    Pg().Finish(connection);
    throw EDatabaseError(message, ClientError);
  }
  // The server's notices ("already exists, skipping") are no errors; the
  // client would print them on the standard error.
  Pg().SetNoticeProcessor(connection, [](void*, const char*) {}, nullptr);
  // Set only once everything has succeeded, so a failed Open leaves IsOpen false and can be tried
  // again.
  FConnection = connection;
}

// The setting is read in milliseconds, and 0 means no limit. With 30000 asked for, a session at 0
// or 60000 is set to 30000; at 10000 the WHERE finds no row and set_config does not run. The false
// makes the value last for the session, not just the transaction.
void TPgClientConnection::LimitStatementTime(int AMilliseconds) {
  KOVA_TRACK();
  // The server cancels a statement that runs longer than the session's
  // statement_timeout; one the connection text set that is shorter stays.
  ExecuteDirect(Format("SELECT set_config('statement_timeout', '%d', false) FROM pg_settings "
                       "WHERE name = 'statement_timeout' AND (setting::bigint = 0 OR setting::bigint > %d)",
                       AMilliseconds, AMilliseconds));
}

// May be called repeatedly. Statements prepared earlier keep the old handle and must not run
// afterwards; a result they already hold remains readable, as libpq keeps results apart from the
// connection.
void TPgClientConnection::Close() {
  KOVA_TRACK();
  if (!FConnection) return;
  Pg().Finish(FConnection);
  FConnection = nullptr;
}

// Nothing is sent to the server here; a mistake in the SQL shows up only when the statement runs.
std::unique_ptr<TClientStatement> TPgClientConnection::Prepare(const std::string& ASQL) {
  KOVA_TRACK();
  if (!FConnection) throw EDatabaseError("Database connection is not open", ClientError);
  return std::make_unique<TPgClientStatement>(FConnection, ASQL);
}

// PQexec accepts several commands separated by semicolons, which the PQexecParams of a prepared
// statement does not. Rows are discarded.
void TPgClientConnection::ExecuteDirect(const std::string& ASQL) {
  KOVA_TRACK();
  if (!FConnection) throw EDatabaseError("Database connection is not open", ClientError);
  pg_result* result = Pg().Exec(FConnection, ASQL.c_str());
  CheckResult(result, FConnection);
  Pg().Clear(result);
}

bool TPgClientConnection::InTransaction() const {
  KOVA_TRACK();
  // A block in which a statement failed still counts as a transaction until it is rolled back.
  return FConnection && Pg().TransactionStatus(FConnection) != TransactionIdle;
}

void TPgClientConnection::StartTransaction() {
  KOVA_TRACK();
  ExecuteDirect("BEGIN");
}

void TPgClientConnection::Commit() {
  KOVA_TRACK();
  ExecuteDirect("COMMIT");
}

void TPgClientConnection::Rollback() {
  KOVA_TRACK();
  ExecuteDirect("ROLLBACK");
}

}  // namespace Kova
