// TQuilloDailyActivityStorage: the daily-activity file of one learner.
#include "Kova.Games.DailyActivity.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Files.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.Folder.h"
#include "Quillo.Globals.h"
#include "Quillo.Services.SRS.Adapter.h"
#include "zorit.tracking.h"

namespace Quillo {

using namespace Kova;

namespace {

// The keys must stay the same as those JSONToActivityLog asks for, or files already written can no
// longer be read.
TJSONValue ActivityLogToJSON(const TDailyActivityLog& ALog) {
  KOVA_TRACK();
  TJSONValue entries = TJSONValue::array();
  for (const TDailyActivityEntry& entry : ALog.Entries)
    entries.push_back({{"dateKey", entry.DateKey},
                       {"activityCount", entry.ItemsCompleted},
                       {"secondsSpent", entry.SecondsSpent},
                       {"pointsEarned", entry.PointsEarned}});
  return {{"version", 1}, {"longestStreak", ALog.LongestStreak}, {"entries", entries}};
}

// The reader's own errors for a value of the wrong kind: a bool, a fraction
// or a number beyond 32 bits is no count, null or an object no list.
const TJSONValue& Member(const TJSONValue& AObject, const char* AKey) {
  // Unlike operator[], at() throws when the key is missing; ReadActivityLog turns that into an
  // error that names the file.
  KOVA_TRACK();
  return AObject.at(AKey);
}

int32_t IntegerMember(const TJSONValue& AObject, const char* AKey) {
  KOVA_TRACK();
  const TJSONValue& value = Member(AObject, AKey);
  // True for signed and unsigned integers alike, but not for 3.0, which the library holds as a
  // float.
  if (!value.is_number_integer())
    throw TJSONValue::type_error::create(302, std::string("type must be integer, but is ") + value.type_name(), &value);
  // Unsigned values are compared as such, because one beyond the signed 64-bit range could turn
  // negative and seem to fit. 3000000000 is above 2147483647 and is refused rather than cut down.
  const bool fits = value.is_number_unsigned() ? value.get<uint64_t>() <= INT32_MAX
                                               : value.get<int64_t>() >= INT32_MIN && value.get<int64_t>() <= INT32_MAX;
  if (!fits) throw TJSONValue::out_of_range::create(406, "number out of range: " + value.dump(), &value);
  return value.get<int32_t>();
}

const TJSONValue& ArrayMember(const TJSONValue& AObject, const char* AKey) {
  KOVA_TRACK();
  const TJSONValue& value = Member(AObject, AKey);
  // Without this check null would pass as a list of size 0, and a damaged file would read as an
  // empty log.
  if (!value.is_array())
    throw TJSONValue::type_error::create(302, std::string("type must be array, but is ") + value.type_name(), &value);
  return value;
}

TDailyActivityLog JSONToActivityLog(const TJSONValue& AValue) {
  KOVA_TRACK();
  TDailyActivityLog log;
  log.LongestStreak = IntegerMember(AValue, "longestStreak");
  const TJSONValue& entries = ArrayMember(AValue, "entries");
  for (size_t i = 0; i < entries.size(); ++i) {
    const TJSONValue& item = entries[i];
    // Checked here so that the error can name the position of the bad entry. One bad entry fails
    // the whole load; none is skipped.
    if (!item.is_object())
      throw Exception(Format("JSONToActivityLog: entries[%d] is %s, expected TJSONObject", static_cast<int>(i),
                             JSONValueClassName(item)));
    TDailyActivityEntry entry;
    entry.DateKey = Member(item, "dateKey").get<std::string>();
    entry.ItemsCompleted = IntegerMember(item, "activityCount");
    entry.SecondsSpent = IntegerMember(item, "secondsSpent");
    entry.PointsEarned = IntegerMember(item, "pointsEarned");
    log.Entries.push_back(entry);
  }
  return log;
}

}  // namespace

TQuilloDailyActivityStorage::TQuilloDailyActivityStorage(const std::string& AUserId) {
  KOVA_TRACK();
  // An empty id would give the file name "quillo.daily-activity..json", which belongs to no
  // learner.
  if (AUserId.empty()) throw EArgumentException("TQuilloDailyActivityStorage.Create: UserId is empty");
  FUserId = AUserId;
}

TKovaFile* TQuilloDailyActivityStorage::GetStorageFile() const {
  KOVA_TRACK();
  // The folder is looked up at each call, so an object may be built before UsersFolder is set but
  // not read or written. The id "u1" gives "quillo.daily-activity.u1.json".
  if (!UsersFolder) throw Exception("TQuilloDailyActivityStorage.GetStorageFile: UsersFolder is nil");
  return UsersFolder->GetFile("quillo.daily-activity." + FUserId + ".json");
}

TDailyActivityLog TQuilloDailyActivityStorage::LoadActivityLog() {
  KOVA_TRACK();
  // Remembers what the caller was given, as the base from which SaveActivityLog tells the caller's
  // changes. A read that throws leaves the earlier base in place.
  FBase = ReadActivityLog();
  return FBase;
}

// Leaves FBase alone, so that SaveActivityLog can look at the file without losing its base. Only a
// missing file gives a new log; one that cannot be understood raises.
TDailyActivityLog TQuilloDailyActivityStorage::ReadActivityLog() const {
  KOVA_TRACK();
  TKovaFile* file = GetStorageFile();
  if (!file->Exists()) return CreateDailyActivityLog();
  const std::optional<TJSONValue> value = file->ReadJSON();
  if (!value) throw Exception("TQuilloDailyActivityStorage.LoadActivityLog: " + file->GetPath() + " is not JSON");
  if (!value->is_object())
    throw Exception("TQuilloDailyActivityStorage.LoadActivityLog: Expected JSON object, got " +
                    JSONValueClassName(*value));
  try {
    return JSONToActivityLog(*value);
  } catch (const TJSONValue::exception& e) {
    // The library's message tells the key or type at fault but not the file, so the path is added.
    throw Exception("TQuilloDailyActivityStorage.LoadActivityLog: " + file->GetPath() + ": " + e.what());
  }
}

// Reads the file again before writing. If that read raises, nothing is written and a damaged file
// is not replaced by a fresh one.
void TQuilloDailyActivityStorage::SaveActivityLog(const TDailyActivityLog& ALog) {
  KOVA_TRACK();
  // What another writer stored since this one last read or wrote stays: the
  // file is replaced whole by the values just read with this change added.
  const TDailyActivityLog merged = MergeActivityLog(ReadActivityLog(), FBase, ALog);
  const TJSONValue value = ActivityLogToJSON(merged);
  TKovaFile* file = GetStorageFile();
  try {
    file->WriteJSON(&value);
  } catch (const EInOutError& e) {
    // The system's words name no file; the learner is told which one failed.
    throw EInOutError(file->GetPath() + ": " + e.Message, e.Error);
  }
  // The base becomes the caller's log, not the merged one: the caller does not hold what the other
  // writer added, and its next save would otherwise look like taking that away. A failed write
  // does not get here, so the same change can be saved again.
  FBase = ALog;
}

bool TQuilloDailyActivityStorage::HasSavedData() {
  KOVA_TRACK();
  // Tells only that the file is there; loading it may still raise.
  return GetStorageFile()->Exists();
}

void TQuilloDailyActivityStorage::ClearData() {
  KOVA_TRACK();
  TKovaFile* file = GetStorageFile();
  if (file->Exists()) file->Delete();
}

}  // namespace Quillo
