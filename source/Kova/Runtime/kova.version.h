#pragma once
// TKovaVersion: the program's version as three numbers, read from the
// version resource of the running program's own file (on Windows the module
// file; a native build answers the version the build stamps into it, the same
// project version the Windows resource carries). The fourth number of the
// file version is not read: 1.2.3.4 gives 1, 2 and 3.
#include <cstdint>
#include <string>

namespace Kova {

struct TKovaVersion {
  int32_t FMajor = 0;  // high word of the file version's most significant double word
  int32_t FMinor = 0;  // its low word
  int32_t FBuild = 0;  // high word of the least significant double word

  // Raises Exception "TKovaVersion.ReadFromBinary: No version resource in
  // <path>", "...: GetFileVersionInfo failed for <path>" or "...: VerQueryValue
  // failed" when the resource is missing or cannot be read.
  static TKovaVersion ReadFromBinary();
  // "major.minor.build".
  std::string AsString() const;
};

}  // namespace Kova
