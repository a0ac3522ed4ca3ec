/*
 * Supplies the default folders on a POSIX system from environment variables, the user database and
 * the location of the running executable. GetDefaultPath only composes text: it neither creates a
 * folder nor checks that one exists.
 */
#include "Kova.Storage.Platform.Posix.PathResolver.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "zorit.tracking.h"

namespace Kova {

namespace {

// An unset variable gives a null pointer, which std::string must not be built from, so it becomes
// an empty text.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The user database is consulted only when HOME is unset or empty.
std::string HomeFolder() {
  std::string home = Environment("HOME");
  if (home.empty())
    if (const passwd* user = getpwuid(getuid())) home = user->pw_dir;
  return home;
}

// A variable that is set but empty counts as unset.
std::string EnvironmentOr(const char* name, const std::string& fallback) {
  const std::string value = Environment(name);
  return value.empty() ? fallback : value;
}

std::string ExecutableFolder() {
  std::string buffer(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0) return {};
  // readlink writes no terminating null, so its returned length sets the size. "/opt/app/tool"
  // then yields "/opt/app".
  buffer.resize(static_cast<size_t>(length));
  return buffer.substr(0, buffer.find_last_of('/'));
}

}  // namespace

std::string TPosixPathResolver::GetDefaultPath(TStoragePathType APathType) {
  KOVA_TRACK();
  switch (APathType) {
    case sptDocuments:
    case sptExternal:
      return HomeFolder() + "/Documents";
    case sptSupport:
    case sptUserData:
      return EnvironmentOr("XDG_DATA_HOME", HomeFolder() + "/.local/share");
    case sptTemp:
      return EnvironmentOr("TMPDIR", "/tmp");
    case sptCache:
      return EnvironmentOr("XDG_CACHE_HOME", HomeFolder() + "/.cache");
    case sptSharedData:
      return "/var/lib";
    case sptBackups:
      return HomeFolder() + "/Documents/Backups";
    case sptResources:
      return ExecutableFolder() + "/assets";
    case sptAppBundleRoot:
      return ExecutableFolder();
    case sptDeployedAssets:
      return ExecutableFolder() + "/assets/internal";
  }
  return {};
}

std::string HomeFolderPath() {
  KOVA_TRACK();
  return HomeFolder();
}

}  // namespace Kova
