#pragma once
// TDatabaseFiles: the few file steps of the relational layer (paths are UTF-8
// text). A file's new content is always written under a temporary name beside
// it (the name followed by ".partial", which no backup mask matches) and put in
// place of the old file only once it is complete (PlatformFiles::WriteReplacing):
// no partial file ever stands under the final name, and a failed write leaves
// the old file as it was and removes the temporary one.
// Failures of the standard library's steps raise std::filesystem::filesystem_error,
// a failed replace EInOutError.
#include <functional>
#include <string>

namespace Kova {

class TDatabaseFiles {
public:
  TDatabaseFiles() = delete;

  static bool Exists(const std::string& APath);
  // The folder that holds, or would hold, the file APath is there.
  static bool FolderExists(const std::string& APath);
  // The file opens for writing (nothing is written): false on a read-only
  // mount or without the right to write it.
  static bool Writable(const std::string& APath);
  // Does nothing when there is no file.
  static void Remove(const std::string& APath);
  static std::string PartialName(const std::string& APath);
  // APath as the engine's URI names a file, with the parameters AQuery
  // ("mode=ro"; empty: none): the characters a URI gives a meaning of its
  // own are escaped.
  static std::string URI(const std::string& APath, const std::string& AQuery);
  // Removes a leftover partial file, lets AWrite create the partial file at
  // the path it is given, then puts it in place of ATarget.
  static void WriteReplacing(const std::string& ATarget, const std::function<void(const std::string& APartial)>& AWrite);
  // Copies ASource over ATarget through WriteReplacing.
  static void CopyReplacing(const std::string& ASource, const std::string& ATarget);
};

}  // namespace Kova
