/*
 * Checks how a kind of storage folder becomes a path: an override wins while it is set, and
 * otherwise the virtual GetDefaultPath supplies the answer. A counting resolver tests that rule
 * without touching the system, then the platform's own resolver is checked against real folders.
 * The Windows branch adds known folders, the repair of host share paths and the long-path switch,
 * while the other branch follows HOME and the XDG variables. Registry and environment changes are
 * undone when the fixture or scope ends, so later tests see the old state.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "Kova.Dev.Logger.h"
#include "Kova.Storage.Core.h"
#include "Kova.Storage.PathResolver.h"
#include "Kova.Storage.Platform.Win.ExtendedPaths.h"
#ifdef _WIN32
#include "Kova.Storage.Platform.Win.PathResolver.h"
// After <windows.h>, which the resolver header brings.
#include <knownfolders.h>
#else
#include "Kova.Storage.Platform.Posix.PathResolver.h"
#endif

namespace Kova {
namespace {

// The platform test walks this list to check that no kind resolves to an empty path. A new kind is
// covered there once it is added here.
constexpr TStoragePathType kAllKinds[] = {sptDocuments, sptSupport,   sptTemp,          sptCache,
                                          sptExternal,  sptUserData,  sptSharedData,    sptBackups,
                                          sptResources, sptAppBundleRoot, sptDeployedAssets};

// Defaults that name their kind and count how often they were asked for.
class TCountingResolver : public TKovaPathResolver {
public:
  // A plain int, so it does not suit resolving on several threads at once. The threaded test
  // resolves on the main thread alone.
  int DefaultCalls = 0;

protected:
  std::string GetDefaultPath(TStoragePathType APathType) override {
    ++DefaultCalls;
    return "default-" + StoragePathTypeName(APathType);
  }
};

TEST(PathResolver, OverridesWinUntilCleared) {
  const auto resolver = std::make_shared<TCountingResolver>();
  EXPECT_EQ(resolver->ResolvePath(sptCache), "default-sptCache");
  // An empty override is still an override: what counts is that one was set, not that it holds
  // text.
  resolver->SetOverride(sptCache, "");
  EXPECT_EQ(resolver->ResolvePath(sptCache), "");
  resolver->SetOverride(sptCache, "first");
  // Setting a kind again replaces its override, and clearing it later brings back the default, not
  // "first".
  resolver->SetOverride(sptCache, "second");
  EXPECT_EQ(resolver->ResolvePath(sptCache), "second");
  // Overrides are kept per kind, so sptTemp still gets its default.
  EXPECT_EQ(resolver->ResolvePath(sptTemp), "default-sptTemp");
  const int callsBefore = resolver->DefaultCalls;
  resolver->ResolvePath(sptCache);
  EXPECT_EQ(resolver->DefaultCalls, callsBefore);  // an override never asks for the default
  resolver->ClearOverride(sptCache);
  EXPECT_EQ(resolver->ResolvePath(sptCache), "default-sptCache");
  resolver->ClearOverride(sptSupport);  // nothing to clear
  EXPECT_EQ(resolver->ResolvePath(sptSupport), "default-sptSupport");
}

// The two overrides differ in length (8 and 9 characters), so a string read halfway through a
// change would match none of the accepted values. The default is accepted too, because the main
// thread may resolve before the writer has set anything.
TEST(PathResolver, ThreadsResolvingAndOverridingAtOnceSeeWholePaths) {
  const auto resolver = std::make_shared<TCountingResolver>();
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) resolver->SetOverride(sptUserData, i % 2 ? "odd-path" : "even-path");
  });
  for (int i = 0; i < 2000; ++i) {
    const std::string path = resolver->ResolvePath(sptUserData);
    ASSERT_TRUE(path == "odd-path" || path == "even-path" || path == "default-sptUserData") << path;
  }
  writer.join();
}

TEST(PlatformPathResolver, SharedDefaultsAndBackupsFollowTheKnownFolder) {
#ifdef _WIN32
  const auto resolver = std::make_shared<TWindowsPathResolver>();
#else
  const auto resolver = std::make_shared<TPosixPathResolver>();
#endif
  const std::string delim(1, PlatformFiles::PathDelim);
  EXPECT_EQ(resolver->ResolvePath(sptSupport), resolver->ResolvePath(sptUserData));
  EXPECT_EQ(resolver->ResolvePath(sptDocuments), resolver->ResolvePath(sptExternal));
  // Taken before the override below, so it keeps the platform's own documents folder for the
  // comparison that follows.
  const std::string documents = resolver->ResolvePath(sptDocuments);
  EXPECT_EQ(resolver->ResolvePath(sptBackups), documents + delim + "Backups");
  resolver->SetOverride(sptDocuments, "elsewhere");
  EXPECT_EQ(resolver->ResolvePath(sptDocuments), "elsewhere");
  // Backups are derived from the known documents folder and not from its override, so redirecting
  // sptDocuments does not move them. Code that wants both moved has to override sptBackups as
  // well.
  EXPECT_EQ(resolver->ResolvePath(sptBackups), documents + delim + "Backups");

  // The program's own folders lie beside the executable.
  const std::string root = resolver->ResolvePath(sptAppBundleRoot);
  TStandardFileOperations ops;
  EXPECT_TRUE(ops.DirectoryExists(root)) << root;
  // The executable's name is spelled out here, so renaming the test program means changing this
  // line too.
  EXPECT_TRUE(ops.FileExists(root + delim + "Kova.Storage.PathResolver.Tests" +
#ifdef _WIN32
                             ".exe"
#else
                             ""
#endif
                             ));
  EXPECT_EQ(resolver->ResolvePath(sptResources), root + delim + "assets");
  EXPECT_EQ(resolver->ResolvePath(sptDeployedAssets), root + delim + "assets" + delim + "internal");
  for (const TStoragePathType kind : kAllKinds) EXPECT_FALSE(resolver->ResolvePath(kind).empty()) << int(kind);
  // A value outside the listed kinds gives an empty path instead of an exception.
  EXPECT_EQ(resolver->ResolvePath(static_cast<TStoragePathType>(11)), "");
}

#ifdef _WIN32

TEST(WindowsPathResolver, KnownFoldersResolveToExistingFolders) {
  const auto resolver = std::make_shared<TWindowsPathResolver>();
  TStandardFileOperations ops;
  for (const TStoragePathType kind : {sptDocuments, sptSupport, sptTemp, sptCache, sptSharedData}) {
    const std::string path = resolver->ResolvePath(kind);
    EXPECT_TRUE(ops.DirectoryExists(path)) << StoragePathTypeName(kind) << ": " << path;
    // Characters 1 and 2 must be a colon and a backslash, as in "C:\Users". A network path such as
    // "\\server\share" would fail here.
    EXPECT_EQ(path.substr(1, 2), ":\\") << path;
  }
  EXPECT_NE(resolver->ResolvePath(sptSupport), resolver->ResolvePath(sptCache));
  EXPECT_EQ(resolver->GetKnownFolderPath(FOLDERID_Documents), resolver->ResolvePath(sptDocuments));
  // An identifier the shell does not know yields an empty path.
  const GUID unknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  // Callers of GetKnownFolderPath therefore have to check for an empty result, since no exception
  // reports the failure.
  EXPECT_EQ(resolver->GetKnownFolderPath(unknown), "");
}

// The repair drops the drive and puts a second backslash in front: "C:\Mac\Home\Documents" becomes
// "\\Mac\Home\Documents".
TEST(WindowsPathResolver, HostShareDriveFormBecomesUnc) {
  TLogCapture log;
  EXPECT_EQ(TWindowsPathResolver::RepairHostSharePath("C:\\Mac\\Home\\Documents"), "\\\\Mac\\Home\\Documents");
  // The whole log is compared, so the repair must write exactly these two lines, the path before
  // and the path after.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "WindowsPathResolver.GetKnownFolderPath: Detected corrupted path from Windows API = "
                             "C:\\Mac\\Home\\Documents",
                             "WindowsPathResolver.GetKnownFolderPath: Fixed to UNC path = \\\\Mac\\Home\\Documents"}));
  // Near misses that must come back as they went in: a path already in network form, an ordinary
  // drive path, a folder whose name merely starts with "Mac", and a "Mac" folder on another drive.
  for (const char* unchanged : {"\\\\Mac\\Home\\Documents", "C:\\Users\\me\\Documents", "C:\\Machine\\x", "D:\\Mac\\x"})
    EXPECT_EQ(TWindowsPathResolver::RepairHostSharePath(unchanged), unchanged);
}

// Writes the machine's long-path switch for one test and puts it back.
class LongPathSwitch : public testing::Test {
protected:
  static constexpr const wchar_t* kKey = L"SYSTEM\\CurrentControlSet\\Control\\FileSystem";
  void SetUp() override {
    // Opening this machine-wide key for writing usually takes administrator rights, and without
    // them the test fails here instead of running on. The last access flag asks for the 64-bit
    // view of the registry whatever the bitness of the test program.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE | KEY_WOW64_64KEY, nullptr,
                              &FKey, nullptr),
              ERROR_SUCCESS);
    // RegQueryValueExW reads this as the room in the buffer and overwrites it with the number of
    // bytes stored. It must be set before the query, and TearDown passes the result back when it
    // restores the value.
    FSavedSize = sizeof FSaved;
    FHadValue = RegQueryValueExW(FKey, L"LongPathsEnabled", nullptr, &FSavedType, FSaved, &FSavedSize) == ERROR_SUCCESS;
  }
  // Runs after a failed expectation too, so the machine gets its setting back. A value that was
  // missing before is deleted again, because writing 0 would leave an entry that was not there.
  // The saved type goes back with the bytes, as the test also stores a string.
  void TearDown() override {
    if (FHadValue)
      RegSetValueExW(FKey, L"LongPathsEnabled", 0, FSavedType, FSaved, FSavedSize);
    else
      RegDeleteValueW(FKey, L"LongPathsEnabled");
    RegCloseKey(FKey);
  }
  void SetDword(DWORD value) {
    RegSetValueExW(FKey, L"LongPathsEnabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  }
  HKEY FKey = nullptr;
  BYTE FSaved[64] = {};
  DWORD FSavedSize = 0, FSavedType = 0;
  bool FHadValue = false;
};

TEST_F(LongPathSwitch, OnlyTheIntegerOneCountsAsOn) {
  SetDword(1);
  EXPECT_TRUE(TExtendedPathHelper::IsRegistryLongPathsEnabled());
  EXPECT_TRUE(TExtendedPathHelper::IsLongPathsEnabled());
  EXPECT_EQ(TExtendedPathHelper::GetLongPathSupportStatus(),
            "Registry LongPathsEnabled=1 (enabled). Ensure app manifest declares longPathAware=true.");
  // Not zero, yet not on: the check compares with 1 and does not treat the number as a boolean.
  SetDword(2);
  EXPECT_FALSE(TExtendedPathHelper::IsRegistryLongPathsEnabled());
  // A missing value reads as off without an exception, and the status text covers both cases with
  // "0 or not set".
  RegDeleteValueW(FKey, L"LongPathsEnabled");
  EXPECT_FALSE(TExtendedPathHelper::IsRegistryLongPathsEnabled());
  EXPECT_EQ(TExtendedPathHelper::GetLongPathSupportStatus(),
            "Registry LongPathsEnabled=0 or not set (disabled). Enable via: reg add "
            "\"HKLM\\SYSTEM\\CurrentControlSet\\Control\\FileSystem\" /v LongPathsEnabled /t REG_DWORD /d 1");
  // With its terminator this string takes 4 bytes on Windows, as many as a DWORD, so its size
  // would not give it away. The stored type has to be checked.
  const wchar_t text[] = L"1";
  RegSetValueExW(FKey, L"LongPathsEnabled", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  // A value of the wrong type is reported as an error and not taken for "off".
  EXPECT_THROW(TExtendedPathHelper::IsRegistryLongPathsEnabled(), ERegistryException);
}

#else

// Sets environment variables for one scope.
class TEnvironment {
public:
  // A null value removes the variable, which differs from setting it to an empty string.
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    // The old value is copied into a string at once, because the pointer from getenv may no longer
    // be valid after setenv or unsetenv. An empty optional records that the variable did not
    // exist.
    FSaved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~TEnvironment() {
    // Undone newest first, because a name may be set more than once. XDG_DATA_HOME is first unset
    // and then set to "/data", which saves its original value and then "absent". Going backwards
    // ends with the original, while going forwards would leave the variable unset.
    for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }

private:
  std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

TEST(PosixPathResolver, FoldersFollowHomeAndTheXdgVariables) {
  TEnvironment environment;
  environment.Set("HOME", "/home/learner");
  // The variables are removed so that the fallbacks under HOME, and /tmp for sptTemp, are what
  // gets tested, whatever the machine has set.
  environment.Set("XDG_DATA_HOME", nullptr);
  environment.Set("XDG_CACHE_HOME", nullptr);
  environment.Set("TMPDIR", nullptr);
  const auto resolver = std::make_shared<TPosixPathResolver>();
  const struct {
    TStoragePathType Kind;
    const char* Expected;
  } defaults[] = {{sptDocuments, "/home/learner/Documents"},  {sptExternal, "/home/learner/Documents"},
                  {sptSupport, "/home/learner/.local/share"}, {sptUserData, "/home/learner/.local/share"},
                  {sptCache, "/home/learner/.cache"},         {sptTemp, "/tmp"},
                  {sptSharedData, "/var/lib"},                {sptBackups, "/home/learner/Documents/Backups"}};
  for (const auto& c : defaults) EXPECT_EQ(resolver->ResolvePath(c.Kind), c.Expected) << StoragePathTypeName(c.Kind);
  // The same resolver object is used after the change, so these results show that the variables
  // are read when a path is resolved and not once at construction.
  environment.Set("XDG_DATA_HOME", "/data");
  environment.Set("XDG_CACHE_HOME", "/cache");
  environment.Set("TMPDIR", "/scratch");
  EXPECT_EQ(resolver->ResolvePath(sptUserData), "/data");
  EXPECT_EQ(resolver->ResolvePath(sptCache), "/cache");
  EXPECT_EQ(resolver->ResolvePath(sptTemp), "/scratch");
}

#endif

}  // namespace
}  // namespace Kova
