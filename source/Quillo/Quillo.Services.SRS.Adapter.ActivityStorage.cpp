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

TJSONValue ActivityLogToJSON(const TDailyActivityLog& ALog) {
  KOVA_TRACK("ActivityLogToJSON");
  TJSONValue entries = TJSONValue::array();
  for (const TDailyActivityEntry& entry : ALog.Entries)
    entries.push_back({{"dateKey", entry.DateKey},
                       {"activityCount", entry.ItemsCompleted},
                       {"secondsSpent", entry.SecondsSpent},
                       {"pointsEarned", entry.PointsEarned}});
  return {{"version", 1}, {"longestStreak", ALog.LongestStreak}, {"entries", entries}};
}

// A missing key or a value of the wrong kind raises the JSON reader's error.
TDailyActivityLog JSONToActivityLog(const TJSONValue& AValue) {
  KOVA_TRACK("JSONToActivityLog");
  TDailyActivityLog log;
  log.LongestStreak = AValue.at("longestStreak").get<int32_t>();
  const TJSONValue& entries = AValue.at("entries");
  for (size_t i = 0; i < entries.size(); ++i) {
    const TJSONValue& item = entries[i];
    if (!item.is_object())
      throw Exception(Format("JSONToActivityLog: entries[%d] is %s, expected TJSONObject", static_cast<int>(i),
                             JSONValueClassName(item)));
    TDailyActivityEntry entry;
    entry.DateKey = item.at("dateKey").get<std::string>();
    entry.ItemsCompleted = item.at("activityCount").get<int32_t>();
    entry.SecondsSpent = item.at("secondsSpent").get<int32_t>();
    entry.PointsEarned = item.at("pointsEarned").get<int32_t>();
    log.Entries.push_back(entry);
  }
  return log;
}

}  // namespace

TQuilloDailyActivityStorage::TQuilloDailyActivityStorage(const std::string& AUserId) {
  KOVA_TRACK("TQuilloDailyActivityStorage.Create");
  if (AUserId.empty()) throw EArgumentException("TQuilloDailyActivityStorage.Create: UserId is empty");
  FUserId = AUserId;
}

TKovaFile* TQuilloDailyActivityStorage::GetStorageFile() const {
  KOVA_TRACK("TQuilloDailyActivityStorage.GetStorageFile");
  if (!UsersFolder) throw Exception("TQuilloDailyActivityStorage.GetStorageFile: UsersFolder is nil");
  return UsersFolder->GetFile("quillo.daily-activity." + FUserId + ".json");
}

TDailyActivityLog TQuilloDailyActivityStorage::LoadActivityLog() {
  KOVA_TRACK("TQuilloDailyActivityStorage.LoadActivityLog");
  TKovaFile* file = GetStorageFile();
  if (!file->Exists()) return CreateDailyActivityLog();
  const std::optional<TJSONValue> value = file->ReadJSON();
  if (!value) throw Exception("TQuilloDailyActivityStorage.LoadActivityLog: " + file->GetPath() + " is not JSON");
  if (!value->is_object())
    throw Exception("TQuilloDailyActivityStorage.LoadActivityLog: Expected JSON object, got " +
                    JSONValueClassName(*value));
  return JSONToActivityLog(*value);
}

void TQuilloDailyActivityStorage::SaveActivityLog(const TDailyActivityLog& ALog) {
  KOVA_TRACK("TQuilloDailyActivityStorage.SaveActivityLog");
  const TJSONValue value = ActivityLogToJSON(ALog);
  GetStorageFile()->WriteJSON(&value);
}

bool TQuilloDailyActivityStorage::HasSavedData() {
  KOVA_TRACK("TQuilloDailyActivityStorage.HasSavedData");
  return GetStorageFile()->Exists();
}

void TQuilloDailyActivityStorage::ClearData() {
  KOVA_TRACK("TQuilloDailyActivityStorage.ClearData");
  TKovaFile* file = GetStorageFile();
  if (file->Exists()) file->Delete();
}

}  // namespace Quillo
