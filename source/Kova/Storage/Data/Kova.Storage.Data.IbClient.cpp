/*
 * Runs SQL on an InterBase or Firebird server through its client library, which is loaded at run
 * time and called through a table of function pointers. The connection attaches or creates the
 * database, holds the transaction its callers start, and makes the statements that run on it. A
 * statement run outside such a transaction begins one of its own and ends it in Finish: at once
 * when there are no rows, after a cursor's last row, or at the latest on the next Run or in the
 * destructor. Executing and fetching go through RunWatched, so that a watchdog can cancel them.
 */
#include "Kova.Storage.Data.IbClient.h"

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "Kova.Platform.Library.h"
#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// The result code of every EDatabaseError raised here; what went wrong is told by the message
// alone.
constexpr int ClientError = 1;
const char* const LibraryWhat = "InterBase";

using IscStatus = intptr_t;
using FbHandle = unsigned int;
using TStatusVector = IscStatus[20];

// The client's descriptions of a statement's columns and parameters.
struct XSqlVar {
  short sqltype;
  // A power of ten: 12345 with scale -2 stands for 123.45.
  short sqlscale;
  short sqlsubtype;
  // For SqlVarying this leaves out the two length bytes that stand before the text.
  short sqllen;
  char* sqldata;
  // Negative for NULL; it counts only when the lowest bit of sqltype is set.
  short* sqlind;
  short sqlname_length;
  char sqlname[32];
  short relname_length;
  char relname[32];
  short ownname_length;
  char ownname[32];
  short aliasname_length;
  char aliasname[32];
};

// The client reads and fills this memory itself, so the order and types of the fields must stay as
// its interface lays them down. sqln is the room for entries, sqld the number the statement has;
// sqlvar runs on past its one declared entry into the memory that DescriptionBlock adds.
struct XSqlDa {
  short version;
  char sqldaid[8];
  int sqldabc;
  short sqln;
  short sqld;
  XSqlVar sqlvar[1];
};

constexpr unsigned short SqlDaVersion = 1;
// Column types; the lowest bit marks a column that may be NULL.
constexpr short SqlText = 452, SqlVarying = 448, SqlShort = 500, SqlLong = 496, SqlFloat = 482, SqlDouble = 480,
                SqlBlob = 520, SqlInt64 = 580, SqlBoolean = 32764;
// Statement kinds of the statement information.
constexpr char InfoStatementType = 21, InfoRecords = 23, InfoEnd = 1;
constexpr int StatementSelect = 1, StatementDefinition = 5, StatementProcedure = 8, StatementSelectForUpdate = 12;
constexpr char CountInsert = 14, CountUpdate = 15, CountDelete = 16;
// Fetch returns this after the last row; it is no error.
constexpr long FetchEnd = 100;
constexpr unsigned short FreeDrop = 2, FreeClose = 1;
// SegmentPart says that a BLOB segment was longer than the buffer and that its rest comes with the
// next call.
constexpr IscStatus SegmentPart = 335544366, Cancelled = 335544794;
// Asks the server to raise "cancelled" in the attachment's running call.
constexpr unsigned short CancelRaise = 3;
// Connection parameter block entries.
constexpr char DpbVersion = 1, DpbUserName = 28, DpbPassword = 29, DpbCharacterSet = 48, DpbDialect = 63,
               DpbConnectTimeout = 57;
// Transaction parameters: read committed, newest row version, waiting for locks.
constexpr char TpbVersion = 3, TpbRead = 8, TpbWrite = 9, TpbReadCommitted = 15, TpbRecordVersion = 17, TpbWait = 6;

}  // namespace

// The functions of the client library this layer calls.
struct TIbFunctions {
  IscStatus (*Attach)(IscStatus*, short, const char*, FbHandle*, short, const char*);
  IscStatus (*Detach)(IscStatus*, FbHandle*);
  IscStatus (*ExecuteImmediate)(IscStatus*, FbHandle*, FbHandle*, unsigned short, const char*, unsigned short,
                                const XSqlDa*);
  IscStatus (*StartTransaction)(IscStatus*, FbHandle*, short, ...);
  IscStatus (*CommitTransaction)(IscStatus*, FbHandle*);
  // Commits but keeps the transaction going under the same handle.
  IscStatus (*CommitRetaining)(IscStatus*, FbHandle*);
  IscStatus (*RollbackTransaction)(IscStatus*, FbHandle*);
  IscStatus (*AllocateStatement)(IscStatus*, FbHandle*, FbHandle*);
  IscStatus (*PrepareStatement)(IscStatus*, FbHandle*, FbHandle*, unsigned short, const char*, unsigned short, XSqlDa*);
  IscStatus (*Describe)(IscStatus*, FbHandle*, unsigned short, XSqlDa*);
  IscStatus (*DescribeBind)(IscStatus*, FbHandle*, unsigned short, XSqlDa*);
  IscStatus (*Execute)(IscStatus*, FbHandle*, FbHandle*, unsigned short, const XSqlDa*);
  // Takes a description for output too, so the one row of a procedure or a RETURNING clause
  // arrives with the call itself.
  IscStatus (*Execute2)(IscStatus*, FbHandle*, FbHandle*, unsigned short, const XSqlDa*, const XSqlDa*);
  IscStatus (*Fetch)(IscStatus*, FbHandle*, unsigned short, const XSqlDa*);
  IscStatus (*FreeStatement)(IscStatus*, FbHandle*, unsigned short);
  IscStatus (*StatementInfo)(IscStatus*, FbHandle*, short, const char*, short, char*);
  // Writes one message and moves the pointer on to the next; 0 when none is left.
  IscStatus (*Interpret)(char*, unsigned int, const IscStatus**);
  IscStatus (*OpenBlob)(IscStatus*, FbHandle*, FbHandle*, FbHandle*, void*, unsigned short, const unsigned char*);
  IscStatus (*GetSegment)(IscStatus*, FbHandle*, unsigned short*, unsigned short, char*);
  IscStatus (*CloseBlob)(IscStatus*, FbHandle*);
  // None in a library that cannot cancel from another thread.
  IscStatus (*CancelOperation)(IscStatus*, FbHandle*, unsigned short);
};

namespace {

// The functions of the library AVendorLib names, or of the default one; each
// library's table is made once.
const TIbFunctions& Ib(const std::string& AVendorLib) {
  // Held through the loading as well, so that two threads that ask first do not both load the
  // library.
  static std::mutex lock;
  static std::map<std::string, TIbFunctions> tables;
  const std::lock_guard<std::mutex> guard(lock);
  const auto found = tables.find(AVendorLib);
  // The reference stays good while other libraries are added, since a map does not move its
  // entries; connections and statements keep it.
  if (found != tables.end()) return found->second;
#ifdef _WIN32
  const std::vector<std::string> defaults = {"fbclient.dll", "gds32.dll"};
#else
  const std::vector<std::string> defaults = {"libfbclient.so.2", "libfbclient.so"};
#endif
  // A library named by the settings replaces the defaults; they are not tried after it.
  void* library = LoadClientLibrary(LibraryWhat, AVendorLib.empty() ? defaults : std::vector<std::string>{AVendorLib});
  TIbFunctions f{};
  ResolveClientFunction(library, LibraryWhat, f.Attach, "isc_attach_database");
  ResolveClientFunction(library, LibraryWhat, f.Detach, "isc_detach_database");
  ResolveClientFunction(library, LibraryWhat, f.ExecuteImmediate, "isc_dsql_execute_immediate");
  ResolveClientFunction(library, LibraryWhat, f.StartTransaction, "isc_start_transaction");
  ResolveClientFunction(library, LibraryWhat, f.CommitTransaction, "isc_commit_transaction");
  ResolveClientFunction(library, LibraryWhat, f.CommitRetaining, "isc_commit_retaining");
  ResolveClientFunction(library, LibraryWhat, f.RollbackTransaction, "isc_rollback_transaction");
  ResolveClientFunction(library, LibraryWhat, f.AllocateStatement, "isc_dsql_allocate_statement");
  ResolveClientFunction(library, LibraryWhat, f.PrepareStatement, "isc_dsql_prepare");
  ResolveClientFunction(library, LibraryWhat, f.Describe, "isc_dsql_describe");
  ResolveClientFunction(library, LibraryWhat, f.DescribeBind, "isc_dsql_describe_bind");
  ResolveClientFunction(library, LibraryWhat, f.Execute, "isc_dsql_execute");
  ResolveClientFunction(library, LibraryWhat, f.Execute2, "isc_dsql_execute2");
  ResolveClientFunction(library, LibraryWhat, f.Fetch, "isc_dsql_fetch");
  ResolveClientFunction(library, LibraryWhat, f.FreeStatement, "isc_dsql_free_statement");
  ResolveClientFunction(library, LibraryWhat, f.StatementInfo, "isc_dsql_sql_info");
  ResolveClientFunction(library, LibraryWhat, f.Interpret, "fb_interpret");
  ResolveClientFunction(library, LibraryWhat, f.OpenBlob, "isc_open_blob2");
  ResolveClientFunction(library, LibraryWhat, f.GetSegment, "isc_get_segment");
  ResolveClientFunction(library, LibraryWhat, f.CloseBlob, "isc_close_blob");
  // Fetched without ResolveClientFunction because it may be missing; LimitStatementTime tests for
  // that.
  f.CancelOperation =
      reinterpret_cast<decltype(f.CancelOperation)>(PlatformLibrary::Symbol(library, "fb_cancel_operation"));
  // Entered only after the last lookup, so a load that raises leaves no half-filled table and the
  // next opening tries again.
  return tables.emplace(AVendorLib, f).first->second;
}

// An error vector begins with 1 and a code other than 0. One that carries only a warning begins
// with 1 and 0, and counts as success.
bool Failed(const IscStatus* AStatus) { return AStatus[0] == 1 && AStatus[1] != 0; }

// The client's text for a failed call, its lines joined by spaces.
std::string StatusText(const TIbFunctions& AIb, const TStatusVector& AStatus) {
  std::vector<std::string> lines;
  // Interpret moves this pointer, not the vector, so the caller can still read the status.
  const IscStatus* cursor = AStatus;
  char buffer[1024];
  while (AIb.Interpret(buffer, sizeof buffer, &cursor) > 0) lines.emplace_back(buffer);
  return lines.empty() ? std::string("InterBase error") : JoinText(lines, " ");
}

void Check(const TIbFunctions& AIb, const TStatusVector& AStatus) {
  if (Failed(AStatus)) throw EDatabaseError(StatusText(AIb, AStatus), ClientError);
}

// Writes the tag, one length byte and the value: "abc" under tag 28 becomes 28, 3, 'a', 'b', 'c'.
void AddEntry(std::string& ABlock, char ATag, const std::string& AValue) {
  ABlock += ATag;
  ABlock += static_cast<char>(AValue.size());
  ABlock += AValue;
}

// A description block with room for ACount entries.
std::vector<char> DescriptionBlock(short ACount) {
  // XSqlDa already holds one entry, so a block for 3 adds two, and a count of 0 still gets one.
  const size_t count = static_cast<size_t>(ACount < 1 ? 1 : ACount);
  std::vector<char> block(sizeof(XSqlDa) + (count - 1) * sizeof(XSqlVar), 0);
  auto* da = reinterpret_cast<XSqlDa*>(block.data());
  da->version = SqlDaVersion;
  da->sqln = static_cast<short>(count);
  return block;
}

XSqlDa* Da(std::vector<char>& ABlock) { return reinterpret_cast<XSqlDa*>(ABlock.data()); }

// A little-endian number of the information buffer.
int64_t InfoNumber(const char* AData, int ALength) {
  int64_t value = 0;
  // Starts at the highest byte: the bytes 2, 1 give 1, then 1 * 256 + 2 = 258. The cast keeps
  // bytes above 127 from counting as negative.
  for (int i = ALength - 1; i >= 0; --i) value = value * 256 + static_cast<unsigned char>(AData[i]);
  return value;
}

// One SQL text that can be run again, with the state of its latest run. Execute settles how rows
// arrive: from a cursor, as a single row that came with the call, or not at all. It refers to its
// connection, which must outlive it.
class TIbClientStatement : public TClientStatement {
public:
  TIbClientStatement(TIbClientConnection& AConnection, const TIbFunctions& AIb, std::string ASQL)
      : FConnection(AConnection), FIb(AIb), FSQL(std::move(ASQL)) {}

  ~TIbClientStatement() override {
    // Finish raises when the commit fails, and an exception that left the destructor would end the
    // process.
    try {
      Finish(true);
    } catch (...) {
    }
  }

  void Run(const TRelationalValueList& AValues) override {
    KOVA_TRACK();
    // Ends what the previous run left open, which commits that run's own transaction.
    Finish(true);
    FTransaction = FConnection.TransactionHandle();
    // FOwnTransaction is set only when the statement began the transaction itself; Finish ends no
    // other, so one the caller started stays open for the caller's Commit or Rollback.
    if (!FTransaction) FOwnTransaction = FTransaction = FConnection.Begin();
    // Any failure on the way drops the statement and undoes its own transaction.
    TScopeGuard finishOnFailure([this] { Finish(false); });
    Execute(AValues);
    finishOnFailure.Disarm();
  }

  bool Fetch() override {
    KOVA_TRACK();
    // Execute2 has already delivered the row, so nothing is asked of the server; the flag tells
    // whether the row was handed out.
    if (FSingleton) {
      const bool row = !FSingletonRead;
      FSingletonRead = true;
      return row;
    }
    // A statement without rows, or one whose last row was read, answers false and does not raise.
    if (!FCursor) return false;
    TStatusVector status{};
    IscStatus result = 0;
    FConnection.RunWatched(status, [&] { result = FIb.Fetch(status, &FStatement, SqlDaVersion, Da(FOutput)); });
    // Tested before Check, as the end of the rows is not a failure. Finish commits the statement's
    // own transaction here, so the last Fetch can raise a commit error.
    if (result == FetchEnd) {
      Finish(true);
      return false;
    }
    Check(FIb, status);
    // Value takes BLOB text from what this stores, so it must run for each row before the caller
    // sees it.
    ReadBlobs();
    return true;
  }

  int ColumnCount() const override { return static_cast<int>(FNames.size()); }

  std::string ColumnName(int AIndex) const override { return FNames.at(static_cast<size_t>(AIndex)); }

  TRelationalValue Value(int AIndex) const override {
    KOVA_TRACK();
    const XSqlVar& var = Da(const_cast<std::vector<char>&>(FOutput))->sqlvar[AIndex];
    if ((var.sqltype & 1) && *var.sqlind < 0) return TRelationalValue();
    const char* data = var.sqldata;
    const auto scaled = [&](int64_t AValue) {
      if (var.sqlscale == 0) return TRelationalValue(AValue);
      // 12345 with scale -2 gives 12345 * 0.01, about 123.45; scaled numbers come back as doubles,
      // whole ones as integers.
      return TRelationalValue(static_cast<double>(AValue) * std::pow(10.0, var.sqlscale));
    };
    switch (var.sqltype & ~1) {
      case SqlShort: return scaled(Read<int16_t>(data));
      case SqlLong: return scaled(Read<int32_t>(data));
      case SqlInt64: return scaled(Read<int64_t>(data));
      case SqlFloat: return TRelationalValue(static_cast<double>(Read<float>(data)));
      case SqlDouble: return TRelationalValue(Read<double>(data));
      case SqlBoolean: return TRelationalValue(data[0] != 0);
      // CHAR columns have a fixed length: "ab" in a CHAR(5) of a one-byte character set comes with
      // its three trailing blanks.
      case SqlText: return TRelationalValue(std::string(data, static_cast<size_t>(var.sqllen)));
      case SqlBlob: return TRelationalValue(FBlobs.at(static_cast<size_t>(AIndex)));
      // Only SqlVarying is left here, since PrepareColumns turned the kinds it does not know into
      // it: two bytes of length, then the text.
      default: return TRelationalValue(std::string(data + 2, static_cast<size_t>(Read<uint16_t>(data))));
    }
  }

  int64_t RowsAffected() const override { return FRowsAffected; }

private:
  template <class T>
  static T Read(const char* AData) {
    // Copied byte by byte because a char buffer may not be read through a pointer to another type.
    T value;
    std::memcpy(&value, AData, sizeof value);
    return value;
  }

  // The steps build on one another: the handle, then the prepared text, then the room for columns
  // and parameters, and only then the run. Each is checked before the next uses its result.
  void Execute(const TRelationalValueList& AValues) {
    TStatusVector status{};
    FIb.AllocateStatement(status, &FConnection.DatabaseHandle(), &FStatement);
    Check(FIb, status);
    FOutput = DescriptionBlock(1);
    // The length 0 tells the client that the text ends at its null character. The call also
    // describes the columns, as far as the one entry has room.
    FIb.PrepareStatement(status, &FTransaction, &FStatement, 0, FSQL.c_str(), FConnection.Dialect(), Da(FOutput));
    Check(FIb, status);
    // With 5 columns sqld is 5 and sqln 1: a block for 5 is made and described again. This must
    // come before PrepareColumns, which stores its pointers in the block.
    if (Da(FOutput)->sqld > Da(FOutput)->sqln) {
      FOutput = DescriptionBlock(Da(FOutput)->sqld);
      FIb.Describe(status, &FStatement, SqlDaVersion, Da(FOutput));
      Check(FIb, status);
    }
    PrepareColumns();
    // Must live until the run below, which reads the parameters through it.
    std::vector<char> input = BindInput(AValues);
    const int kind = StatementKind();
    const XSqlDa* inputDa = input.empty() ? nullptr : Da(input);
    // The rows stay with the server, so the statement and its transaction are left open for Fetch;
    // RowsAffected is not counted on this path.
    if (kind == StatementSelect || kind == StatementSelectForUpdate) {
      FConnection.RunWatched(status, [&] { FIb.Execute(status, &FTransaction, &FStatement, SqlDaVersion, inputDa); });
      Check(FIb, status);
      FCursor = true;
      return;
    }
    // These yield at most one row, which arrives in FOutput during the call; there is no cursor to
    // fetch from.
    if (kind == StatementProcedure || !FNames.empty()) {
      FConnection.RunWatched(status, [&] {
        FIb.Execute2(status, &FTransaction, &FStatement, SqlDaVersion, inputDa, FNames.empty() ? nullptr : Da(FOutput));
      });
      Check(FIb, status);
      FSingleton = !FNames.empty();
      ReadBlobs();
    } else {
      FConnection.RunWatched(status, [&] { FIb.Execute(status, &FTransaction, &FStatement, SqlDaVersion, inputDa); });
      Check(FIb, status);
    }
    // Asked before Finish, because the counts go with the statement handle.
    FRowsAffected = CountRecords();
    // In a transaction of the caller's, this also commits the changes made in it before, which a
    // later Rollback no longer undoes. The handle stays valid, so the connection's copy of it does
    // too. A transaction of the statement's own is committed by Finish instead.
    if (kind == StatementDefinition && !FOwnTransaction) {
      // What was defined becomes usable only once committed.
      FIb.CommitRetaining(status, &FTransaction);
      Check(FIb, status);
    }
    if (!FSingleton) Finish(true);
  }

  // Room for every column's value, in the column's own form; dates, times and
  // other kinds the layer has no value for come as text.
  void PrepareColumns() {
    XSqlDa* da = Da(FOutput);
    FNames.clear();
    // Sized in full before the loop, because the entries keep pointers into these lists; growing
    // them later would leave the pointers dangling.
    FBuffers.assign(static_cast<size_t>(da->sqld), {});
    FNulls.assign(static_cast<size_t>(da->sqld), 0);
    FBlobs.assign(static_cast<size_t>(da->sqld), {});
    for (int i = 0; i < da->sqld; ++i) {
      XSqlVar& var = da->sqlvar[i];
      // The name is not ended by a null character, so its length has to be given.
      FNames.emplace_back(var.aliasname, static_cast<size_t>(var.aliasname_length));
      switch (var.sqltype & ~1) {
        case SqlShort: case SqlLong: case SqlInt64: case SqlFloat: case SqlDouble: case SqlBoolean: case SqlText:
        case SqlVarying: case SqlBlob:
          break;
        default:
          // The client converts each value to the type asked for here. The lowest bit is kept, so
          // NULL is still reported.
          var.sqltype = static_cast<short>(SqlVarying | (var.sqltype & 1));
          var.sqllen = 64;
      }
      // A VARCHAR of 10 bytes needs 12: the length stands in the first two.
      const size_t size = static_cast<size_t>(var.sqllen) + ((var.sqltype & ~1) == SqlVarying ? 2 : 0);
      FBuffers[static_cast<size_t>(i)].assign(size < 8 ? 8 : size, 0);
      var.sqldata = FBuffers[static_cast<size_t>(i)].data();
      var.sqlind = &FNulls[static_cast<size_t>(i)];
    }
  }

  // Describes the parameters mainly to learn their number; each one's type is then overwritten
  // with that of the value given, and the server converts it to what the statement needs. The
  // entries point into FInputs and FInputNulls, not into the block returned.
  std::vector<char> BindInput(const TRelationalValueList& AValues) {
    TStatusVector status{};
    std::vector<char> input = DescriptionBlock(1);
    FIb.DescribeBind(status, &FStatement, SqlDaVersion, Da(input));
    Check(FIb, status);
    const short count = Da(input)->sqld;
    // The empty block makes Execute pass no description at all.
    if (count == 0 && AValues.empty()) return {};
    if (count > Da(input)->sqln) {
      input = DescriptionBlock(count);
      FIb.DescribeBind(status, &FStatement, SqlDaVersion, Da(input));
      Check(FIb, status);
    }
    if (static_cast<size_t>(count) != AValues.size())
      throw EDatabaseError(Format("The statement takes %d parameters, %d given", count, AValues.size()), ClientError);
    // Sized once, before the loop takes addresses inside them.
    FInputs.assign(AValues.size(), {});
    FInputNulls.assign(AValues.size(), 0);
    for (size_t i = 0; i < AValues.size(); ++i) {
      XSqlVar& var = Da(input)->sqlvar[i];
      const TRelationalValue& value = AValues[i];
      std::string& bytes = FInputs[i];
      // The described scale may be that of a decimal column; with -2 left standing, the integer 5
      // would be read as 0.05.
      var.sqlscale = 0;
      var.sqlind = &FInputNulls[i];
      switch (value.Kind()) {
        case rvkEmpty: var.sqltype = SqlText, FInputNulls[i] = -1; break;
        case rvkInt32: var.sqltype = SqlLong, bytes = Bytes(value.AsInt32()); break;
        case rvkInt64: var.sqltype = SqlInt64, bytes = Bytes(value.AsInt64()); break;
        case rvkDouble: var.sqltype = SqlDouble, bytes = Bytes(value.AsDouble()); break;
        // Boolean columns of this dialect are SMALLINT.
        case rvkBoolean: var.sqltype = SqlShort, bytes = Bytes(static_cast<int16_t>(value.AsBoolean() ? 1 : 0)); break;
        default: var.sqltype = SqlText, bytes = value.AsText(); break;  // a list raises here
      }
      // Without this bit the indicator set above would not be looked at, and an empty value would
      // not arrive as NULL.
      var.sqltype = static_cast<short>(var.sqltype | 1);
      var.sqllen = static_cast<short>(bytes.size());
      // Comes after the length is taken, so the extra byte is not sent. It may move the text,
      // which is why the address is taken last.
      bytes.resize(bytes.size() + 1);
      var.sqldata = bytes.data();
    }
    return input;
  }

  template <class T>
  static std::string Bytes(T AValue) {
    // The counterpart of Read: the value's bytes as they stand in memory, which is the form the
    // client expects.
    std::string bytes(sizeof AValue, '\0');
    std::memcpy(bytes.data(), &AValue, sizeof AValue);
    return bytes;
  }

  int StatementKind() {
    const char item = InfoStatementType;
    char buffer[16] = {};
    TStatusVector status{};
    FIb.StatementInfo(status, &FStatement, 1, &item, sizeof buffer, buffer);
    Check(FIb, status);
    // The reply is the item, a two-byte length and the number: 21, 4, 0, 1, 0, 0, 0 has length 4
    // and kind 1, a select. 0 matches none of the kinds, so Execute then goes by the columns
    // alone.
    if (buffer[0] != InfoStatementType) return 0;
    const int length = static_cast<int>(InfoNumber(buffer + 1, 2));
    return static_cast<int>(InfoNumber(buffer + 3, length));
  }

  int64_t CountRecords() {
    const char item = InfoRecords;
    char buffer[64] = {};
    TStatusVector status{};
    FIb.StatementInfo(status, &FStatement, 1, &item, sizeof buffer, buffer);
    // The statement has already run, so a count that cannot be had reads as 0 and does not raise.
    if (Failed(status) || buffer[0] != InfoRecords) return 0;
    int64_t count = 0;
    // Skips the item and its length, then walks entries of a tag, a two-byte length and a number:
    // 14, 4, 0, 2, 0, 0, 0 adds 2 inserted rows and moves on by 3 + 4 = 7. Other tags, such as
    // rows selected, are passed over.
    for (int at = 3; at < static_cast<int>(sizeof buffer) - 3 && buffer[at] != InfoEnd;) {
      const char tag = buffer[at];
      const int length = static_cast<int>(InfoNumber(buffer + at + 1, 2));
      if (tag == CountInsert || tag == CountUpdate || tag == CountDelete) count += InfoNumber(buffer + at + 3, length);
      at += 3 + length;
    }
    return count;
  }

  // The BLOB columns of the current row, read while its transaction is open.
  void ReadBlobs() {
    XSqlDa* da = Da(FOutput);
    for (int i = 0; i < da->sqld; ++i) {
      XSqlVar& var = da->sqlvar[i];
      std::string& text = FBlobs[static_cast<size_t>(i)];
      // Cleared first, so that a NULL does not keep the text of the row before.
      text.clear();
      if ((var.sqltype & ~1) != SqlBlob || ((var.sqltype & 1) && *var.sqlind < 0)) continue;
      TStatusVector status{};
      FbHandle blob = 0;
      // For a BLOB column the row holds only an identifier; the content is fetched by it, in the
      // same transaction.
      FIb.OpenBlob(status, &FConnection.DatabaseHandle(), &FTransaction, &blob, var.sqldata, 0, nullptr);
      Check(FIb, status);
      char segment[8192];
      for (;;) {
        unsigned short got = 0;
        const IscStatus result = FIb.GetSegment(status, &blob, &got, sizeof segment, segment);
        // A whole segment and a piece of one both carry bytes, and got says how many; they are
        // joined without separators.
        if (result != 0 && result != SegmentPart) break;
        text.append(segment, got);
      }
      FIb.CloseBlob(status, &blob);
    }
  }

  // Drops the statement and ends its own transaction: committed when
  // ACommit, else undone.
  void Finish(bool ACommit) {
    TStatusVector status{};
    if (FStatement) FIb.FreeStatement(status, &FStatement, FreeDrop);
    FStatement = 0;
    FCursor = false;
    // Nothing more to do in a transaction of the caller's, or when this run's has already ended.
    if (!FOwnTransaction) return;
    TStatusVector ending{};
    if (ACommit)
      FIb.CommitTransaction(ending, &FOwnTransaction);
    else
      FIb.RollbackTransaction(ending, &FOwnTransaction);
    // Forgotten before the check, so that a Finish after a raise does not try to end it again.
    FOwnTransaction = 0;
    Check(FIb, ending);
  }

  TIbClientConnection& FConnection;
  const TIbFunctions& FIb;
  const std::string FSQL;
  FbHandle FStatement = 0;
  FbHandle FTransaction = 0;
  // Not 0 only while a transaction begun by this statement is open.
  FbHandle FOwnTransaction = 0;
  bool FCursor = false;
  bool FSingleton = false;
  bool FSingletonRead = false;
  int64_t FRowsAffected = 0;
  // Its entries point into FBuffers and FNulls, so the three are only ever replaced together.
  std::vector<char> FOutput;
  std::vector<std::string> FNames;
  std::vector<std::vector<char>> FBuffers;
  std::vector<short> FNulls;
  std::vector<std::string> FBlobs;
  // The parameters' bytes, which must stay in place until the statement has run.
  std::vector<std::string> FInputs;
  std::vector<short> FInputNulls;
};

}  // namespace

TIbClientConnection::~TIbClientConnection() {
  KOVA_TRACK();
  try {
    Close();
  } catch (...) {
  }
}

// Server "db1", port "3051" and database "/data/a.fdb" give "db1/3051:/data/a.fdb", without a port
// "db1:/data/a.fdb". Under the Local protocol a server that is set is ignored.
std::string TIbClientConnection::DatabaseText(const TDatabaseParams& AParams) {
  KOVA_TRACK();
  const std::string database = SettingOf(AParams, "Database");
  const std::string server = SettingOf(AParams, "Server");
  if (SettingOf(AParams, "Protocol") == "Local" || server.empty()) return database;
  const std::string port = SettingOf(AParams, "Port");
  return server + (port.empty() ? "" : "/" + port) + ":" + database;
}

void TIbClientConnection::Open(const TDatabaseParams& AParams) {
  KOVA_TRACK();
  if (FDatabase) return;
  FIb = &Ib(SettingOf(AParams, "VendorLib"));
  FDialect = SettingOf(AParams, "SQLDialect") == "1" ? 1 : 3;
  FReadOnly = AParams.ReadOnly;
  // Creates without trying to attach first, so a database that already exists makes the opening
  // fail.
  if (SettingOf(AParams, "CreateDatabase") == "Yes") {
    Create(AParams);
    return;
  }
  try {
    Attach(AParams);
  } catch (const EDatabaseError& attachError) {
    if (SettingOf(AParams, "OpenMode") != "OpenOrCreate") throw;
    // A database that is there but refuses the attach refuses its creation
    // too; the attach's error is then the one that tells why.
    try {
      Create(AParams);
    } catch (const EDatabaseError&) {
      // A bare throw would pass on the creation's error here.
      throw attachError;
    }
  }
}

// Needs an open connection, whose function table it reads. When the library cannot cancel, no
// watchdog is made and statements run without a limit.
void TIbClientConnection::LimitStatementTime(int AMilliseconds) {
  KOVA_TRACK();
  if (!FIb->CancelOperation) return;
  FWatchdog = std::make_unique<TStatementWatchdog>(AMilliseconds, [this] {
    // "Nothing to cancel" when the call has just ended: nothing to do then.
    TStatusVector status{};
    FIb->CancelOperation(status, &FDatabase, CancelRaise);
  });
}

// AStatus must be the vector that ACall fills, since it is read after the call.
void TIbClientConnection::RunWatched(intptr_t* AStatus, const std::function<void()>& ACall) {
  KOVA_TRACK();
  if (!FWatchdog) {
    ACall();
    return;
  }
  // Only a call that was in fact cancelled becomes a time-out error. One that finished just in
  // time keeps its result, and any other failure stays in AStatus for the caller's Check.
  if (FWatchdog->Watch(ACall) && Failed(AStatus) && AStatus[1] == Cancelled)
    throw EDatabaseError(Format("The statement ran longer than the command time-out of %d ms and was cancelled",
                                FWatchdog->Milliseconds()),
                         ClientError);
}

void TIbClientConnection::Attach(const TDatabaseParams& AParams) {
  KOVA_TRACK();
  std::string block(1, DpbVersion);
  AddEntry(block, DpbUserName, SettingOf(AParams, "User_Name"));
  AddEntry(block, DpbPassword, SettingOf(AParams, "Password"));
  const std::string characterSet = SettingOf(AParams, "CharacterSet");
  if (!characterSet.empty()) AddEntry(block, DpbCharacterSet, characterSet);
  AddEntry(block, DpbDialect, std::string(1, static_cast<char>(FDialect)));
  const std::string timeout = SettingOf(AParams, "LoginTimeout");
  if (!timeout.empty()) {
    // Sent as the four bytes of the number; text that is no number raises here, before any attach.
    const int32_t seconds = std::stoi(timeout);
    AddEntry(block, DpbConnectTimeout, std::string(reinterpret_cast<const char*>(&seconds), sizeof seconds));
  }
  const std::string database = DatabaseText(AParams);
  TStatusVector status{};
  FIb->Attach(status, static_cast<short>(database.size()), database.c_str(), &FDatabase, static_cast<short>(block.size()),
              block.data());
  // A handle other than 0 is what counts as open in Open, Close, Begin and Prepare.
  if (Failed(status)) FDatabase = 0;
  Check(*FIb, status);
}

void TIbClientConnection::Create(const TDatabaseParams& AParams) {
  KOVA_TRACK();
  // Doubles each quote, so that O'Neil becomes 'O''Neil' and the text cannot end the literal
  // early.
  const auto literal = [](const std::string& AText) {
    std::string text = "'";
    for (const char c : AText) text += c == '\'' ? std::string("''") : std::string(1, c);
    return text + "'";
  };
  std::string sql = "CREATE DATABASE " + literal(DatabaseText(AParams)) + " USER " +
                    literal(SettingOf(AParams, "User_Name")) + " PASSWORD " + literal(SettingOf(AParams, "Password"));
  const std::string pageSize = SettingOf(AParams, "PageSize");
  // Goes through a number, so that only digits, with a sign at most, reach the statement.
  if (!pageSize.empty()) sql += " PAGE_SIZE " + std::to_string(std::stoi(pageSize));
  const std::string characterSet = SettingOf(AParams, "CharacterSet");
  if (!characterSet.empty()) sql += " DEFAULT CHARACTER SET " + characterSet;
  TStatusVector status{};
  FbHandle transaction = 0;
  // Runs with no attachment and no transaction; on success the client leaves FDatabase attached to
  // the new database, so no Attach follows.
  FIb->ExecuteImmediate(status, &FDatabase, &transaction, 0, sql.c_str(), FDialect, nullptr);
  if (Failed(status)) FDatabase = 0;
  Check(*FIb, status);
}

void TIbClientConnection::Close() {
  KOVA_TRACK();
  if (!FDatabase) return;
  // Before the detach: the watchdog's cancel names the attachment.
  FWatchdog.reset();
  TStatusVector status{};
  // A transaction still open is undone, not committed. The status is not checked, so the detach
  // goes ahead whatever the rollback answers.
  if (FTransaction) FIb->RollbackTransaction(status, &FTransaction);
  FTransaction = 0;
  FIb->Detach(status, &FDatabase);
  FDatabase = 0;
}

// The handle belongs to the caller, who must commit or undo it; FTransaction is not touched.
FbHandle TIbClientConnection::Begin() {
  KOVA_TRACK();
  if (!FDatabase) throw EDatabaseError("Database connection is not open", ClientError);
  const char block[] = {TpbVersion, FReadOnly ? TpbRead : TpbWrite, TpbReadCommitted, TpbRecordVersion, TpbWait};
  TStatusVector status{};
  FbHandle transaction = 0;
  // The 1 is the number of databases taking part. The size is cast to int because a variable
  // argument list does not convert it, and the client reads an int there.
  FIb->StartTransaction(status, &transaction, 1, &FDatabase, static_cast<int>(sizeof block), block);
  Check(*FIb, status);
  return transaction;
}

// Sends nothing yet: the server sees the SQL only in Run, so errors in it are raised there.
std::unique_ptr<TClientStatement> TIbClientConnection::Prepare(const std::string& ASQL) {
  KOVA_TRACK();
  if (!FDatabase) throw EDatabaseError("Database connection is not open", ClientError);
  return std::make_unique<TIbClientStatement>(*this, *FIb, ASQL);
}

void TIbClientConnection::ExecuteDirect(const std::string& ASQL) {
  KOVA_TRACK();
  // The statement lives to the end of this line; rows it yields are dropped, and a transaction of
  // its own ends with it.
  Prepare(ASQL)->Run({});
}

void TIbClientConnection::StartTransaction() {
  KOVA_TRACK();
  // A second start joins the transaction already open, and a single Commit or Rollback ends it.
  if (!FTransaction) FTransaction = Begin();
}

void TIbClientConnection::Commit() {
  KOVA_TRACK();
  if (!FTransaction) return;
  TStatusVector status{};
  FIb->CommitTransaction(status, &FTransaction);
  // Checked before the handle is cleared, so that after a failed commit the transaction is still
  // there for Rollback.
  Check(*FIb, status);
  FTransaction = 0;
}

void TIbClientConnection::Rollback() {
  KOVA_TRACK();
  if (!FTransaction) return;
  TStatusVector status{};
  FIb->RollbackTransaction(status, &FTransaction);
  // Cleared before the check, the other way round from Commit: even a failed rollback leaves the
  // connection ready to start a new transaction.
  FTransaction = 0;
  Check(*FIb, status);
}

}  // namespace Kova
