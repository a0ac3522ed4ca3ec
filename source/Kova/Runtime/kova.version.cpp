/*
 * Takes the running program's version resource from the platform layer, turns each kind of failure
 * into an exception, and keeps three numbers that AsString joins with dots.
 */
#include "kova.version.h"

#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Version.h"
#include "zorit.tracking.h"

namespace Kova {

TKovaVersion TKovaVersion::ReadFromBinary() {
  KOVA_TRACK();
  using namespace PlatformVersion;
  TProgramVersion read;
  // Every failure throws before a TKovaVersion exists, so a caller never gets a half-filled
  // version.
  switch (ReadProgramVersion(read)) {
    case vrNoResource:
      throw Exception(Format("TKovaVersion.ReadFromBinary: No version resource in %s", read.Path));
    case vrInfoFailed:
      throw Exception(Format("TKovaVersion.ReadFromBinary: GetFileVersionInfo failed for %s", read.Path));
    case vrQueryFailed:
      throw Exception("TKovaVersion.ReadFromBinary: VerQueryValue failed");
    case vrOk:
      break;
  }
  TKovaVersion version;
  // Each double word packs two 16-bit numbers: 0x00010002 gives major 1 and minor 2, and
  // 0x00030004 gives build 3.
  version.FMajor = static_cast<int32_t>(read.FileVersionMS >> 16);
  version.FMinor = static_cast<int32_t>(read.FileVersionMS & 0xFFFF);
  version.FBuild = static_cast<int32_t>(read.FileVersionLS >> 16);
  return version;
}

std::string TKovaVersion::AsString() const {
  KOVA_TRACK();
  return Format("%d.%d.%d", FMajor, FMinor, FBuild);
}

}  // namespace Kova
