// Each probe program reads the version resource of its own file in a process
// of its own; what it prints is what TKovaVersion made of it.
#include <gtest/gtest.h>

#include <string>

#include "ChildProcess.h"
#include "Kova.Platform.Files.h"
#include "Kova.Platform.Strings.h"
#include "TempFolder.h"

namespace Kova {
namespace {

// The path as Windows spells it for the started program (backslashes).
std::string FullPath(const std::string& APath) {
  wchar_t full[MAX_PATH] = {};
  GetFullPathNameW(ToWide(APath).c_str(), MAX_PATH, full, nullptr);
  return FromWide(full);
}

TEST(KovaVersionWin, ReadFromBinaryReadsTheProgramsOwnVersionResource) {
  const struct {
    const char* Probe;
    DWORD ExitCode;
    std::string Printed;
  } cases[] = {
      {KOVA_VERSION_1234_PROBE, 0, "1.2.3"},
      {KOVA_VERSION_0006_PROBE, 0, "0.0.0"},
      {KOVA_NO_VERSION_PROBE, 1,
       "TKovaVersion.ReadFromBinary: No version resource in " + FullPath(KOVA_NO_VERSION_PROBE)},
  };
  Testing::TTempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Probe);
    const std::string output = folder / "output.txt";
    EXPECT_EQ(Testing::RunProgram(c.Probe, {}, output), c.ExitCode);
    std::string printed = PlatformFiles::ReadFile(output);
    // The console's text mode ends the line with CR LF.
    while (!printed.empty() && (printed.back() == '\n' || printed.back() == '\r')) printed.pop_back();
    EXPECT_EQ(printed, c.Printed);
  }
}

}  // namespace
}  // namespace Kova
