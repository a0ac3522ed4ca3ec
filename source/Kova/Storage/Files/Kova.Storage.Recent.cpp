/*
 * Keeps the two lists of recent paths and writes them as JSON text. AddFile and AddFolder share
 * Add, which puts the entry at the front and then trims; Trim relies on that order to find the
 * oldest. Saving builds an ordered JSON tree from the items' ToJSON, and AsciiJson turns the tree
 * into the text that is written.
 */
#include "Kova.Storage.Recent.h"

#include <algorithm>
#include <cstdio>

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Warnings.h"
#include "Kova.Storage.File.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

void AppendEscape(std::string& AOut, char16_t AUnit) {
  char escape[8];
  // The buffer suffices: backslash, u and four hex digits, the most a 16-bit unit needs, plus the
  // null make 7 bytes.
  std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(AUnit));
  AOut += escape;
}

// A JSON string that is plain ASCII: everything below 32 or above 127 as
// \u escapes (UTF-16 units, so a character beyond the basic plane as a pair).
std::string AsciiJsonString(const std::string& AText) {
  std::string out = "\"";
  for (const char16_t unit : Utf8ToUtf16(AText)) {
    if (unit == u'"')
      out += "\\\"";
    else if (unit == u'\\')
      out += "\\\\";
    else if (unit < 32 || unit > 127)
      AppendEscape(out, unit);
    else
      out += static_cast<char>(unit);
  }
  return out + "\"";
}

// Compact JSON in the file's one form: every string through AsciiJsonString.
std::string AsciiJson(const nlohmann::ordered_json& AValue) {
  if (AValue.is_string()) return AsciiJsonString(AValue.get<std::string>());
  if (AValue.is_array()) {
    std::vector<std::string> items;
    for (const auto& item : AValue) items.push_back(AsciiJson(item));
    KOVA_STRING_REPLACE_WARNING_OFF
    return "[" + JoinText(items, ",") + "]";
    KOVA_STRING_REPLACE_WARNING_ON
  }
  if (AValue.is_object()) {
    std::vector<std::string> members;
    for (const auto& [key, value] : AValue.items()) members.push_back(AsciiJsonString(key) + ":" + AsciiJson(value));
    KOVA_STRING_REPLACE_WARNING_OFF
    return "{" + JoinText(members, ",") + "}";
    KOVA_STRING_REPLACE_WARNING_ON
  }
  // Only numbers, booleans and null are left here; their text is ASCII already.
  return AValue.dump();
}

nlohmann::ordered_json ItemsJSON(const std::vector<std::unique_ptr<TRecentItemData>>& AItems) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& item : AItems) array.push_back(item->ToJSON());
  return array;
}

}  // namespace

// --- TRecentItemData ---

nlohmann::ordered_json TRecentItemData::ToJSON() const {
  KOVA_TRACK();
  nlohmann::ordered_json item = nlohmann::ordered_json::object();
  item["path"] = Path;
  item["lastAccessTime"] = RegionalDateTimeText(LastAccessTime);
  item["accessCount"] = AccessCount;
  item["isPinned"] = IsPinned;
  return item;
}

// --- TRecentItems ---

TRecentItems::TRecentItems(TKovaObject* AOwner, TKovaFile* AStorageFile)
    : TKovaObject(AOwner), FStorageFile(AStorageFile) {
  KOVA_TRACK();
}

void TRecentItems::BeforeDestruction() {
  KOVA_TRACK();
  // Nobody is left to hear a failure: it goes to the log, and the old file stays.
  if (FStorageFile) {
    // Caught here so that the base class's step below still runs after a failed save.
    try {
      SaveToStorage();
    } catch (const std::exception& e) {
      DevLogger->Log(Format("TRecentItems: saving %s failed: %s", FStorageFile->GetPath(), e.what()), LogFileStore);
    }
  }
  TKovaObject::BeforeDestruction();
}

void TRecentItems::MaxItems(int32_t AValue) {
  KOVA_TRACK();
  // A negative limit becomes 0, because Trim's cast to size_t would turn it into a huge one. At 0
  // only pinned items stay.
  FMaxItems = std::max<int32_t>(AValue, 0);
  Trim(FRecentFiles);
  Trim(FRecentFolders);
}

void TRecentItems::Trim(TItemList& AList) {
  KOVA_TRACK();
  while (AList.size() > static_cast<size_t>(FMaxItems)) {
    // Searches from the back, where the oldest stand. With a limit of 2 and A, B, C, the last two
    // pinned, A goes although it is the newest.
    auto last = std::find_if(AList.rbegin(), AList.rend(), [](const auto& AItem) { return !AItem->IsPinned; });
    // Only pinned items left: they all stay.
    if (last == AList.rend()) return;
    // A reverse iterator's base() points one element further on, so it is advanced first to hit
    // the item found.
    AList.erase(std::next(last).base());
  }
}

void TRecentItems::Add(TItemList& AList, const std::string& APath, TDateTime ATime) {
  KOVA_TRACK();
  // Paths match byte for byte: two spellings that differ in case are two entries.
  auto found = std::find_if(AList.begin(), AList.end(), [&](const auto& AItem) { return AItem->Path == APath; });
  std::unique_ptr<TRecentItemData> item;
  if (found != AList.end()) {
    // Moved out before the erase, so the entry keeps its count and its pin on the way to the
    // front.
    item = std::move(*found);
    AList.erase(found);
  } else {
    item = std::make_unique<TRecentItemData>();
    item->Path = APath;
  }
  item->LastAccessTime = ATime;
  ++item->AccessCount;
  AList.insert(AList.begin(), std::move(item));
  // A new path can be dropped at once: when pinned items already fill the limit, it is the only
  // unpinned one.
  Trim(AList);
}

void TRecentItems::AddFile(const std::string& APath, TDateTime ATime) {
  KOVA_TRACK();
  Add(FRecentFiles, APath, ATime);
}

void TRecentItems::AddFolder(const std::string& APath, TDateTime ATime) {
  KOVA_TRACK();
  Add(FRecentFolders, APath, ATime);
}

// Goes through both lists without stopping at a match, since a path may stand in each. Unpinning
// does not trim: a list over its limit shrinks at its next Add or when MaxItems is set.
bool TRecentItems::Pin(const std::string& APath, bool APinned) {
  KOVA_TRACK();
  bool found = false;
  for (TItemList* list : {&FRecentFiles, &FRecentFolders})
    for (const auto& item : *list)
      if (item->Path == APath) {
        item->IsPinned = APinned;
        found = true;
      }
  return found;
}

std::string TRecentItems::ToJSONText() const {
  KOVA_TRACK();
  nlohmann::ordered_json saved = nlohmann::ordered_json::object();
  saved["files"] = ItemsJSON(FRecentFiles);
  saved["folders"] = ItemsJSON(FRecentFolders);
  return AsciiJson(saved);
}

void TRecentItems::SaveToStorage() {
  KOVA_TRACK();
  if (FStorageFile) FStorageFile->WriteText(ToJSONText(), 0);
}

}  // namespace Kova
