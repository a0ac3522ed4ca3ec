/*
 * Puts the extended-length prefix in front of Windows paths and reads the machine's long-path
 * setting from the registry. A path is normalised before it is prefixed, because afterwards the
 * system takes it literally.
 */
#include "Kova.Platform.Windows.h"

#include <algorithm>

#include "Kova.Platform.Files.h"
#include "Kova.Storage.Platform.Win.ExtendedPaths.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

const std::string kExtendedPrefix = "\\\\?\\";
const std::string kExtendedUncPrefix = "\\\\?\\UNC\\";

// "C:\..." or "\\server\...": the forms the prefix may be put in front of.
bool IsFullyQualified(const std::string& path) {
  return (path.size() >= 3 && path[1] == ':' && path[2] == '\\') || path.rfind("\\\\", 0) == 0;
}

// Compares whole segments, so "C:\a\..\b" matches while "C:\a..b" does not.
bool HasDotSegment(const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view segment(path.data() + start, end - start);
    if (segment == "." || segment == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::string TExtendedPathHelper::ToExtendedPath(const std::string& APath) {
  KOVA_TRACK();
  if (APath.empty()) return {};
  // This return comes before the slash replacement, so a prefixed path keeps every character.
  if (APath.rfind(kExtendedPrefix, 0) == 0) return APath;
  std::string path = APath;
  // Behind the prefix a forward slash is no longer taken as a separator, so it must be converted
  // first.
  std::replace(path.begin(), path.end(), '/', '\\');
  if (!IsFullyQualified(path) || HasDotSegment(path)) path = PlatformFiles::FullPath(path);
  // The two leading backslashes are replaced by the UNC prefix: "\\server\share" becomes
  // "\\?\UNC\server\share".
  if (path.rfind("\\\\", 0) == 0) return kExtendedUncPrefix + path.substr(2);
  return kExtendedPrefix + path;
}

bool TExtendedPathHelper::IsRegistryLongPathsEnabled() {
  KOVA_TRACK();
  HKEY key;
  // KEY_WOW64_64KEY makes a 32-bit process read the 64-bit registry view too.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\FileSystem", 0,
                    KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0, value = 0, size = sizeof value;
  const LONG status = RegQueryValueExW(key, L"LongPathsEnabled", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  // Closed before the status is examined, so the throw below leaves no open handle.
  RegCloseKey(key);
  if (status == ERROR_FILE_NOT_FOUND) return false;
  if ((status != ERROR_SUCCESS && status != ERROR_MORE_DATA) || type != REG_DWORD)
    throw ERegistryException("Invalid data type for 'LongPathsEnabled'");
  return value == 1;
}

}  // namespace Kova
