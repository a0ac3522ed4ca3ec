#pragma once
// TPosixPathResolver: the defaults of the path kinds on a POSIX desktop, the
// counterparts of the Windows folders (XDG base folders where they are set):
//   documents, external       $HOME/Documents
//   support, user data        $XDG_DATA_HOME, else $HOME/.local/share
//   cache                     $XDG_CACHE_HOME, else $HOME/.cache
//   temp                      $TMPDIR, else /tmp
//   shared data               /var/lib
//   backups                   $HOME/Documents/Backups
//   resources                 <exe folder>/assets
//   app bundle root           <exe folder>
//   deployed assets           <exe folder>/assets/internal
#include <string>

#include "Kova.Storage.PathResolver.h"

namespace Kova {

class TPosixPathResolver : public TKovaPathResolver {
protected:
  std::string GetDefaultPath(TStoragePathType APathType) override;
};

}  // namespace Kova
