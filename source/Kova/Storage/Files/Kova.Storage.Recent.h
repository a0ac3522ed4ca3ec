#pragma once
// TRecentItemData: one recently used file or folder: its path, when it was
// last used (local time), how often, and whether the user pinned it.
// TRecentItems: the recently used files and folders, newest first, each list
// kept to at most MaxItems (the last unpinned item goes first); using a path
// again moves it to the front and counts it. The list lives in memory and
// saves itself to its storage file when it is destroyed (nothing without
// one), as one compact JSON object {"files":[...],"folders":[...]}, every
// character below 32 or above 127 written as a \u escape. The file is
// replaced whole, so a failed save leaves the old one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Kova.Core.KovaObject.h"
#include "Kova.Platform.DateTime.h"

namespace Kova {

class TKovaFile;

// The user's regional text of a local time: short date, a space and long
// time, the time left out at exactly midnight. Natively the program has no
// user locale: "MM/dd/yyyy HH:mm:ss".
std::string RegionalDateTimeText(TDateTime AValue);

class TRecentItemData {
public:
  std::string Path;
  TDateTime LastAccessTime = 0;
  int32_t AccessCount = 0;
  bool IsPinned = false;

  // Keys "path", "lastAccessTime", "accessCount", "isPinned", in this order.
  nlohmann::ordered_json ToJSON() const;
};

class TRecentItems : public TKovaObject {
public:
  // AStorageFile (may be nil) is not owned and must outlive the list.
  TRecentItems(TKovaObject* AOwner, TKovaFile* AStorageFile);

  // A use of the path at ATime.
  void AddFile(const std::string& APath, TDateTime ATime);
  void AddFolder(const std::string& APath, TDateTime ATime);
  // False when the path is not in the list.
  bool Pin(const std::string& APath, bool APinned);

  const std::vector<std::unique_ptr<TRecentItemData>>& Files() const { return FRecentFiles; }
  const std::vector<std::unique_ptr<TRecentItemData>>& Folders() const { return FRecentFolders; }
  int32_t MaxItems() const { return FMaxItems; }
  void MaxItems(int32_t AValue);

  // The saved file's text.
  std::string ToJSONText() const;
  // Replaces the storage file's content; the file layer's errors pass on.
  void SaveToStorage();

protected:
  void BeforeDestruction() override;

private:
  using TItemList = std::vector<std::unique_ptr<TRecentItemData>>;
  void Add(TItemList& AList, const std::string& APath, TDateTime ATime);
  void Trim(TItemList& AList);

  TItemList FRecentFiles;
  TItemList FRecentFolders;
  TKovaFile* FStorageFile;
  int32_t FMaxItems = 10;
};

}  // namespace Kova
