// The back-end settings and the condition records of the relational layer.
#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Storage.Data.Relational.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// The rule of every settings setter: nothing changes on another back end or
// on a read-only provider; an equal value changes nothing; otherwise the value
// is stored and the result tells the caller to notify the provider.
template <class T>
bool AcceptSetting(const TRelationalProvider* AOwner, bool AIsOwnBackend, T& AField, const T& AValue) {
  // A setting for another back end is dropped without an error, so code that sets up several back
  // ends can run against whichever one is in use.
  if (!AIsOwnBackend) return false;
  if (AOwner && AOwner->ReadOnly()) return false;
  // Setting the same timeout twice thus notifies the provider once.
  if (AField == AValue) return false;
  // Stored before the caller notifies, so the provider finds the new value when it looks.
  AField = AValue;
  return AOwner != nullptr;
}

bool HasDriver(TRelationalProvider* AOwner, const char* ADriverName) {
  // Settings without a provider belong to no back end, so their setters change nothing.
  return AOwner && AOwner->GetDriverName() == ADriverName;
}
}  // namespace

// --- TSQLiteSettings ---

TSQLiteSettings::TSQLiteSettings(TRelationalProvider* AOwner) : TKovaObject(AOwner), FOwner(AOwner) {
  // The provider is both the owner of this object and the one told of each change.
  KOVA_TRACK();
}

// The way of every plain SQLite setter: AcceptSetting decides and stores, then the provider is
// told. Two settings changed one after the other give two notifications.
template <class T>
void TSQLiteSettings::SetValue(T& AField, const T& AValue) {
  KOVA_TRACK();
  if (AcceptSetting(FOwner, IsSQLiteBackend(), AField, AValue)) FOwner->SQLiteSettingsChanged();
}

void TSQLiteSettings::WALMode(bool value) {
  KOVA_TRACK();
  SetValue(FWALMode, value);
}

// There is no range check here or in the other numeric setters: zero or a negative number is
// stored as given.
void TSQLiteSettings::BusyTimeout(int32_t value) {
  KOVA_TRACK();
  SetValue(FBusyTimeout, value);
}

void TSQLiteSettings::Synchronous(TSQLiteSynchronous value) {
  KOVA_TRACK();
  SetValue(FSynchronous, value);
}

void TSQLiteSettings::CacheSize(int32_t value) {
  KOVA_TRACK();
  SetValue(FCacheSize, value);
}

void TSQLiteSettings::PageSize(int32_t value) {
  KOVA_TRACK();
  SetValue(FPageSize, value);
}

void TSQLiteSettings::JournalSizeLimit(int32_t value) {
  KOVA_TRACK();
  SetValue(FJournalSizeLimit, value);
}

// Unlike the setters, this throws on another back end, since a caller that goes on to use the
// alias could not work without it.
void TSQLiteSettings::AttachDatabase(const std::string& AFilePath, const std::string& AAlias, bool AReadOnly) {
  KOVA_TRACK();
  if (!IsSQLiteBackend()) throw Exception("AttachDatabase is only supported on SQLite backends");
  // Checked before anything is stored and before the guard exists, so a refused duplicate leaves
  // the earlier attachment under that alias as it was. Two aliases for one file are accepted.
  if (FAttachedDatabases.count(AAlias)) throw Exception(Format("Database alias \"%s\" is already attached", AAlias));
  FAttachedDatabases.emplace(AAlias, AFilePath);
  // The call to the provider passes path and alias only, so the read-only mark is kept here, and
  // is set before that call.
  if (AReadOnly) FReadOnlyAttachments.insert(AAlias);
  if (!FOwner) return;
  // A kept alias would make every later connection fail on the same file,
  // and a retry under the same alias would be refused.
  TScopeGuard forgetOnFailure([&] {
    FAttachedDatabases.erase(AAlias);
    FReadOnlyAttachments.erase(AAlias);
  });
  // If this throws, the guard takes the alias out of both collections and the same call can be
  // made again.
  FOwner->SQLiteExecuteAttach(AFilePath, AAlias);
  forgetOnFailure.Disarm();
}

bool TSQLiteSettings::IsSQLiteBackend() const {
  KOVA_TRACK();
  return HasDriver(FOwner, "SQLite");
}

// --- TPostgreSQLSettings ---

TPostgreSQLSettings::TPostgreSQLSettings(TRelationalProvider* AOwner) : TKovaObject(AOwner), FOwner(AOwner) {
  KOVA_TRACK();
}

// Same course as for SQLite, with the PostgreSQL test and the PostgreSQL notification.
template <class T>
void TPostgreSQLSettings::SetValue(T& AField, const T& AValue) {
  KOVA_TRACK();
  if (AcceptSetting(FOwner, IsPostgreSQLBackend(), AField, AValue)) FOwner->PostgreSQLSettingsChanged();
}

// Compared as plain text: "a,b" and "a, b" count as different values, and the provider is
// notified.
void TPostgreSQLSettings::SearchPath(const std::string& value) {
  KOVA_TRACK();
  SetValue(FSearchPath, value);
}

void TPostgreSQLSettings::StatementTimeout(int32_t value) {
  KOVA_TRACK();
  SetValue(FStatementTimeout, value);
}

void TPostgreSQLSettings::LockTimeout(int32_t value) {
  KOVA_TRACK();
  SetValue(FLockTimeout, value);
}

bool TPostgreSQLSettings::IsPostgreSQLBackend() const {
  KOVA_TRACK();
  // The driver is named "PG" and is compared in exactly this spelling; with any other name the
  // setters above would silently do nothing.
  return HasDriver(FOwner, "PG");
}

// --- TInterBaseSettings ---

TInterBaseSettings::TInterBaseSettings(TRelationalProvider* AOwner) : TKovaObject(AOwner), FOwner(AOwner) {
  KOVA_TRACK();
}

// Same course again for InterBase. The field is found by reference, so each setter has to pass its
// own member.
template <class T>
void TInterBaseSettings::SetValue(T& AField, const T& AValue) {
  KOVA_TRACK();
  if (AcceptSetting(FOwner, IsInterBaseBackend(), AField, AValue)) FOwner->InterBaseSettingsChanged();
}

void TInterBaseSettings::Dialect(TIBDialect value) {
  KOVA_TRACK();
  SetValue(FDialect, value);
}

void TInterBaseSettings::PageSize(int32_t value) {
  KOVA_TRACK();
  SetValue(FPageSize, value);
}

void TInterBaseSettings::ForcedWrites(bool value) {
  KOVA_TRACK();
  SetValue(FForcedWrites, value);
}

void TInterBaseSettings::SweepInterval(int32_t value) {
  KOVA_TRACK();
  SetValue(FSweepInterval, value);
}

void TInterBaseSettings::CachePages(int32_t value) {
  KOVA_TRACK();
  SetValue(FCachePages, value);
}

void TInterBaseSettings::Protocol(TIBProtocol value) {
  KOVA_TRACK();
  SetValue(FProtocol, value);
}

// Also plain text, so going back to an empty string is a change like any other.
void TInterBaseSettings::VendorLib(const std::string& value) {
  KOVA_TRACK();
  SetValue(FVendorLib, value);
}

bool TInterBaseSettings::IsInterBaseBackend() const {
  KOVA_TRACK();
  // Must match the provider's driver name "IB", as with "PG" above.
  return HasDriver(FOwner, "IB");
}

// --- condition records ---

TRelationalJoinCondition TRelationalJoinCondition::Create(const std::string& ALeftField,
                                                          const std::string& ARightField,
                                                          TRelationalWhereOperator AOperator) {
  KOVA_TRACK();
  // Filled by position: the left field, the right field, then the operator, in the order the
  // record declares them.
  return TRelationalJoinCondition{ALeftField, ARightField, AOperator};
}

TRelationalWhereCondition TRelationalWhereCondition::Create(const std::string& AField,
                                                            TRelationalWhereOperator AOperator,
                                                            const TRelationalValue& AValue) {
  KOVA_TRACK();
  // Neither the field name nor the fit of operator and value is checked here; the three are stored
  // as given.
  return TRelationalWhereCondition{AField, AOperator, AValue};
}

// Lets a caller pass a plain integer; it is wrapped as a TRelationalValue and goes through the
// overload above.
TRelationalWhereCondition TRelationalWhereCondition::Create(const std::string& AField,
                                                            TRelationalWhereOperator AOperator, int32_t AValue) {
  KOVA_TRACK();
  return Create(AField, AOperator, TRelationalValue(AValue));
}

// The same for a floating-point number. With both overloads, 5 stays an integer and 5.0 a double.
TRelationalWhereCondition TRelationalWhereCondition::Create(const std::string& AField,
                                                            TRelationalWhereOperator AOperator, double AValue) {
  KOVA_TRACK();
  return Create(AField, AOperator, TRelationalValue(AValue));
}

}  // namespace Kova
