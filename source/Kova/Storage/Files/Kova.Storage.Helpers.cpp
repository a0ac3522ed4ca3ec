#include "Kova.Storage.Helpers.h"

#include <mutex>

#include "Kova.Core.UUIDv7.h"
#include "Kova.Platform.Assert.h"
#include "Kova.Platform.Files.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Storage.Core.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.h"
#include "zorit.tracking.h"

namespace Kova {

std::string TStorageHelpers::DeviceId() {
  KOVA_TRACK();
  static std::mutex turn;
  const std::lock_guard<std::mutex> lock(turn);
  TKovaFile* file = Storage().GetAppSupport()->GetFile("device.id");
  RemoveWriteLeftovers(*file->FileOps(), file->GetPath());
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

void TStorageHelpers::RemoveWriteLeftovers(IFileOperations& AFileOps, const std::string& ATarget) {
  KOVA_TRACK();
  try {
    const std::string folder = AFileOps.GetParentDirectory(ATarget);
    if (!AFileOps.DirectoryExists(folder)) return;
    for (const std::string& leftover : AFileOps.GetFiles(folder, PlatformFiles::TemporaryNameMask(ATarget))) {
      // A process that still runs may be writing it now.
      if (!PlatformFiles::IsLeftover(leftover)) continue;
      try {
        AFileOps.DeleteFile(leftover);
      } catch (const Exception&) {
        // Tried again next time; the others may still go.
      }
    }
  } catch (const Exception&) {
    // A folder that cannot be listed keeps its leftovers until the next time.
  }
}

}  // namespace Kova
