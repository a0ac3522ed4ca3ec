#pragma once
// TPlatformInfo: four answers about the platform the program runs on. Nothing
// is kept; every answer is computed on each call, so any thread may ask.
// OSVersion takes one of three forms:
//   "<name> (Version <display version>, OS Build <build>.<revision>, <edition>)"
//   "<name> Service Pack <n> (Version <major>.<minor>, Build <build>, <edition>)"
//   "<name> (Version <major>.<minor>, Build <build>, <edition>)"
// with the edition "64-bit Edition" or "32-bit Edition".
#include <string>

namespace Kova {

// What the operating system reports about itself.
struct TOSVersionValues {
  std::string Name;
  std::string DisplayVersion;  // such as "23H2"; empty when the system reports none
  int Major = 0;
  int Minor = 0;
  int Build = 0;
  int UpdateRevision = 0;
  int ServicePackMajor = 0;  // 0: no service pack
  bool Is64Bit = false;
};

class TPlatformInfo {
public:
  TPlatformInfo() = delete;

  // "Windows".
  static std::string PlatformName();
  // "Win64", the build target.
  static std::string Target();
  static std::string OSVersion();
  // The computer's name, or "Unknown" when the system cannot give it.
  static std::string DeviceName();

  // The one-line description of given values: the display-version form when
  // there is a display version, else the service-pack form when there is one.
  static std::string FormatOSVersion(const TOSVersionValues& AValues);
  // The name to show for Windows' registered product name: "Windows" when it
  // has none, and "Windows 11" where Windows 11 still registers "Windows 10".
  static std::string WindowsProductName(const std::string& ARegisteredName, int ABuild);
};

}  // namespace Kova
