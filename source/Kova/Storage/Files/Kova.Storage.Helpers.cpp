#include "Kova.Storage.Helpers.h"

#include "Kova.Core.UUIDv7.h"
#include "Kova.Platform.Assert.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.h"
#include "zorit.tracking.h"

namespace Kova {

std::string TStorageHelpers::DeviceId() {
  KOVA_TRACK("TStorageHelpers.DeviceId");
  TKovaFile* file = Storage().GetAppSupport()->GetFile("device.id");
  if (file->Exists()) {
    const std::string stored(Trim(file->ReadText()));
    // Only a real id is kept: segment file names are built from it, and a
    // character such as ":" or "?" there would make every rotation fail.
    if (IsCompactId(stored)) return stored;
  }
  const std::string id = NewCompactUuidv4();
  KOVA_ASSERT(id.size() == 22, "DeviceId: NewCompactUuidv4 must be 22 chars");
  file->WriteText(id);
  return id;
}

}  // namespace Kova
