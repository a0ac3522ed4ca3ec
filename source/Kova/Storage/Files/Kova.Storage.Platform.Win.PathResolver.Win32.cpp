/*
 * Supplies the default folders on Windows from three sources: the shell's known folders, the
 * system's temporary folder and the location of the executable. Known folders go through
 * GetKnownFolderPath, which frees the shell's buffer and passes the text to RepairHostSharePath
 * before GetDefaultPath or HomeFolderPath sees it. Text is converted from wide characters on the
 * way out.
 */
#include "Kova.Storage.Platform.Win.PathResolver.h"

#include <knownfolders.h>
#include <shlobj.h>

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// The name the virtual-machine host gives its shared folders.
constexpr const char* kHostShareName = "Mac";

std::string ExecutableFolder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    // A result that does not fit is cut off and the returned length equals the buffer size. Only a
    // smaller length therefore proves the path complete; otherwise the buffer doubles, from 260 to
    // 520 and so on, and the call is repeated.
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  const size_t delim = buffer.find_last_of(L'\\');
  return FromWide(delim == std::wstring::npos ? std::wstring() : buffer.substr(0, delim));
}

std::string SystemTempFolder() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
  std::string path = FromWide(std::wstring_view(buffer, length));
  // The system's path ends in a backslash, which is dropped to match the other folders: "C:\Temp\"
  // becomes "C:\Temp". The size test leaves a root such as "C:\" whole.
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

std::string Joined(const std::string& folder, const char* name) { return folder + "\\" + name; }

}  // namespace

std::string TWindowsPathResolver::GetKnownFolderPath(const GUID& AFolderId) {
  KOVA_TRACK();
  wchar_t* buffer = nullptr;
  if (FAILED(SHGetKnownFolderPath(AFolderId, 0, nullptr, &buffer))) return {};
  std::string path;
  {
    // The guard releases the shell's buffer even if the conversion to std::string throws.
    TScopeGuard freeBuffer([buffer] { CoTaskMemFree(buffer); });
    path = FromWide(buffer);
  }
  return RepairHostSharePath(path);
}

std::string TWindowsPathResolver::RepairHostSharePath(const std::string& APath) {
  KOVA_TRACK();
  const std::string drivePrefix = std::string("C:\\") + kHostShareName + "\\";
  // The prefix includes its closing backslash, so "C:\Machine" does not match. "C:\Mac\Home\docs"
  // does, and its first 7 characters are replaced to give "\\Mac\Home\docs".
  if (APath.size() < drivePrefix.size() || !SameText(APath.substr(0, drivePrefix.size()), drivePrefix)) return APath;
  const std::string repaired = std::string("\\\\") + kHostShareName + "\\" + APath.substr(drivePrefix.size());
  DevLogger->Log("WindowsPathResolver.GetKnownFolderPath: Detected corrupted path from Windows API = " + APath,
                 LogFileStore);
  DevLogger->Log("WindowsPathResolver.GetKnownFolderPath: Fixed to UNC path = " + repaired, LogFileStore);
  return repaired;
}

std::string TWindowsPathResolver::GetDefaultPath(TStoragePathType APathType) {
  KOVA_TRACK();
  switch (APathType) {
    case sptDocuments:
    case sptExternal:
      return GetKnownFolderPath(FOLDERID_Documents);
    case sptSupport:
    case sptUserData:
      return GetKnownFolderPath(FOLDERID_RoamingAppData);
    case sptTemp:
      return SystemTempFolder();
    case sptCache:
      return GetKnownFolderPath(FOLDERID_LocalAppData);
    case sptSharedData:
      return GetKnownFolderPath(FOLDERID_ProgramData);
    case sptBackups:
      return Joined(GetKnownFolderPath(FOLDERID_Documents), "Backups");
    case sptResources:
      return Joined(ExecutableFolder(), "assets");
    case sptAppBundleRoot:
      return ExecutableFolder();
    case sptDeployedAssets:
      return Joined(ExecutableFolder(), "assets\\internal");
  }
  // Reached only for a value outside the kinds listed above.
  return {};
}

std::string HomeFolderPath() {
  KOVA_TRACK();
  // A temporary resolver is enough here, since GetKnownFolderPath does not consult overrides. An
  // override set on another resolver therefore has no effect on this result.
  return TWindowsPathResolver().GetKnownFolderPath(FOLDERID_RoamingAppData);
}

}  // namespace Kova
