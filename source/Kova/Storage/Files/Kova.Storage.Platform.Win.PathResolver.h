#pragma once
// TWindowsPathResolver: the Windows defaults of the path kinds. Known folders
// come from the shell (empty when it cannot supply one), temporary files go to
// the system's temporary folder, and resources, the program folder and the
// deployed assets lie beside the executable:
//   documents, external       FOLDERID_Documents
//   support, user data        FOLDERID_RoamingAppData
//   cache                     FOLDERID_LocalAppData
//   shared data               FOLDERID_ProgramData
//   backups                   FOLDERID_Documents\Backups
//   resources                 <exe folder>\assets
//   app bundle root           <exe folder>
//   deployed assets           <exe folder>\assets\internal
#include "Kova.Platform.Windows.h"

#include <string>

#include "Kova.Storage.PathResolver.h"

namespace Kova {

class TWindowsPathResolver : public TKovaPathResolver {
public:
  // A known folder of the shell; empty when the system cannot supply it.
  std::string GetKnownFolderPath(const GUID& AFolderId);
  // A path the shell reports on a virtual-machine host's shared folder in
  // drive-letter form ("C:\<share>\rest") in its UNC form ("\\<share>\rest").
  static std::string RepairHostSharePath(const std::string& APath);

protected:
  std::string GetDefaultPath(TStoragePathType APathType) override;
};

}  // namespace Kova
