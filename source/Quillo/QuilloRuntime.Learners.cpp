// The learner list and the deck's identity.
#include <algorithm>

#include "Kova.Core.UUIDv7.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Strings.h"
#include "Kova.SRS.Storage.Rows.h"
#include "Kova.Storage.Data.Relational.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.Folder.h"
#include "Quillo.Globals.h"
#include "QuilloRuntime.h"
#include "zorit.tracking.h"

using namespace Kova;

namespace Quillo {

namespace {

// The learner list's member of that name, which must be of that kind.
const TJSONValue& ListMember(const TJSONValue& AList, const char* AName, bool AIsString) {
  KOVA_TRACK();
  const auto found = AList.find(AName);
  // The end test comes first: the kind may be asked only of a member that was found.
  if (found == AList.end() || (AIsString ? !found->is_string() : !found->is_array()))
    throw Exception(Format("LoadUserMetadata: \"%s\" in %s is missing or not %s", AName,
                           TQuilloRuntime::UserListName, AIsString ? "a string" : "an array"));
  // The reference points into AList, so the caller's list must outlive its use.
  return *found;
}

std::string RequiredColumn(const TRelationalRecord& ARow, const char* AColumn) {
  KOVA_TRACK();
  // Only an absent column raises here; one that is present goes on to GetStringValue whatever it
  // holds.
  if (!ARow.count(AColumn))
    throw Exception(Format("ResolveDeckInfo: required column %s missing from deck_info", AColumn));
  return TSRSStorageRows::GetStringValue(ARow, AColumn);
}

}  // namespace

// A learner id names the learner's daily-activity file and backups, so one
// that could reach outside the users folder or match other names counts as none.
bool TQuilloRuntime::IsUsableUserId(const std::string& AUserId) {
  KOVA_TRACK();
  // "." and ".." hold no forbidden character, so the test below would pass them, yet as paths they
  // name folders.
  if (AUserId.empty() || AUserId == "." || AUserId == "..") return false;
  return std::none_of(AUserId.begin(), AUserId.end(), [](char c) {
    // A plain char may be signed: byte 0xC3 of a UTF-8 letter would be -61, below 0x20, and be
    // refused; as unsigned it is 195 and passes.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
  });
}

bool TQuilloRuntime::LoadUserMetadata(std::string& ACurrentUserId, std::vector<std::string>& AUserIds) {
  KOVA_TRACK();
  return ReadUserList(UsersFolder, ACurrentUserId, AUserIds);
}

bool TQuilloRuntime::ReadUserList(TSmartFolder* AUsers, std::string& ACurrentUserId,
                                  std::vector<std::string>& AUserIds) {
  KOVA_TRACK();
  // Cleared before the file is looked at, so a false return leaves both empty and not with the
  // caller's old values.
  ACurrentUserId.clear();
  AUserIds.clear();
  TKovaFile* file = AUsers->GetFile(UserListName);
  if (!file->Exists()) return false;
  const std::optional<TJSONValue> list = file->ReadJSON();
  if (!list) throw Exception(Format("LoadUserMetadata: %s is not valid JSON", file->GetPath()));
  if (!list->is_object())
    throw Exception(
        Format("LoadUserMetadata: Expected JSON object in %s, got %s", UserListName, JSONValueClassName(*list)));
  ACurrentUserId = ListMember(*list, "currentUserId", true).get<std::string>();
  // An entry that is not a string is kept as its JSON text, so 42 comes back as "42" and one odd
  // entry does not fail the whole list.
  for (const TJSONValue& user : ListMember(*list, "users", false))
    AUserIds.push_back(user.is_string() ? user.get<std::string>() : user.dump());
  return true;
}

// Builds the list from nothing but these three members, so whatever else the old file held is not
// carried over.
void TQuilloRuntime::SaveUserMetadata(const std::string& ACurrentUserId, const std::vector<std::string>& AUserIds) {
  KOVA_TRACK();
  TJSONValue list = TJSONValue::object();
  list["version"] = 1;
  list["currentUserId"] = ACurrentUserId;
  list["users"] = AUserIds;
  UsersFolder->GetFile(UserListName)->WriteJSON(&list);
}

// A usable current learner is returned without writing anything. A damaged list raises out of
// LoadUserMetadata before the save below, so it is not replaced by a fresh one with the old
// learners gone.
std::string TQuilloRuntime::ResolveUserId() {
  KOVA_TRACK();
  std::string current;
  std::vector<std::string> read;
  if (LoadUserMetadata(current, read) && IsUsableUserId(current)) return current;
  const std::string id = NewCompactUuidv4();
  std::vector<std::string> users;
  // Keeps the first of equal entries and their order: a, b, a becomes a, b, and the new id then
  // follows as the third.
  for (const std::string& user : read)
    if (std::find(users.begin(), users.end(), user) == users.end()) users.push_back(user);
  if (std::find(users.begin(), users.end(), id) == users.end()) users.push_back(id);
  SaveUserMetadata(id, users);
  return id;
}

void TQuilloRuntime::ResolveDeckInfo(IDataStore* ADeckStore, std::string& ADeckUuid, std::string& APrimaryDomain,
                                     std::string& ASecondaryDomain) {
  KOVA_TRACK();
  ADeckUuid.clear();
  APrimaryDomain.clear();
  ASecondaryDomain.clear();
  IRelationalTable* table = nullptr;
  try {
    table = &ADeckStore->GetSchema().GetTable("deck_info");
  } catch (const std::exception&) {
    // Whatever GetTable raised is replaced by this text, which tells the user where the deck must
    // lie; the first error's own message is dropped.
    throw Exception("Deck database not found or missing deck_info table.\r\nExpected deck \"" + ActiveDeckId +
                    "\" at: " + ADeckStore->GetDatabasePath() +
                    "\r\nExport the deck from Tovelin and copy it to that location.");
  }
  // Only the first row counts; an empty record means the table has no row.
  const TRelationalRecord row = table->Query()->First();
  if (row.empty()) throw Exception("ResolveDeckInfo: deck_info is empty");
  ADeckUuid = RequiredColumn(row, "deck_uuid");
  APrimaryDomain = RequiredColumn(row, "domain_primary");
  // The second domain is optional: without its column the text stays empty, as cleared above.
  if (row.count("domain_secondary")) ASecondaryDomain = TSRSStorageRows::GetStringValue(row, "domain_secondary");
}

}  // namespace Quillo
