#pragma once
// TExtendedPathHelper: the form of a path that the platform's file functions
// take at any length, and whether the machine allows long paths at all.
// On Windows that form is the extended-length one ("\\?\C:\..." or
// "\\?\UNC\server\share\..."); since the prefix switches off the system's own
// clean-up, a path that is not fully qualified or holds "." or ".." segments
// is made a full path first. Elsewhere it is the full path itself.
#include <string>

#include "Kova.Platform.Exception.h"

namespace Kova {

// A registry value of another type than the one asked for.
class ERegistryException : public Exception {
public:
  using Exception::Exception;
};

class TExtendedPathHelper {
public:
  TExtendedPathHelper() = delete;

  // Empty for an empty path; an already prefixed path comes back unchanged.
  static std::string ToExtendedPath(const std::string& APath);
  // Windows: the value LongPathsEnabled under the file-system key is the
  // integer 1 (a value of another type raises ERegistryException). Elsewhere
  // paths have no such limit: true.
  static bool IsRegistryLongPathsEnabled();
  static bool IsLongPathsEnabled();
  static std::string GetLongPathSupportStatus();
};

}  // namespace Kova
