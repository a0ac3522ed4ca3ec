/*
 * Tidies and joins paths as text, without touching the file system. Clean sets aside a leading
 * prefix whose doubled separators carry meaning, then collapses runs in the rest. Combine cleans
 * each part, joins them with one separator and cleans the result again.
 */
#include "Kova.Storage.Paths.h"

#include "Kova.Platform.Files.h"
#include "zorit.tracking.h"

namespace Kova {

using PlatformFiles::IsPathDelimiter;
using PlatformFiles::PathDelim;

namespace {

const std::string kExtendedPrefix{PathDelim, PathDelim, '?', PathDelim};
// Built from kExtendedPrefix, so it must stay below it: these constants are initialised in order
// of definition.
const std::string kExtendedUncPrefix = kExtendedPrefix + "UNC" + PathDelim;
const std::string kUncPrefix{PathDelim, PathDelim};

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The longest prefix is tested first, because each longer one also begins with the shorter ones.
size_t KeptPrefixLength(std::string_view path) {
  if (StartsWith(path, kExtendedUncPrefix)) return kExtendedUncPrefix.size();
  if (StartsWith(path, kExtendedPrefix)) return kExtendedPrefix.size();
  if (StartsWith(path, kUncPrefix)) return kUncPrefix.size();
  return 0;
}

bool IsDriveRoot(std::string_view path) {
  // Size 3 is "C:\"; size 7 is "\\?\C:\", where the colon sits at index 5.
  return (path.size() == 3 && path[1] == ':') || (path.size() == 7 && path[5] == ':');
}

}  // namespace

std::string TPathBuilder::Clean(std::string_view APath) {
  KOVA_TRACK();
  const size_t prefixLength = KeptPrefixLength(APath);
  std::string result(APath.substr(0, prefixLength));
  bool inSeparators = false;
  for (const char c : APath.substr(prefixLength)) {
    if (IsPathDelimiter(c)) {
      if (!inSeparators) result.push_back(PathDelim);
      inSeparators = true;
    } else {
      result.push_back(c);
      inSeparators = false;
    }
  }
  // The size test keeps a path that is a lone separator from becoming empty.
  if (result.size() > 1 && result.back() == PathDelim && !IsDriveRoot(result)) result.pop_back();
  return result;
}

std::string TPathBuilder::Combine(std::initializer_list<std::string_view> AParts) {
  KOVA_TRACK();
  std::string result;
  for (const std::string_view raw : AParts) {
    if (raw.empty()) continue;
    const std::string part = Clean(raw);
    if (result.empty()) {
      result = part;
      continue;
    }
    // "C:\" and "\a" both bring a separator, so one is dropped and the result is "C:\a".
    const bool resultEnds = result.back() == PathDelim;
    const bool partStarts = !part.empty() && part.front() == PathDelim;
    if (!resultEnds && !partStarts)
      result += PathDelim + part;
    else if (resultEnds && partStarts)
      result += part.substr(1);
    else
      result += part;
  }
  // Joining can leave a double separator inside the path: "a" and "\\x" give "a\\x", which this
  // pass turns into "a\x".
  return Clean(result);
}

bool IsRootedPath(std::string_view APath) {
  KOVA_TRACK();
  if (!APath.empty() && IsPathDelimiter(APath[0])) return true;
#ifdef _WIN32
  return APath.size() >= 2 && APath[1] == ':' &&
         ((APath[0] >= 'A' && APath[0] <= 'Z') || (APath[0] >= 'a' && APath[0] <= 'z'));
#else
  return false;
#endif
}

}  // namespace Kova
