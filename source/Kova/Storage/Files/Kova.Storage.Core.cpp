/*
 * Carries out file operations by turning each path into its extended form and handing it to
 * PlatformFiles. Operations that need an existing entry go through ExistingEntry or ExistingStamp
 * first, so that a missing one raises EFileNotFoundException with the path as the caller wrote it.
 * Whole-file reads meet in ReadWholeFile and whole-file writes in WriteWholeFile, while listings
 * share ListedFolder and the control-character test. Times cross between local and UTC in two
 * helpers. The functions for names, extensions and joining work on the text of the path alone.
 */
#include "Kova.Storage.Core.h"


#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Storage.Paths.h"
#include "Kova.Storage.Platform.Win.ExtendedPaths.h"
#include "zorit.tracking.h"

namespace Kova {

using PlatformFiles::IsPathDelimiter;
using PlatformFiles::PathDelim;

TFileSizeAndDate IFileOperations::GetFileSizeAndModifiedDate(const std::string& APath) {
  KOVA_TRACK();
  // The two calls are separate looks at the file, so a write between them can pair an old size
  // with a new date. A missing file does not raise at the size; it is the date call that does.
  const int64_t size = GetFileSize(APath);
  return {size, GetFileModifiedDate(APath)};
}

std::vector<TStampedFile> IFileOperations::GetStampedFiles(const std::string& APath, const std::string& AMask) {
  KOVA_TRACK();
  std::vector<TStampedFile> files;
  for (std::string& path : GetFiles(APath, AMask)) {
    // Only a file that has vanished is passed over; any other exception ends the listing and
    // reaches the caller.
    try {
      TFileSizeAndDate stamp = GetFileSizeAndModifiedDate(path);
      // The name is taken while path still holds its text, because the next line moves path away.
      std::string name = GetFileName(path);
      files.push_back({std::move(path), std::move(name), stamp});
    } catch (const EFileNotFoundException&) {
      // Gone since it was listed.
    }
  }
  return files;
}

namespace {

std::string Extended(const std::string& path) { return TExtendedPathHelper::ToExtendedPath(path); }

[[noreturn]] void RaiseNotFound(const std::string& path) {
  throw EFileNotFoundException("Could not find file '" + path + "'");
}

// Size and last-write time of an existing file or folder.
PlatformFiles::TFileStamp ExistingStamp(const std::string& path) {
  PlatformFiles::TFileStamp stamp;
  // The message gets the caller's path, not the extended form that was looked up.
  if (!PlatformFiles::GetFileStamp(Extended(path), stamp)) RaiseNotFound(path);
  return stamp;
}

// Where the last name of a path starts: just after its last separator.
size_t NameStart(const std::string& path) {
  // Walks back from the end to the character after the last separator. "/a/b.txt" gives 3; a path
  // without a separator gives 0, and one ending in a separator gives its full length, which means
  // an empty name.
  size_t start = path.size();
  while (start > 0 && !IsPathDelimiter(path[start - 1])) --start;
  return start;
}

// The folder part of a path: everything before its last separator.
std::string FolderPart(const std::string& path) {
  const size_t start = NameStart(path);
  // Start 0 means there is no separator, and start - 1 would wrap around. The separator itself is
  // dropped, so "/a/b" gives "/a", while "/a" gives an empty text just as "a" does;
  // GetParentDirectory tells these two apart.
  return start == 0 ? std::string() : path.substr(0, start - 1);
}

// Characters the platform refuses in a path.
bool HasInvalidPathCharacters(const std::string& path) {
  for (const char c : path) {
#ifdef _WIN32
    // Without the cast, bytes of 128 and above, as in UTF-8 names, would be negative where char is
    // signed and would count as below 32.
    if (static_cast<unsigned char>(c) < 32 || c == '"' || c == '<' || c == '>' || c == '|') return true;
#else
    if (c == '\0') return true;
#endif
  }
  return false;
}

// Local date-times of the store from and to the file system's UTC clock.
TDateTime UtcMillisToLocal(int64_t utcMillis) {
  // The offset is the one in force at that instant, in seconds: 7200 adds 7,200,000 milliseconds.
  return UnixMillisToDateTime(utcMillis + int64_t{Clock().UtcOffsetSeconds(utcMillis)} * 1000);
}

int64_t LocalToUtcMillis(TDateTime local) {
  // The UTC instant is not known yet, so the offset is looked up at the local reading taken as if
  // it were UTC. With an offset of 7200 seconds, 12:00 local becomes 10:00 UTC.
  const int64_t asUtc = DateTimeToUnixMillis(local);
  return asUtc - int64_t{Clock().UtcOffsetSeconds(asUtc)} * 1000;
}

// Bytes are carried over one for one, zero bytes included, with no decoding.
std::string AsText(const TBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

std::shared_ptr<IFileOperations> FileOperationsOrStandard(std::shared_ptr<IFileOperations> AFileOps) {
  KOVA_TRACK();
  // Each call without an argument makes a separate object, which does no harm because the standard
  // operations keep no state.
  return AFileOps ? std::move(AFileOps) : std::make_shared<TStandardFileOperations>();
}

const TEncoding* UTF8NoBOM() {
  KOVA_TRACK();
  // Built once, on the first call, even when several threads arrive together. The object belongs
  // to this function, so callers must not delete the pointer.
  static const TUTF8Encoding encoding(false);
  return &encoding;
}

std::string RemoveTrailingPathDelimiter(const std::string& APath) {
  KOVA_TRACK();
  // Only one separator goes: "dir//" becomes "dir/".
  if (!APath.empty() && IsPathDelimiter(APath.back())) return APath.substr(0, APath.size() - 1);
  return APath;
}

bool PathContainsControlCharacters(const std::string& APath) {
  KOVA_TRACK();
  // The cast keeps the bytes of UTF-8 sequences, 128 and above, from being taken for negative
  // values below 32.
  for (const char c : APath)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return true;
  return false;
}

std::string EscapePathForLog(const std::string& APath) {
  KOVA_TRACK();
  std::string result;
  for (const char c : APath) {
    // A line break copied as it is would split one log entry over several lines.
    if (c == '\r')
      result += "\\r";
    else if (c == '\n')
      result += "\\n";
    else if (c == '\t')
      result += "\\t";
    else
      result.push_back(c);
  }
  return result;
}

bool IsSafeListedPath(const std::string& APath, const std::string& AParent, const std::string& AContextName) {
  KOVA_TRACK();
  if (!PathContainsControlCharacters(APath)) return true;
  // Path and parent are both escaped, since the characters being reported may sit in either. The
  // context name tells which listing left the path out.
  DevLogger->Log("Exception in TStandardFileOperations." + AContextName +
                     " skipping path with control characters: " + EscapePathForLog(APath) +
                     " (parent=" + EscapePathForLog(AParent) + ")",
                 LogFileStore);
  return false;
}

std::vector<std::string> FilterUnsafePaths(const std::vector<std::string>& APaths, const std::string& AParent,
                                           const std::string& AContextName) {
  KOVA_TRACK();
  std::vector<std::string> result;
  result.reserve(APaths.size());
  // The order of the remaining paths is kept.
  for (const std::string& path : APaths)
    if (IsSafeListedPath(path, AParent, AContextName)) result.push_back(path);
  return result;
}

bool TStandardFileOperations::FileExists(const std::string& APath) {
  KOVA_TRACK();
  return PlatformFiles::FileExists(Extended(APath));
}

std::string TStandardFileOperations::ReadTextFile(const std::string& APath, const TEncoding* AEncoding) {
  KOVA_TRACK();
  // The default differs from the one for writing: this encoding has a preamble to compare with, so
  // a leading byte-order mark is skipped. With UTF8NoBOM the preamble is empty and nothing would
  // be skipped here.
  const TEncoding& encoding = AEncoding ? *AEncoding : TEncoding::UTF8();
  const std::string content = ReadWholeFile(APath);
  // A view into content, which must therefore live until the text is decoded.
  std::string_view bytes = content;
  const std::string preamble = encoding.GetPreamble();
  // substr stops at the end of the file, so a file shorter than the preamble just compares
  // unequal. One preamble at most is removed.
  if (!preamble.empty() && bytes.substr(0, preamble.size()) == preamble) bytes.remove_prefix(preamble.size());
  return encoding.GetString(bytes);
}

void TStandardFileOperations::WriteTextFile(const std::string& APath, const std::string& AContent,
                                            const TEncoding* AEncoding) {
  KOVA_TRACK();
  const TEncoding& encoding = AEncoding ? *AEncoding : *UTF8NoBOM();
  // The content is encoded in full before the write starts, so a failure in the encoding leaves
  // the target untouched.
  WriteWholeFile(APath, encoding.GetPreamble() + encoding.GetBytes(AContent));
}

TBytes TStandardFileOperations::ReadBinaryFile(const std::string& APath) {
  KOVA_TRACK();
  const std::string content = ReadWholeFile(APath);
  return TBytes(content.begin(), content.end());
}

TBytes TStandardFileOperations::ReadBinaryRange(const std::string& APath, int64_t AOffset, int64_t ALength) {
  KOVA_TRACK();
  const std::string content = PlatformFiles::ReadFileRange(ExistingEntry(APath), AOffset, ALength);
  return TBytes(content.begin(), content.end());
}

void TStandardFileOperations::WriteBinaryFile(const std::string& APath, const TBytes& AContent) {
  KOVA_TRACK();
  WriteWholeFile(APath, AsText(AContent));
}

void TStandardFileOperations::DeleteFile(const std::string& APath) {
  KOVA_TRACK();
  // There is no ExistingEntry check here, so this method does not itself raise
  // EFileNotFoundException for a missing file.
  PlatformFiles::DeleteFile(Extended(APath));
}

void TStandardFileOperations::CopyFile(const std::string& ASource, const std::string& ADest) {
  KOVA_TRACK();
  // The source is checked before any folder is made, so a missing source does not leave new empty
  // folders at the destination.
  const std::string source = ExistingEntry(ASource);
  const std::string dest = Extended(ADest);
  PlatformFiles::CreateDirectories(FolderPart(dest));
  PlatformFiles::CopyFile(source, dest);
}

void TStandardFileOperations::MoveFile(const std::string& ASource, const std::string& ADest) {
  KOVA_TRACK();
  // As in CopyFile, the check comes before the destination's folders are created.
  const std::string source = ExistingEntry(ASource);
  const std::string dest = Extended(ADest);
  PlatformFiles::CreateDirectories(FolderPart(dest));
  PlatformFiles::MoveFile(source, dest);
}

void TStandardFileOperations::SyncFolder(const std::string& APath) {
  KOVA_TRACK();
  PlatformFiles::SyncFolder(Extended(APath));
}

int64_t TStandardFileOperations::GetFileSize(const std::string& APath) {
  KOVA_TRACK();
  return PlatformFiles::FileSize(Extended(APath));
}

TDateTime TStandardFileOperations::GetFileModifiedDate(const std::string& APath) {
  KOVA_TRACK();
  return UtcMillisToLocal(ExistingStamp(APath).LastWriteUtcMillis);
}

TFileSizeAndDate TStandardFileOperations::GetFileSizeAndModifiedDate(const std::string& APath) {
  KOVA_TRACK();
  // Both values come from one stamp and so belong to the same look at the file, unlike in the
  // inherited version.
  const PlatformFiles::TFileStamp stamp = ExistingStamp(APath);
  return {stamp.Size, UtcMillisToLocal(stamp.LastWriteUtcMillis)};
}

void TStandardFileOperations::SetFileModifiedDate(const std::string& APath, TDateTime ADate) {
  KOVA_TRACK();
  // The reverse of GetFileModifiedDate: the local date goes back to UTC before it is stored.
  PlatformFiles::SetLastWriteUtcMillis(ExistingEntry(APath), LocalToUtcMillis(ADate));
}

bool TStandardFileOperations::IsReadOnly(const std::string& APath) {
  KOVA_TRACK();
  return GetPlatformAttributes(APath).Contains(faReadOnly);
}

void TStandardFileOperations::SetReadOnly(const std::string& APath, bool AValue) {
  KOVA_TRACK();
  ChangeAttribute(APath, faReadOnly, AValue);
}

bool TStandardFileOperations::IsHidden(const std::string& APath) {
  KOVA_TRACK();
  return GetPlatformAttributes(APath).Contains(faHidden);
}

void TStandardFileOperations::SetHidden(const std::string& APath, bool AValue) {
  KOVA_TRACK();
  ChangeAttribute(APath, faHidden, AValue);
}

bool TStandardFileOperations::IsSystem(const std::string& APath) {
  KOVA_TRACK();
  return GetPlatformAttributes(APath).Contains(faSystem);
}

void TStandardFileOperations::SetSystem(const std::string& APath, bool AValue) {
  KOVA_TRACK();
  ChangeAttribute(APath, faSystem, AValue);
}

TKovaFileAttributes TStandardFileOperations::GetAttributes(const std::string& APath) {
  KOVA_TRACK();
  const TFileAttributes all = GetPlatformAttributes(APath);
  TKovaFileAttributes result;
  // The cast relies on both enumerations giving these five attributes the same values; renumbering
  // one of them would break it silently. Platform attributes outside the five are dropped from the
  // result.
  for (const TKovaFileAttribute attribute : {kfaReadOnly, kfaHidden, kfaSystem, kfaDirectory, kfaArchive})
    if (all.Contains(static_cast<TFileAttribute>(attribute))) result.Include(attribute);
  return result;
}

void TStandardFileOperations::SetAttributes(const std::string& APath, TKovaFileAttributes AAttributes) {
  KOVA_TRACK();
  PlatformFiles::SetAttributes(ExistingEntry(APath), AAttributes.ToBits());
}

TFileAttributes TStandardFileOperations::GetPlatformAttributes(const std::string& APath) {
  KOVA_TRACK();
  TFileAttributes result;
  const uint32_t bits = PlatformFiles::GetAttributes(ExistingEntry(APath));
  // Bit i stands for the attribute with value i, so bits 5 (binary 101) give the attributes 0 and
  // 2. faSymLink is the last one looked at; higher bits are ignored.
  for (unsigned i = 0; i <= faSymLink; ++i)
    if (bits & (1u << i)) result.Include(static_cast<TFileAttribute>(i));
  return result;
}

void TStandardFileOperations::SetPlatformAttributes(const std::string& APath, TFileAttributes AAttributes) {
  KOVA_TRACK();
  PlatformFiles::SetAttributes(ExistingEntry(APath), AAttributes.ToBits());
}

bool TStandardFileOperations::DirectoryExists(const std::string& APath) {
  KOVA_TRACK();
  return PlatformFiles::DirectoryExists(Extended(APath));
}

void TStandardFileOperations::CreateDirectory(const std::string& APath) {
  KOVA_TRACK();
  // Checked here because the creation itself reports nothing to the caller.
  if (APath.empty()) throw EInOutError("Invalid argument: the folder path is empty");
  PlatformFiles::CreateDirectories(Extended(APath));
}

void TStandardFileOperations::DeleteDirectory(const std::string& APath, bool ARecursive) {
  KOVA_TRACK();
  const std::string path = Extended(APath);
  if (!ARecursive) {
    PlatformFiles::RemoveDirectory(path);
    return;
  }
  // Only the recursive form raises for a missing folder; the plain form has returned by now.
  if (!PlatformFiles::DirectoryExists(path)) throw EDirectoryNotFoundException("Could not find folder '" + APath + "'");
  PlatformFiles::RemoveTree(path);
}

std::vector<std::string> TStandardFileOperations::GetFiles(const std::string& APath, const std::string& AMask) {
  KOVA_TRACK();
  // False asks List for files, true for folders; the last argument is the name that appears in the
  // log when a path is left out.
  return List(APath, AMask, false, "GetFiles");
}

std::vector<std::string> TStandardFileOperations::GetDirectories(const std::string& APath, const std::string& AMask) {
  KOVA_TRACK();
  return List(APath, AMask, true, "GetDirectories");
}

std::string TStandardFileOperations::GetParentDirectory(const std::string& APath) {
  KOVA_TRACK();
  // Expanded first, so that a relative name such as "a" also has a parent.
  const std::string full = ExpandPath(APath);
  std::string parent = FolderPart(full);
  // A drive or file-system root keeps its separator.
  if (parent.empty() && !full.empty() && IsPathDelimiter(full[0])) return std::string(1, PathDelim);
  // "C:\a" leaves "C:", which on Windows means the current folder of that drive, so the separator
  // is put back. A root thus comes out as its own parent, and a loop that climbs folders must stop
  // when the path no longer changes.
  if (parent.size() == 2 && parent[1] == ':') parent += PathDelim;
  return parent;
}

std::string TStandardFileOperations::CombinePath(const std::string& ABase, const std::string& AName) {
  KOVA_TRACK();
  // A base with two leading separators, such as a network share or an extended path, is joined as
  // plain text before the other rules apply. An empty name then leaves a trailing separator, and a
  // rooted name is appended instead of replacing the base.
  if (ABase.size() > 1 && ABase[0] == PathDelim && ABase[1] == PathDelim)
    return ABase.back() == PathDelim ? ABase + AName : ABase + PathDelim + AName;
  // An empty part returns the other one as it is, before the test for invalid characters.
  if (ABase.empty()) return AName;
  if (AName.empty()) return ABase;
  if (HasInvalidPathCharacters(ABase) || HasInvalidPathCharacters(AName))
    throw EArgumentException("Invalid characters in path");
  // A rooted name replaces the base: "data" with "/tmp/x" gives "/tmp/x". Callers that need a
  // result below the base must pass a relative name.
  if (IsRootedPath(AName)) return AName;
  return IsPathDelimiter(ABase.back()) ? ABase + AName : ABase + PathDelim + AName;
}

std::string TStandardFileOperations::GetFileName(const std::string& APath) {
  KOVA_TRACK();
  return APath.substr(NameStart(APath));
}

std::string TStandardFileOperations::GetFileExtension(const std::string& APath) {
  KOVA_TRACK();
  const size_t dot = APath.find_last_of('.');
  // A dot before the last name belongs to a folder: in "v1.2/readme" the dot is at 2 and the name
  // starts at 5, so there is no extension. "a.tar.gz" gives ".gz", and ".profile" is all
  // extension.
  if (dot == std::string::npos || dot < NameStart(APath)) return {};
  return APath.substr(dot);
}

std::string TStandardFileOperations::GetFileNameWithoutExtension(const std::string& APath) {
  KOVA_TRACK();
  const std::string name = GetFileName(APath);
  // The extension is always the tail of the name, so the subtraction cannot go below zero.
  // "a.tar.gz" keeps 8 - 3 = 5 characters, "a.tar"; ".profile" leaves nothing.
  return name.substr(0, name.size() - GetFileExtension(name).size());
}

std::string TStandardFileOperations::ExpandPath(const std::string& APath) {
  KOVA_TRACK();
  return PlatformFiles::FullPath(APath);
}

bool TStandardFileOperations::IsAbsolutePath(const std::string& APath) {
  KOVA_TRACK();
  return IsRootedPath(APath);
}

void TStandardFileOperations::WriteFlushed(const std::string& APath, std::string_view ABytes) {
  KOVA_TRACK();
  // WriteWholeFile passes paths that are already extended, so this step and ReplaceWith do not
  // convert them again.
  PlatformFiles::WriteFileFlushed(APath, ABytes);
}

void TStandardFileOperations::ReplaceWith(const std::string& ASource, const std::string& ATarget) {
  KOVA_TRACK();
  PlatformFiles::ReplaceFile(ASource, ATarget);
}

// The target is never open for writing: it is either the old file or the new
// one, also when the process dies half-way.
void TStandardFileOperations::WriteWholeFile(const std::string& APath, std::string_view ABytes) {
  KOVA_TRACK();
  const std::string target = Extended(APath);
  const std::string folder = FolderPart(target);
  // Raised before anything has been created on the disk.
  if (folder.empty()) throw EInOutError("Invalid argument: '" + APath + "' has no folder");
  // The temporary file is placed in the target's folder, so the folder must exist before the write
  // begins.
  PlatformFiles::CreateDirectories(folder);
  // Both steps go through the virtual methods, so an override in a derived class takes effect
  // here. The lambdas capture by reference and must not be kept beyond this call.
  PlatformFiles::WriteReplacing(
      PlatformFiles::TemporaryPathBeside(target), target,
      [&](const std::string& temporary) { WriteFlushed(temporary, ABytes); },
      [&](const std::string& source, const std::string& replaced) { ReplaceWith(source, replaced); });
}

std::string TStandardFileOperations::ReadWholeFile(const std::string& APath) {
  KOVA_TRACK();
  return PlatformFiles::ReadFile(ExistingEntry(APath));
}

std::string TStandardFileOperations::ExistingEntry(const std::string& APath) {
  KOVA_TRACK();
  std::string path = Extended(APath);
  // A folder passes this check too, since dates and attributes apply to both. An entry that
  // disappears after the check is left to the platform call that follows.
  if (!PlatformFiles::FileExists(path) && !PlatformFiles::DirectoryExists(path)) RaiseNotFound(APath);
  return path;
}

void TStandardFileOperations::ChangeAttribute(const std::string& APath, TFileAttribute AAttribute, bool AValue) {
  KOVA_TRACK();
  // Setting attributes clears those not given, so the present set is read first and only one
  // member of it is changed.
  TFileAttributes attributes = GetPlatformAttributes(APath);
  if (AValue)
    attributes.Include(AAttribute);
  else
    attributes.Exclude(AAttribute);
  SetPlatformAttributes(APath, attributes);
}

std::string TStandardFileOperations::ListedFolder(const std::string& APath, const std::string& AMask) {
  KOVA_TRACK();
  // Callers add a separator and a name to this result, and a separator left at the end would be
  // doubled.
  std::string folder = RemoveTrailingPathDelimiter(Extended(APath));
  if (!PlatformFiles::DirectoryExists(folder))
    throw EDirectoryNotFoundException("Could not find folder '" + APath + "'");
  // Tested after the folder, so a missing folder with an empty mask raises
  // EDirectoryNotFoundException.
  if (AMask.empty()) throw EArgumentException("Invalid argument: the search mask is empty");
  return folder;
}

std::vector<TStampedFile> TStandardFileOperations::GetStampedFiles(const std::string& APath, const std::string& AMask) {
  KOVA_TRACK();
  const std::string folder = ListedFolder(APath, AMask);
  std::vector<TStampedFile> files;
  for (PlatformFiles::TListedFile& listed : PlatformFiles::ListFilesStamped(folder, AMask)) {
    // Built before the name is moved into the result below.
    std::string path = folder + PathDelim + listed.Name;
    if (!IsSafeListedPath(path, APath, "GetStampedFiles")) continue;
    files.push_back({std::move(path), std::move(listed.Name),
                     {listed.Stamp.Size, UtcMillisToLocal(listed.Stamp.LastWriteUtcMillis)}});
  }
  return files;
}

std::vector<std::string> TStandardFileOperations::List(const std::string& APath, const std::string& AMask,
                                                       bool ADirectories, const char* AContext) {
  KOVA_TRACK();
  const std::string folder = ListedFolder(APath, AMask);
  std::vector<std::string> paths;
  for (const std::string& name : PlatformFiles::ListFolder(folder, AMask, ADirectories))
    paths.push_back(folder + PathDelim + name);
  // The test sees the joined path, so a control character in the folder part leaves out all of its
  // entries, not just one name.
  return FilterUnsafePaths(paths, APath, AContext);
}

}  // namespace Kova
