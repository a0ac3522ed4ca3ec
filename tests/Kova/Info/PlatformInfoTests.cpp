/*
 * Checks how the operating system and the device are described, in two ways. Fixed tables feed the
 * formatting and product-name functions with values of several Windows releases, whatever machine
 * runs the test. The tests of the running system then compare the live answers with a second
 * source: the registry and the environment on Windows, files under /proc elsewhere. Both builds
 * share one matcher for the shape of the version text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "kova.core.platforminfo.h"

#ifdef _WIN32
#include <windows.h>

#include "Kova.Platform.Strings.h"
#endif

namespace {

using Kova::TPlatformInfo;

// Stands outside the platform split below, so a build for another system has to give the same two
// names.
TEST(PlatformInfo, NamesThePlatformAndTarget) {
  EXPECT_EQ(TPlatformInfo::PlatformName(), "Windows");
  EXPECT_EQ(TPlatformInfo::Target(), "Win64");
}

TEST(PlatformInfo, FormatsEachOfTheThreeForms) {
  // A display version selects the form with "OS Build" and the revision, even a revision of 0.
  // Without one the text shows major.minor and the bare build, so revision 1016 in the 18363 row
  // is not printed. A service pack number above 0 goes before the bracket.
  const struct {
    Kova::TOSVersionValues Values;
    const char* Text;
  } cases[] = {
      {{"Windows 11 Pro", "23H2", 10, 0, 22631, 3007, 0, true},
       "Windows 11 Pro (Version 23H2, OS Build 22631.3007, 64-bit Edition)"},
      // A display version without an update revision.
      {{"Windows 10 Home", "22H2", 10, 0, 19045, 0, 0, false},
       "Windows 10 Home (Version 22H2, OS Build 19045.0, 32-bit Edition)"},
      {{"Windows 10 Pro", "", 10, 0, 18363, 1016, 0, true},
       "Windows 10 Pro (Version 10.0, Build 18363, 64-bit Edition)"},
      {{"Windows 8.1 Pro", "", 6, 3, 9600, 0, 0, false}, "Windows 8.1 Pro (Version 6.3, Build 9600, 32-bit Edition)"},
      {{"Windows 7 Ultimate", "", 6, 1, 7601, 0, 1, true},
       "Windows 7 Ultimate Service Pack 1 (Version 6.1, Build 7601, 64-bit Edition)"},
      {{"Windows Vista Business", "", 6, 0, 6002, 0, 2, false},
       "Windows Vista Business Service Pack 2 (Version 6.0, Build 6002, 32-bit Edition)"},
  };
  for (const auto& c : cases) EXPECT_EQ(TPlatformInfo::FormatOSVersion(c.Values), c.Text);
}

TEST(PlatformInfo, ProductNameNamesWindows11AndFallsBackToWindows) {
  // The build decides, not the registered name: 22000 turns "Windows 10" into "Windows 11" and
  // keeps the edition, while 19045 leaves the name alone.
  const struct {
    const char* Registered;
    int Build;
    const char* Name;
  } cases[] = {
      {"Windows 10 Pro", 22631, "Windows 11 Pro"},
      {"Windows 10 Enterprise", 22000, "Windows 11 Enterprise"},
      {"Windows 10 Pro", 19045, "Windows 10 Pro"},
      {"Microsoft Windows 10", 18362, "Microsoft Windows 10"},
      {"Windows 7 Ultimate", 7601, "Windows 7 Ultimate"},
      {"", 7601, "Windows"},
  };
  for (const auto& c : cases) EXPECT_EQ(TPlatformInfo::WindowsProductName(c.Registered, c.Build), c.Name);
}

// Whether text is one of the three forms, 64-bit since this is a 64-bit
// process. The service-pack form reads as a name ending in "Service Pack <n>".
bool IsOSVersionForm(const std::string& text) {
  const auto open = text.find(" (Version ");
  // A match at 0 would mean that no system name stands before the bracket.
  if (open == std::string::npos || open == 0) return false;
  // 10 is the length of " (Version ", so tail starts at the version itself.
  const std::string tail = text.substr(open + 10);
  int major = 0, minor = 0, build = 0, used = 0;
  // sscanf answers 3 once the numbers are read, even if the text after them differs. %n is stored
  // only when the whole pattern matched, so "10.0, Build 18363, 32-bit Edition)" leaves used at 0
  // and is refused; comparing it with the size also refuses trailing text.
  if (std::sscanf(tail.c_str(), "%d.%d, Build %d, 64-bit Edition)%n", &major, &minor, &build, &used) == 3 &&
      static_cast<size_t>(used) == tail.size())
    return true;
  char display[32];
  // The first scan may have set it, when its pattern matched but more text followed.
  used = 0;
  // %31[^,] takes the display version up to the comma and leaves room for the terminator in
  // display. Here minor receives the update revision.
  return std::sscanf(tail.c_str(), "%31[^,], OS Build %d.%d, 64-bit Edition)%n", display, &build, &minor, &used) ==
             3 &&
         static_cast<size_t>(used) == tail.size();
}

#ifdef _WIN32
// Answers an empty string when the value is missing, is no string or does not fit the buffer, so
// callers assert that it is not empty before they compare. RegGetValueW terminates the string it
// returns.
std::string CurrentVersionText(const wchar_t* name) {
  wchar_t buffer[256];
  DWORD size = sizeof buffer;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", name, RRF_RT_REG_SZ,
                   nullptr, buffer, &size) != ERROR_SUCCESS)
    return {};
  return Kova::FromWide(buffer);
}

TEST(PlatformInfo, OSVersionDescribesTheRunningWindows) {
  const std::string text = TPlatformInfo::OSVersion();
  SCOPED_TRACE(text);
  EXPECT_TRUE(IsOSVersionForm(text));
  const std::string product = CurrentVersionText(L"ProductName");
  ASSERT_FALSE(product.empty());
  EXPECT_EQ(text.rfind(product, 0), 0u);
  // The build comes from the kernel; the registry records it separately.
  const std::string build = CurrentVersionText(L"CurrentBuild");
  ASSERT_FALSE(build.empty());
  // "Build " followed by the number occurs in both forms, with or without "OS" in front.
  EXPECT_NE(text.find("Build " + build), std::string::npos);
}

TEST(PlatformInfo, DeviceNameIsTheComputerNameWithoutTerminators) {
  const std::string name = TPlatformInfo::DeviceName();
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(name.find('\0'), std::string::npos);
  // Counted in UTF-16 units, since a name with non-ASCII letters takes more bytes than that in
  // UTF-8.
  EXPECT_LE(Kova::Utf8ToUtf16(name).size(), 15u);
  // Windows also publishes the name in the environment.
  const char* published = std::getenv("COMPUTERNAME");
  // Must stop the test here, because comparing a string with a null pointer is undefined.
  ASSERT_NE(published, nullptr);
  EXPECT_EQ(name, published);
}
#else
// The line comes without its newline; a file that cannot be read gives an empty string.
std::string FirstLineOf(const char* path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

TEST(PlatformInfo, OSVersionDescribesTheRunningKernel) {
  const std::string text = TPlatformInfo::OSVersion();
  SCOPED_TRACE(text);
  EXPECT_TRUE(IsOSVersionForm(text));
  const std::string kernel = FirstLineOf("/proc/sys/kernel/ostype");
  ASSERT_FALSE(kernel.empty());
  // rfind from position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(text.rfind(kernel + " (Version ", 0), 0u);
}

TEST(PlatformInfo, DeviceNameIsTheHostNameWithoutTerminators) {
  const std::string name = TPlatformInfo::DeviceName();
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(name.find('\0'), std::string::npos);
  EXPECT_EQ(name, FirstLineOf("/proc/sys/kernel/hostname"));
}
#endif

}  // namespace
