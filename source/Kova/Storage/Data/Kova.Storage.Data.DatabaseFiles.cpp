/*
 * Answers file questions and does file steps for databases whose paths are UTF-8 text, handing
 * those paths to the standard library through PathOf. CopyReplacing runs through WriteReplacing,
 * which clears the partial name first and leaves the write and the swap to PlatformFiles. No state
 * is kept between calls.
 */
#include "Kova.Storage.Data.DatabaseFiles.h"

#include <filesystem>
#include <fstream>

#include "Kova.Platform.Files.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// The char8_t text makes the library read the bytes as UTF-8; from a plain string Windows would
// take them in its code page.
std::filesystem::path PathOf(const std::string& APath) {
  return std::filesystem::path(std::u8string(APath.begin(), APath.end()));
}
}  // namespace

bool TDatabaseFiles::Exists(const std::string& APath) {
  KOVA_TRACK();
  return std::filesystem::is_regular_file(PathOf(APath));
}

bool TDatabaseFiles::FolderExists(const std::string& APath) {
  KOVA_TRACK();
  const std::filesystem::path folder = PathOf(APath).parent_path();
  // A bare name such as "deck.db" has an empty parent: the current folder.
  return folder.empty() || std::filesystem::is_directory(folder);
}

bool TDatabaseFiles::Writable(const std::string& APath) {
  KOVA_TRACK();
  // With in beside out the file is neither created nor emptied.
  return std::fstream(PathOf(APath), std::ios::in | std::ios::out | std::ios::binary).is_open();
}

void TDatabaseFiles::Remove(const std::string& APath) {
  KOVA_TRACK();
  std::filesystem::remove(PathOf(APath));
}

std::string TDatabaseFiles::PartialName(const std::string& APath) {
  KOVA_TRACK();
  return APath + ".partial";
}

std::string TDatabaseFiles::URI(const std::string& APath, const std::string& AQuery) {
  KOVA_TRACK();
  std::string uri = "file:";
  for (const char c : APath) {
    // "a?b.db" becomes "file:a%3Fb.db".
    if (c == '%' || c == '?' || c == '#')
      uri += Format("%%%02X", static_cast<unsigned char>(c));
    else
      uri += c;
  }
  return AQuery.empty() ? uri : uri + "?" + AQuery;
}

void TDatabaseFiles::WriteReplacing(const std::string& ATarget,
                                    const std::function<void(const std::string& APartial)>& AWrite) {
  KOVA_TRACK();
  const std::string partial = PartialName(ATarget);
  Remove(partial);
  PlatformFiles::WriteReplacing(partial, ATarget, AWrite);
}

void TDatabaseFiles::CopyReplacing(const std::string& ASource, const std::string& ATarget) {
  KOVA_TRACK();
  WriteReplacing(ATarget, [&](const std::string& APartial) {
    // copy_file raises when its target exists, so the leftover must be gone by now.
    std::filesystem::copy_file(PathOf(ASource), PathOf(APartial));
  });
}

}  // namespace Kova
