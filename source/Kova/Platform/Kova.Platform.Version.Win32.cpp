/*
 * Reads the running program's fixed file version in three steps, size, block and root query, each
 * with its own failure result, after storing the path that every outcome reports.
 */
#include "Kova.Platform.Version.h"

#include <vector>

#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Windows.h"

namespace Kova::PlatformVersion {

namespace {
// The module file name, however long.
std::wstring ModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A return equal to the buffer size means a cut path: 260 of 260 doubles the buffer to 520,
    // while 0, a failed call, ends with an empty path.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}
}  // namespace

TVersionReadResult ReadProgramVersion(TProgramVersion& AVersion) {
  const std::wstring path = ModulePath();
  AVersion.Path = FromWide(path);
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0) return vrNoResource;
  std::vector<BYTE> buffer(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, buffer.data())) return vrInfoFailed;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(buffer.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed ||
      length < sizeof(VS_FIXEDFILEINFO))
    return vrQueryFailed;
  AVersion.FileVersionMS = fixed->dwFileVersionMS;
  AVersion.FileVersionLS = fixed->dwFileVersionLS;
  return vrOk;
}

}  // namespace Kova::PlatformVersion
