/*
 * Fills in the program's path and its build-time version numbers.
 */
#include "Kova.Platform.Version.h"

#include <filesystem>
#include <system_error>

#include "Pellu.Version.h"

namespace Kova::PlatformVersion {

TVersionReadResult ReadProgramVersion(TProgramVersion& AVersion) {
  std::error_code error;
  AVersion.Path = std::filesystem::read_symlink("/proc/self/exe", error).string();
  // Two 16-bit halves in one number: 2.5 becomes 0x00020005.
  AVersion.FileVersionMS = (PELLU_VERSION_MAJOR << 16) | PELLU_VERSION_MINOR;
  AVersion.FileVersionLS = (PELLU_VERSION_PATCH << 16) | PELLU_VERSION_TWEAK;
  return vrOk;
}

}  // namespace Kova::PlatformVersion
