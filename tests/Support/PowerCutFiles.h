#pragma once
// TPowerCutFiles: a file layer for the engine that plays a power cut. It is
// the process's default layer (registered before any connection opens), so
// the write-ahead-log layer and the checkpoint thread sit on top of it. For
// files under the folder it watches it remembers, for every write and
// truncation not yet followed by a sync of that file, the bytes and size it
// replaced. Cut() (or the first write beyond a count given to Watch) then
// drops every later write, sync and delete (the machine is off), and
// Restore() puts back what the unsynced changes replaced, all of
// them or all but the first AKept, newest first: the disk as a cut would have
// left it. RestoreScattered() plays a file system that writes pages in any
// order and keeps a file's size but not its data: each page an unsynced
// change touched reaches the disk or not. LoseWrite() plays one that lost
// one write of a file and shows what its blocks held before. LoseRename()
// plays one that loses a rename but keeps a create after it. Outside a watched folder, and
// before Watch, it only passes calls on.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Kova::Testing {

class TPowerCutFiles {
public:
  TPowerCutFiles() = delete;

  // Makes the layer the default one; idempotent.
  static void Install();
  // Starts remembering unsynced changes of files under AFolder, forgetting
  // earlier ones; the power goes off by itself at the first write or
  // truncation there beyond ACutAfterWrites.
  static void Watch(const std::string& AFolder, size_t ACutAfterWrites = SIZE_MAX);
  // The files under the watched folder opened since Watch.
  static size_t Opened();
  // The writes and truncations of watched files since Watch.
  static size_t Writes();
  // The syncs of watched files that reached the disk since Watch.
  static size_t Syncs();
  // The power goes off by itself at the first write or truncation beyond
  // AMore more.
  static void CutAfter(size_t AMore);
  // The unsynced changes remembered so far.
  static size_t Pending();
  // From now on writes, syncs, truncations and deletes do nothing and report success.
  static void Cut();
  static bool IsCut();
  // Undoes the unsynced changes after the first AKept (of Pending()), then
  // passes calls on again and stops watching.
  static void Restore(size_t AKept = 0);
  // Each page (4096 bytes) the unsynced changes touched keeps what they wrote
  // or, at random from ASeed, holds what it held before them, zeros past the
  // file's old end; every file keeps the size they left. Then passes calls on
  // again and stops watching.
  static void RestoreScattered(uint32_t ASeed);
  // The same for a file written without the engine and never synced: each
  // page of APath from AFrom on keeps its bytes or reads as zeros.
  static void ScatterUnsynced(const std::string& APath, int64_t AFrom, uint32_t ASeed);
  // A disk that kept the size of a file written without the engine and
  // never synced but lost the bytes [AFrom, ATo) of APath: they read as what
  // its blocks held before, AHeld over and over (zeros, or the bytes of a
  // file deleted earlier), so that the lines around them run into them.
  static void LoseWrite(const std::string& APath, int64_t AFrom, int64_t ATo, const std::string& AHeld);
  // A disk that writes a folder's entries back in any order keeps a later
  // create there but loses a rename no sync of the folder followed: ATarget,
  // the rename's new name, is gone with what was made from it under names
  // that start with it. A create at the rename's old name stays.
  static void LoseRename(const std::string& ATarget);
};

}  // namespace Kova::Testing
