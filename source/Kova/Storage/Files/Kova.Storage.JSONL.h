#pragma once
// TStorageJSONLRotatingLineLog: an append-only journal of text lines in one
// folder. A line is appended before its record is stored elsewhere, and a
// failed append raises, naming the file, so that nothing is stored without
// its line; lines are not forced to the disk, so whoever stores the records
// brings the log level after a power cut.
// New lines go to the current file (UTF-8, each ended by CR LF); once it holds
// MaxLines lines, the next append first moves it aside as a segment named
// "<new v7 id>.<device id>.<base name><extension>" and syncs the folder, so
// that the move is on the disk before the new current file; the log's worker
// thread gzips the segment into the same name plus ".gz" and deletes the
// plain one.
// ProcessLines replays the non-blank lines of every segment (any device's) in
// name order, then of the current file.
// - Every append opens, writes and closes the current file: a line is the
//   system's when AppendLine returns and outlives a crash of the process. It
//   is not forced to the disk: a power cut may take the last lines. A failed
//   append (rotation, open or write) raises EFileStreamError naming the
//   current file, with the system's text. A last line left without its CR LF
//   (a crash or a write that failed halfway) is ended before the next line.
// - The worker sweeps the folder when the log is settled and after every
//   rotation: it removes the temporary files of .gz writes that a kill cut
//   short, gzips every plain segment (one a kill or a failed compression
//   left), and deletes a plain segment whose bytes all stand at the start of
//   its .gz (a kill before the delete; a power cut may leave it short, empty
//   or with holes: NUL bytes where the disk lost what was written). It
//   touches only names of the segments' own form. A .gz is written
//   through a temporary file, so it is whole or absent; one that cannot be
//   read is logged once with its name and never deleted.
// - Settling the log (when it is created, unless held) deletes a current
//   file whose bytes all stand at the start of the newest .gz segment: a
//   power cut undid the move of a rotation whose .gz reached the disk. No
//   line then stands twice, once settled. Only as many bytes of the segment
//   as the current file holds are decompressed.
// - Creating the log lists the folder once. That listing serves the check
//   above, the worker's first sweep and the first replay, unless a rotation
//   or a worker of the process changed a segment meanwhile; the first replay
//   takes the bytes that check read rather than reading the segment again.
//   Every later replay lists the folder anew.
// - The current file's segment name is chosen ahead, when the log is made
//   and at each rotation; AppendLine tells where the line went
//   (TStorageLineSpot: that name and the line's bytes in the current file).
//   ProcessLinesFrom visits each line with that spot: every segment the
//   caller has not taken in, by the time in its id, then the current file,
//   whole; a segment is named by its plain name, the current file by the
//   name chosen ahead for it. A segment whose key (name, size, time of last
//   write) the caller holds is not read, as a segment never changes once
//   written, except the spot's own; the worker reads back each segment it
//   writes and hands out its key (TakeReadableSegments). A rotation hands out
//   the moved segment's plain name and size until then, and a replay gives
//   back a plain segment's name and size as its key: one taken in so that
//   now holds fewer bytes, plain or gzipped, lost lines to a cut, and fails
//   a replay from a spot as a gone one does; a replay that holds gives back the keys
//   of every segment skipped or read, one that fails the caller's as they
//   were. A spot is looked for in the segment of its name, or with none in
//   the current file; the replay fails, visiting nothing, when no whole line
//   stands there, when a hole (a NUL byte) or a line that fails the caller's
//   check stands before it in that file, or when a segment a key names is
//   gone (removed, a folder in its place, or a move a power cut lost): the
//   lines written there are lost, and only the names of the segments listed
//   anyway are checked. A segment made before the spot's that holds such a
//   hole or line fails it when its turn comes, after the lines before it were
//   visited: the caller then discards what it did with them, as when a .gz
//   segment it took in before cannot be read. Another that cannot be read
//   is logged once, skipped and given back by its key: a start after it need
//   not try it again. Without a spot nothing is checked. It streams: it holds the spot's file and one
//   other at a time.
//   A spot is taken as read from elsewhere: its name must be of the
//   segments' form and its bytes within the file, or it names no line. When
//   no file bears its name, it is not this log's current file and that holds
//   no whole line there, another log's rotation may have moved it: the two
//   segments last written are looked at too.
//   A spot made stale by another log's appends or rotations over the same
//   file may miss or find another line: the caller checks that the line is
//   its own.
// - A segment that cannot be compressed stays in place uncompressed; its lines
//   are still replayed. A plain segment whose .gz exists is not replayed.
// - The journal is named, and names itself in every .gz it writes, as
//   TStorageJSONLJournal says: a .gz that names another journal (a segment
//   copied in from another folder) is logged once with its name and never
//   replayed; LineAt finds no line in it, and a replay from a spot passes it
//   for good, giving back its key as read. The id file is made with the first
//   rotation, so that a log that only reads changes no file.
// - Freeing the log stops its worker: the segment in hand is finished, the
//   others stay plain until the next start's sweep.
// - The file handed to Create stays with its caller and keeps its path; the
//   log works on objects of its own that share its file operations.
// The caller serialises creation, appends and replays. A lock of the process
// keeps replays and the workers' segment changes apart, also those of two
// logs over one folder; a replay's handler and check must not wait for a worker.
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Kova.Core.KovaObject.h"
#include "Kova.Core.Threading.h"
#include "Kova.Storage.Core.h"
#include "Kova.Storage.Types.h"

namespace Kova {

class TKovaFile;
class TKovaFolder;

class TStorageJSONLRotatingLineLog : public TKovaObject, public IStorageLineLog {
public:
  // Fails an assertion for a nil file, a device id that is not 22 characters
  // or AMaxLines below 1. Counts the lines already in the current file and,
  // unless AHeld, settles the folder (Settle).
  TStorageJSONLRotatingLineLog(TKovaObject* AOwner, TKovaFile* AFile, const std::string& ADeviceId, int32_t AMaxLines,
                               bool AHeld = false);
  // Once only: drops a current file that stands in the newest .gz (see
  // above) and starts the worker on its first sweep. A log made AHeld
  // changes no file of the folder until then: its owner can read it and
  // still give up leaving every file as it was. The first append settles it.
  void Settle();

  TStorageLineSpot AppendLine(const std::string& ALine) override;
  void ProcessLines(const TTextLineHandler& AHandler, int32_t ABufferSize) override;
  bool ProcessLinesFrom(const TStorageLineSpot& ASpot, const TStorageLineVisitor& AVisit,
                        TStorageSegmentKeys& ATakenIn, const TTextLineCheck& AWhole = {}) override;
  std::string LineAt(const TStorageLineSpot& ASpot) override;
  bool TakeReadableSegments(TStorageSegmentKeys& AReadable) override;

  int32_t LineCount() const { return FLineCount; }
  // Waits until the worker has swept after the last rotation; false when the
  // time-out passed first. For callers that must see the folder settled.
  bool WaitForWorker(uint32_t ATimeoutMs);

protected:
  ~TStorageJSONLRotatingLineLog() override;
  // Stops the worker before the objects it works beside go.
  void BeforeDestruction() override;

private:
  class TWorker;

  // Deletes a current file whose bytes all stand at the start of the newest
  // .gz segment of the start's listing; under the process's segment lock.
  void DropCurrentFileInSegment();
  void LoadExistingState();
  // The plain segment name; compression appends ".gz" to it.
  std::string BuildSegmentName();
  void RotateIfNeeded();
  // On the worker: settles every plain segment until the sweep is done or the
  // worker is told to end.
  void Sweep(const TCoreThread& AWorker);
  // Gzips the plain segment at APath, or deletes it when its .gz holds the
  // same lines; under the process's segment lock.
  void SettleSegment(const std::string& APath);
  // Names the journal when no id file names it: by the id its segments name
  // most often (the id file was lost), else a new one; under the process's
  // segment lock.
  void NameJournal();
  // Whether the .gz segment AName was found to be another journal's.
  bool IsOtherJournals(const std::string& AName);
  // A segment name of the log's own form: "<id>.<id>.<base><ext>", plain.
  bool IsPlainSegmentName(const std::string& AName) const;
  // The bytes of a .gz segment; empty, and the name logged once, when they
  // cannot be read or are another journal's.
  TBytes ReadCompressed(const std::string& AName, const TBytes& APacked);
  // The folder's files whose names hold "<base><ext>", each with its size
  // and time as listed: a known segment's key costs no look of its own.
  std::vector<TStampedFile> ListFolder();
  // The segments to replay, of the listing made with the log the first
  // time while no segment changed since, else of a new one.
  std::vector<TStampedFile> SegmentFiles();
  // The segments of AFiles: every "*.<base><ext>.gz" and every
  // "*.<base><ext>" without its .gz.
  std::vector<TStampedFile> SegmentsIn(std::vector<TStampedFile> AFiles);
  // SegmentFiles in the order ACompare gives their names (a full replay's by
  // text, a replay from a spot's by the time in the ids); under the
  // process's segment lock.
  std::vector<TStampedFile> SortedSegments(int (*ACompare)(std::string_view, std::string_view));
  // Where a spot's line stands when no file bears the spot's name and the
  // current file holds no whole line there: in the one of the two segments
  // last written that does (another log's rotation moved the current file
  // under a name of its own), its bytes then in ABytes; else ASegments' end.
  std::vector<TStampedFile>::const_iterator MovedSpotSegment(const std::vector<TStampedFile>& ASegments,
                                                             const TStorageLineSpot& ASpot, TBytes& ABytes);
  // The bytes of the plain file APath around ASpot's line: the line and the
  // byte before it; AAt: the line's spot within them.
  TBytes AroundTheLine(const std::string& APath, const TStorageLineSpot& ASpot, TStorageLineSpot& AAt);
  // A segment file's name, size and time of last write, in one text, into
  // AKey: a replay over thousands of known segments reuses one.
  void SegmentKey(const TStampedFile& ASegment, std::string& AKey);
  // A segment's bytes, decompressed for a .gz (none when it cannot be read).
  TBytes SegmentBytes(const TStampedFile& ASegment);
  // The bytes of the file ASpot names: the segment of ASegments by that
  // name, or the current file (none when it is missing) when ASpot is at
  // ASegments' end.
  TBytes FileBytes(const std::vector<TStampedFile>& ASegments, std::vector<TStampedFile>::const_iterator ASpot);
  // The bytes that end a last line left open in the current file: CR LF, LF
  // after a lone CR, or nothing.
  std::string MissingLineEnd();

  std::string FBasePath;
  std::string FBaseName;
  std::string FExtension;
  std::string FDeviceId;
  std::string FFolderPath;
  // The id file, and the journal's id: empty while the file names none;
  // under the segment lock once the worker runs.
  std::string FJournalPath;
  std::string FJournalId;
  // Stateless: the worker calls them too.
  std::shared_ptr<IFileOperations> FFileOps;
  int32_t FMaxLines;
  int32_t FLineCount = 0;
  // The plain segment name the current file takes at its next rotation.
  std::string FNextSegment;
  TKovaFile* FCurrentFile = nullptr;
  TKovaFolder* FFolder = nullptr;
  // The folder listed when the log was made, until its first replay, and the
  // count of the process's segment changes then; under the segment lock.
  std::optional<std::vector<TStampedFile>> FStartListing;
  uint64_t FListingChanges = 0;
  // The segment the start's check read, with its bytes, until a replay
  // reads it or lists anew.
  std::string FCheckedSegment;
  TBytes FCheckedBytes;
  // The plain segments of the start's listing, for the worker's first sweep
  // unless a segment changed since; set before the worker starts.
  std::optional<std::vector<std::string>> FFirstSweep;
  // Settle has run.
  bool FSettled = false;
  // False until an append has found the current file's end intact, and again
  // after a write failed halfway.
  bool FLineEndChecked = false;
  // Names of the .gz segments already logged as unreadable; the worker and
  // replays both add to it.
  std::mutex FReportedLock;
  std::set<std::string> FReported;
  // Names of the .gz segments found to be another journal's; under FReportedLock.
  std::set<std::string> FOtherJournals;
  // Keys of the segments the worker made and read back whole, until taken.
  std::mutex FMadeLock;
  TStorageSegmentKeys FMade;
  // Last, so that a constructor that raises stops it first.
  TOwnedPtr<TWorker> FWorker;
};

class TStorageJSONL {
public:
  TStorageJSONL() = delete;
  // The log belongs to AOwner.
  static IStorageLineLog* CreateRotatingLineLog(TKovaObject* AOwner, TKovaFile* AFile, const std::string& ADeviceId,
                                                int32_t AMaxLines);
  // The name of a .gz segment that ABefore holds by its key and AAfter by a
  // key of another size: a segment never changes once written, so lines of
  // it may be gone. A copy of the folder gives every file a new time, not a
  // new size. Empty when there is none.
  static std::string ResizedSegment(const TStorageSegmentKeys& ABefore, const TStorageSegmentKeys& AAfter);
};

}  // namespace Kova
