#pragma once
// The file store's shared vocabulary: the eleven path kinds, the interface of
// a path resolver (reference-counted: held by std::shared_ptr), and the file
// attributes, platform-neutral and the platform's full set, the handler of
// text lines and the line log, and the drives a machine has.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Kova.Core.Types.h"
#include "Kova.Platform.Files.h"

namespace Kova {

enum TStoragePathType : uint8_t {
  sptDocuments, sptSupport, sptTemp, sptCache, sptExternal, sptUserData, sptSharedData, sptBackups, sptResources,
  sptAppBundleRoot, sptDeployedAssets
};

// The kind's name as written in code ("sptSupport"); empty for other values.
std::string StoragePathTypeName(TStoragePathType AType);

// Turns a path kind into a folder: an override set for the kind wins over the
// platform's default. Callable from any thread.
class IPathResolver {
public:
  virtual ~IPathResolver() = default;
  virtual std::string ResolvePath(TStoragePathType APathType) = 0;
  virtual void SetOverride(TStoragePathType APathType, const std::string& APath) = 0;
  virtual void ClearOverride(TStoragePathType APathType) = 0;
};

enum TKovaFileAttribute : uint8_t { kfaReadOnly, kfaHidden, kfaSystem, kfaDirectory, kfaArchive };
using TKovaFileAttributes = TSet<TKovaFileAttribute, uint8_t>;
// The platform's full set; its first five members are the neutral ones.
using TFileAttributes = TSet<TFileAttribute, uint32_t>;

// Receives one line of a text file and its number, counted from 1.
using TTextLineHandler = std::function<void(const std::string& ALine, int32_t ALineNumber)>;
// True when a line reads whole, as its writer wrote it.
using TTextLineCheck = std::function<bool(const std::string& ALine)>;

// An append-only journal of text lines. The object behind it belongs to its
// owner in the object tree; the interface does not keep it alive.
// Where an appended line stands: its file, by the segment name that file
// takes when it rotates, and its bytes there, line end included, from Offset.
struct TStorageLineSpot {
  std::string File;
  int64_t Offset = 0;
  int64_t Length = 0;
  bool operator==(const TStorageLineSpot&) const = default;
};

// One line of the log and where it stands (as AppendLine told it).
using TStorageLineVisitor = std::function<void(const std::string& ALine, const TStorageLineSpot& ASpot)>;

// Segments of a line log taken in whole, each by a key that any change of
// its file changes (name, size and time of last write), or, for one still
// plain or not yet read back, by its plain name and size.
using TStorageSegmentKeys = std::set<std::string>;

class IStorageLineLog {
public:
  // Where the line went.
  virtual TStorageLineSpot AppendLine(const std::string& ALine) = 0;
  // Every stored line in order, numbered from 1.
  virtual void ProcessLines(const TTextLineHandler& AHandler, int32_t ABufferSize) = 0;
  // Visits every non-blank line of every file the caller has not taken in,
  // with its spot as AppendLine gave it: the segments in the order they were
  // made, then the current file, each whole and in order. A segment whose
  // key ATakenIn holds is not read, unless the spot is in it; one not taken
  // in before that cannot be read counts as taken in. An empty ASpot.File
  // is no spot. With a spot: false, and ATakenIn as given, when no whole line stands
  // there (a power cut took it, or the log is not the one the spot was taken
  // in), a hole (a power cut kept a file's size but not all its data) or a
  // line that fails AWhole (run into another or cut short) stands before it
  // in its file, or a segment ATakenIn names is gone: all found before any
  // visit. Also false, after the lines before it were visited, when one taken
  // in before cannot be read or one made before the spot's holds such a
  // hole or line: the caller then discards what it did with them. Otherwise
  // ATakenIn becomes the keys of every segment now taken in: those skipped
  // and those read whole. In a segment before the spot's, AWhole checks each
  // line just before its visit: the visit may take what the check read of it.
  virtual bool ProcessLinesFrom(const TStorageLineSpot& ASpot, const TStorageLineVisitor& AVisit,
                                TStorageSegmentKeys& ATakenIn, const TTextLineCheck& AWhole = {}) = 0;
  // The line at ASpot without its line end; empty when no whole line stands
  // there. Reads only the file the spot names.
  virtual std::string LineAt(const TStorageLineSpot& ASpot) = 0;
  // Adds to AReadable the keys of the segments the log has made and read
  // back whole since the last call, each in place of its plain key, and the
  // plain keys of those made and not yet read back; false when there are none.
  virtual bool TakeReadableSegments(TStorageSegmentKeys& AReadable) = 0;

protected:
  ~IStorageLineLog() = default;
};

// The kind of a drive, as the system reports it.
enum TDriveType : uint8_t { dtFixed, dtRemovable, dtNetwork, dtCDROM, dtRAM, dtUnknown };

// One drive of the machine. Sizes are 0 when the system does not tell.
struct TDiskItem {
  // The root: letter, colon and backslash (natively the mount point).
  std::string Path;
  std::string DisplayName;
  // The volume's label, or a name made from a share's network path.
  std::string VolumeLabel;
  TDriveType DriveType = dtUnknown;
  int64_t TotalSpace = 0;
  // Free for the calling user.
  int64_t FreeSpace = 0;
  bool IsReady = false;
  // It holds the system's own folder.
  bool IsSystemDisk = false;
};

}  // namespace Kova
