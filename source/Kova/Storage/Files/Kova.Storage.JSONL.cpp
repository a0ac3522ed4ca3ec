#include "Kova.Storage.JSONL.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <map>
#include <utility>

#include "Kova.Core.UUIDv7.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Net.Compression.h"
#include "Kova.Platform.Assert.h"
#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Files.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Storage.Core.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.Helpers.h"
#include "Kova.Storage.JSONL.Journal.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

const std::string kLineEnd = "\r\n";

bool EndsWithText(std::string_view AText, std::string_view AEnd) {
  return AText.size() >= AEnd.size() && SameText(AText.substr(AText.size() - AEnd.size()), AEnd);
}

// A NUL byte stands in no line: it is a hole, where a file system that kept
// a file's size after a power cut lost the data written there.
bool HoldsHole(std::string_view AText) {
  return AText.find('\0') != std::string_view::npos;
}

// Every byte of APlain is AWhole's at its place, or a hole: APlain is (a
// start of) AWhole as a power cut may leave it, short or with holes.
bool StandsInWithHoles(const TBytes& APlain, const TBytes& AWhole) {
  if (APlain.size() > AWhole.size()) return false;
  for (size_t i = 0; i < APlain.size(); ++i)
    if (APlain[i] != 0 && APlain[i] != AWhole[i]) return false;
  return true;
}

// A segment's name without the ".gz" its compression adds.
std::string_view PlainNameOf(std::string_view AName) {
  return EndsWithText(AName, ".gz") ? AName.substr(0, AName.size() - 3) : AName;
}
std::string PlainName(const std::string& AName) { return std::string(PlainNameOf(AName)); }

// AText holds one whole line, CR LF ended, at ASpot.
bool WholeLineAt(std::string_view AText, const TStorageLineSpot& ASpot) {
  // A spot read from elsewhere may hold any numbers: no sum that could overflow.
  const auto size = static_cast<int64_t>(AText.size());
  if (ASpot.Offset < 0 || ASpot.Length < 2 || ASpot.Offset > size || ASpot.Length > size - ASpot.Offset) return false;
  if (ASpot.Offset > 0 && AText[ASpot.Offset - 1] != '\n') return false;
  const std::string_view line = AText.substr(ASpot.Offset, ASpot.Length);
  return line.find('\n') == line.size() - 1 && line[line.size() - 2] == '\r';
}

// The segment of ASegments that ASpot names, or their end: the current file.
std::vector<TStampedFile>::const_iterator SpotSegment(const std::vector<TStampedFile>& ASegments,
                                                      const TStorageLineSpot& ASpot) {
  return std::find_if(ASegments.begin(), ASegments.end(),
                      [&](const TStampedFile& ASegment) { return SameText(PlainNameOf(ASegment.Name), ASpot.File); });
}

// A key of AKeys names a segment that ASegments lack.
bool NamesMissingSegment(const TStorageSegmentKeys& AKeys,
                         const std::vector<TStampedFile>& ASegments) {
  // Names stand as the listing gave them, so one sorted look finds each;
  // only a name not found so is looked for again ignoring case.
  std::vector<std::string_view> present;
  present.reserve(ASegments.size());
  for (const TStampedFile& segment : ASegments) present.push_back(PlainNameOf(segment.Name));
  std::sort(present.begin(), present.end());
  return std::any_of(AKeys.begin(), AKeys.end(), [&](const std::string& AKey) {
    const std::string_view name = PlainNameOf(std::string_view(AKey).substr(0, AKey.find('|')));
    return !std::binary_search(present.begin(), present.end(), name) &&
           std::none_of(present.begin(), present.end(), [&](std::string_view AName) { return SameText(AName, name); });
  });
}

// AKeys hold a key of the segment named AName, whatever its size and time:
// the caller took it in before.
bool HoldsKeyOf(const TStorageSegmentKeys& AKeys, const std::string& AName) {
  return std::any_of(AKeys.begin(), AKeys.end(), [&](const std::string& AKey) {
    return SameText(PlainName(AKey.substr(0, AKey.find('|'))), PlainName(AName));
  });
}

// A plain segment's key: its name and size. Its lines only grow until it is
// gzipped, so a smaller size later means lines a cut took.
std::string PlainKey(const std::string& AName, int64_t ASize) { return AName + "|" + std::to_string(ASize); }

// AKey is a key of the plain segment named APlain: its name alone (as keys
// were once given) or its name and size.
bool IsPlainKeyOf(const std::string& AKey, const std::string& APlain) {
  return SameText(AKey.substr(0, AKey.find('|')), APlain);
}

// The size AKeys give the plain segment of AName (plain or .gz) when they
// took it in by its plain key; -1 when they did not. One look in the sorted
// keys: a start over many new segments asks it for each.
int64_t PlainSizeTakenIn(const TStorageSegmentKeys& AKeys, const std::string& AName) {
  const std::string head = PlainName(AName) + "|";
  const auto key = AKeys.lower_bound(head);
  if (key == AKeys.end() || !key->starts_with(head)) return -1;
  const char* end = key->data() + key->size();
  int64_t size = -1;
  const auto read = std::from_chars(key->data() + head.size(), end, size);
  return read.ec == std::errc() && read.ptr == end ? size : -1;
}

// A file's bytes as text, without a copy.
std::string_view TextOf(const TBytes& ABytes) {
  return {reinterpret_cast<const char*>(ABytes.data()), ABytes.size()};
}

// Calls AOnLine(line, offset, length) for each line of AText: the line
// without its end (CR LF, or a lone LF; the last line runs to the text's
// end) and where its bytes stand in AText, end included. Stops at its first
// false, and gives that.
template <class TOnLine>
bool EachLine(std::string_view AText, TOnLine&& AOnLine) {
  for (size_t start = 0; start < AText.size();) {
    const size_t lf = AText.find('\n', start);
    const size_t end = lf == std::string_view::npos ? AText.size() : lf;
    const bool crlf = lf != std::string_view::npos && end > start && AText[end - 1] == '\r';
    const size_t next = lf == std::string_view::npos ? AText.size() : lf + 1;
    if (!AOnLine(AText.substr(start, end - start - (crlf ? 1 : 0)), start, next - start)) return false;
    start = next;
  }
  return true;
}

// Visits each line of AText that is not blank, as it stands in the file
// named AFile (none without AVisit). AChecked: false at a hole, and each line
// checked by AWhole just before its visit, so that a caller may take what its
// check read of the line; false at the first that fails, after those before it.
bool VisitLines(std::string_view AText, const std::string& AFile, const TStorageLineVisitor& AVisit,
                bool AChecked = false, const TTextLineCheck& AWhole = {}) {
  if (AChecked && HoldsHole(AText)) return false;
  std::string line;
  TStorageLineSpot spot{AFile, 0, 0};
  return EachLine(AText, [&](std::string_view ALine, size_t AOffset, size_t ALength) {
    if (Trim(ALine).empty()) return true;
    line.assign(ALine);
    if (AChecked && AWhole && !AWhole(line)) return false;
    if (!AVisit) return true;
    spot.Offset = static_cast<int64_t>(AOffset);
    spot.Length = static_cast<int64_t>(ALength);
    AVisit(line, spot);
    return true;
  });
}

// AText holds no hole, and every line of it that is not blank passes AWhole
// (when given): no line of it was lost. Checked as a replay checks, visiting none.
bool LinesStandWhole(std::string_view AText, const TTextLineCheck& AWhole) {
  return AWhole ? VisitLines(AText, {}, {}, true, AWhole) : !HoldsHole(AText);
}

// Held while a worker changes a segment from plain to .gz and while a log
// replays, so that a replay never lists a segment that then changes under it.
// One for the process: two logs may share a folder.
std::mutex& SegmentLock() {
  static std::mutex lock;
  return lock;
}

// Counts the segment changes of the process (rotations' moves, workers' .gz
// writes and deletes): a listing taken before a change may be stale.
std::atomic<uint64_t>& SegmentChanges() {
  static std::atomic<uint64_t> changes{0};
  return changes;
}

}  // namespace

// Sweeps whenever asked, one sweep after another; asks that come during a
// sweep make one more. Freeing it lets the sweep in hand see Terminated.
class TStorageJSONLRotatingLineLog::TWorker : public TCoreThread {
public:
  using TSweepProc = std::function<void(const TCoreThread& AWorker)>;

  explicit TWorker(TSweepProc ASweep) : TCoreThread(false, false), FSweep(std::move(ASweep)) {
    KOVA_TRACK();
  }

  void RequestSweep() {
    KOVA_TRACK();
    std::lock_guard<std::mutex> lock(FLock);
    FRequested = true;
    FChanged.notify_all();
  }

  bool WaitUntilIdle(uint32_t ATimeoutMs) {
    KOVA_TRACK();
    std::unique_lock<std::mutex> lock(FLock);
    return FChanged.wait_for(lock, std::chrono::milliseconds(ATimeoutMs),
                             [this] { return !FRequested && !FSweeping; });
  }

  // Notified under the lock, so that a worker about to wait cannot miss it.
  void RequestTermination() override {
    KOVA_TRACK();
    TCoreThread::RequestTermination();
    std::lock_guard<std::mutex> lock(FLock);
    FChanged.notify_all();
  }

protected:
  void DoExecute() override {
    KOVA_TRACK();
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(FLock);
        FSweeping = false;
        FChanged.notify_all();
        FChanged.wait(lock, [this] { return FRequested || Terminated(); });
        if (Terminated()) return;
        FRequested = false;
        FSweeping = true;
      }
      try {
        FSweep(*this);
      } catch (const std::exception& E) {
        // The next rotation sweeps again.
        DevLogger->LogException("TStorageJSONLRotatingLineLog: sweep failed", &E, LogFileStore);
      }
    }
  }

private:
  const TSweepProc FSweep;
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FRequested = false;
  bool FSweeping = false;
};

TStorageJSONLRotatingLineLog::TStorageJSONLRotatingLineLog(TKovaObject* AOwner, TKovaFile* AFile,
                                                           const std::string& ADeviceId, int32_t AMaxLines,
                                                           bool AHeld)
    : TKovaObject(AOwner), FMaxLines(AMaxLines) {
  KOVA_TRACK();
  KOVA_ASSERT(AFile, "TStorageJSONLRotatingLineLog.Create: AFile cannot be nil");
  KOVA_ASSERT(!ADeviceId.empty(), "TStorageJSONLRotatingLineLog.Create: ADeviceId cannot be empty");
  KOVA_ASSERT(ADeviceId.size() == 22, "TStorageJSONLRotatingLineLog.Create: ADeviceId must be 22 chars");
  KOVA_ASSERT(AMaxLines >= 1, "TStorageJSONLRotatingLineLog.Create: AMaxLines must be > 0");
  const std::shared_ptr<IFileOperations>& ops = AFile->FileOps();
  FBasePath = AFile->GetPath();
  FBaseName = ops->GetFileNameWithoutExtension(FBasePath);
  FExtension = ops->GetFileExtension(FBasePath);
  if (FExtension.empty()) FExtension = ".jsonl";
  FDeviceId = ADeviceId;
  FFolderPath = ops->GetParentDirectory(FBasePath);
  FFileOps = ops;
  FJournalPath = FBasePath + ".id";
  if (ops->FileExists(FJournalPath)) {
    const TBytes named = ops->ReadBinaryFile(FJournalPath);
    const std::string text(named.begin(), named.end());
    const std::string id(Trim(text));
    if (IsCompactId(id)) FJournalId = id;
  }
  // Objects of the log's own, so that the caller's file may go first.
  FCurrentFile = New<TKovaFile>(this, AFile->FileSystem(), FBasePath, ops);
  FFolder = New<TKovaFolder>(this, AFile->FileSystem(), FFolderPath, ops);
  {
    // One listing serves the start: the check below, the first sweep and the first replay.
    const std::lock_guard<std::mutex> lock(SegmentLock());
    FListingChanges = SegmentChanges();
    FStartListing = ListFolder();
  }
  FNextSegment = BuildSegmentName();
  FWorker.reset(New<TWorker>([this](const TCoreThread& AWorker) { Sweep(AWorker); }));
  if (AHeld)
    LoadExistingState();
  else
    Settle();
}

void TStorageJSONLRotatingLineLog::Settle() {
  KOVA_TRACK();
  if (FSettled) return;
  FSettled = true;
  {
    const std::lock_guard<std::mutex> lock(SegmentLock());
    // A replay while the folder was held took the start's listing.
    if (!FStartListing) {
      FListingChanges = SegmentChanges();
      FStartListing = ListFolder();
    }
    DropCurrentFileInSegment();
    std::vector<std::string> plain;
    for (const TStampedFile& file : *FStartListing)
      if (IsPlainSegmentName(file.Name)) plain.push_back(file.Path);
    FFirstSweep = std::move(plain);
  }
  LoadExistingState();
  // The first sweep finishes what a kill left of the last run's rotations.
  FWorker->RequestSweep();
}

TStorageJSONLRotatingLineLog::~TStorageJSONLRotatingLineLog() = default;

void TStorageJSONLRotatingLineLog::BeforeDestruction() {
  KOVA_TRACK();
  FWorker.reset();
  TKovaObject::BeforeDestruction();
}

bool TStorageJSONLRotatingLineLog::WaitForWorker(uint32_t ATimeoutMs) {
  KOVA_TRACK();
  return FWorker->WaitUntilIdle(ATimeoutMs);
}

// A file that ends in CR LF counts its empty last element too, so a restart
// on a full file rotates one line early; the journal has always counted so.
void TStorageJSONLRotatingLineLog::LoadExistingState() {
  KOVA_TRACK();
  FLineCount = 0;
  if (!FCurrentFile || !FCurrentFile->Exists()) return;
  // Counted in the bytes as the file's text splits on CR LF, without
  // splitting it: a byte-order mark is no text.
  const TBytes bytes = FCurrentFile->ReadBytes();
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (text.empty()) return;
  FLineCount = 1;
  for (size_t end = text.find(kLineEnd); end != std::string_view::npos; end = text.find(kLineEnd, end + 2))
    ++FLineCount;
}

// A power cut can undo a rotation's move while keeping the .gz made from the
// moved file: the current file then holds (a start of) the newest segment's
// lines, which would stand twice.
void TStorageJSONLRotatingLineLog::DropCurrentFileInSegment() {
  KOVA_TRACK();
  if (!FCurrentFile->Exists()) return;
  const TBytes current = FCurrentFile->ReadBytes();
  if (current.empty()) return;
  std::vector<TStampedFile> segments = SegmentsIn(*FStartListing);
  std::erase_if(segments, [](const TStampedFile& ASegment) { return !EndsWithText(ASegment.Name, ".gz"); });
  const auto newest = std::max_element(segments.begin(), segments.end(), [](const auto& a, const auto& b) {
    return CompareText(a.Name, b.Name) < 0;
  });
  if (newest == segments.end()) return;
  // Only as much of the segment as the current file holds is decompressed;
  // on a match the whole is read too: a segment that cannot be read keeps it.
  // Its bytes are kept for the first replay, which then need not read it.
  FCheckedSegment = newest->Path;
  FCheckedBytes = FFileOps->ReadBinaryFile(newest->Path);
  const TBytes& packed = FCheckedBytes;
  if (TCompressionUtils::DecompressedStartsWith(packed, current, caGZip) &&
      !ReadCompressed(newest->Name, packed).empty())
    FCurrentFile->Delete();
}

std::string TStorageJSONLRotatingLineLog::BuildSegmentName() {
  KOVA_TRACK();
  return Format("%s.%s.%s%s", NewCompactUuidv7(), FDeviceId, FBaseName, FExtension);
}

void TStorageJSONLRotatingLineLog::RotateIfNeeded() {
  KOVA_TRACK();
  if (FLineCount < FMaxLines) return;
  if (FJournalId.empty()) NameJournal();
  // A failed move changes nothing, so the next append tries again. The moved
  // segment holds every line, compressed or not: the compression waits for
  // the worker, and its failure costs no line.
  const int64_t size = FFileOps->GetFileSize(FBasePath);
  FFileOps->MoveFile(FBasePath, FFileOps->CombinePath(FFolderPath, FNextSegment));
  // A disk that writes in any order could keep the new file the next line
  // makes and lose the move, and the moved lines with it.
  FFileOps->SyncFolder(FFolderPath);
  ++SegmentChanges();
  {
    // Handed out by name and size until its .gz is read back: a start that
    // then misses it, or finds fewer lines in it, knows that lines are gone.
    const std::lock_guard<std::mutex> made(FMadeLock);
    FMade.insert(PlainKey(FNextSegment, size));
  }
  FNextSegment = BuildSegmentName();
  FLineCount = 0;
  FLineEndChecked = true;  // the next append creates the file
  FWorker->RequestSweep();
}

void TStorageJSONLRotatingLineLog::NameJournal() {
  KOVA_TRACK();
  const std::lock_guard<std::mutex> lock(SegmentLock());
  std::map<std::string, int32_t> named;
  if (FFileOps->DirectoryExists(FFolderPath))
    for (const std::string& path : FFileOps->GetFiles(FFolderPath, "*." + FBaseName + FExtension + ".gz"))
      if (std::string id = TStorageJSONLJournal::NameOf(FFileOps->ReadBinaryFile(path)); !id.empty()) ++named[id];
  const auto most = std::max_element(named.begin(), named.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  const std::string id = most == named.end() ? NewCompactUuidv7() : most->first;
  // Whole or absent, as a .gz is.
  FFileOps->WriteBinaryFile(FJournalPath, TBytes(id.begin(), id.end()));
  FJournalId = id;
}

bool TStorageJSONLRotatingLineLog::IsOtherJournals(const std::string& AName) {
  KOVA_TRACK();
  const std::lock_guard<std::mutex> lock(FReportedLock);
  return FOtherJournals.contains(LowerCase(AName));
}

void TStorageJSONLRotatingLineLog::Sweep(const TCoreThread& AWorker) {
  KOVA_TRACK();
  // The first sweep takes the start's listing unless a rotation came first.
  std::optional<std::vector<std::string>> paths = std::exchange(FFirstSweep, std::nullopt);
  if (!paths || FListingChanges != SegmentChanges()) {
    if (!FFileOps->DirectoryExists(FFolderPath)) return;
    paths = FFileOps->GetFiles(FFolderPath, "*." + FBaseName + FExtension);
  }
  for (const std::string& path : *paths) {
    if (AWorker.Terminated()) return;
    if (!IsPlainSegmentName(FFileOps->GetFileName(path))) continue;
    try {
      SettleSegment(path);
    } catch (const Exception&) {
      // Stays plain and is still replayed; the next sweep tries again.
    }
  }
}

// A kill can stop a rotation after the move (a plain segment), while writing
// the .gz (a temporary file beside it too) or before the plain one is deleted
// (both, with the same lines).
void TStorageJSONLRotatingLineLog::SettleSegment(const std::string& APath) {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(SegmentLock());
  // Another log's worker may have been first.
  if (!FFileOps->FileExists(APath)) return;
  ++SegmentChanges();
  const std::string packedPath = APath + ".gz";
  TStorageHelpers::RemoveWriteLeftovers(*FFileOps, packedPath);
  const TBytes bytes = FFileOps->ReadBinaryFile(APath);
  if (FFileOps->FileExists(packedPath)) {
    // A power cut may leave the twin short, empty or with holes. One with a
    // line the .gz lacks, or beside a .gz that cannot be read, stays.
    if (StandsInWithHoles(bytes, ReadCompressed(FFileOps->GetFileName(packedPath), FFileOps->ReadBinaryFile(packedPath))))
      FFileOps->DeleteFile(APath);
    return;
  }
  if (!bytes.empty()) {
    TBytes packed = TCompressionUtils::Compress(bytes, caGZip, clFastest);
    if (packed.empty()) return;  // kept as it is: replay reads plain segments too
    if (!FJournalId.empty()) packed = TStorageJSONLJournal::Named(packed, FJournalId);
    // Written whole through a temporary file: a .gz is complete or absent.
    FFileOps->WriteBinaryFile(packedPath, packed);
    // Read back whole now, so that a start need not.
    if (!ReadCompressed(FFileOps->GetFileName(packedPath), FFileOps->ReadBinaryFile(packedPath)).empty()) {
      std::string key;
      SegmentKey({packedPath, FFileOps->GetFileName(packedPath), FFileOps->GetFileSizeAndModifiedDate(packedPath)},
                 key);
      const std::lock_guard<std::mutex> made(FMadeLock);
      const std::string plain = FFileOps->GetFileName(APath);
      std::erase_if(FMade, [&](const std::string& AMade) { return IsPlainKeyOf(AMade, plain); });
      FMade.insert(std::move(key));
    }
  }
  FFileOps->DeleteFile(APath);
}

bool TStorageJSONLRotatingLineLog::IsPlainSegmentName(const std::string& AName) const {
  KOVA_TRACK();
  // Compact ids hold no dots, so the two ids end where the dots are.
  // The ending first: a listing's .gz names fail there, before the ids are read.
  const std::string_view name(AName);
  return name.size() > 46 && SameText(name.substr(46), FBaseName + FExtension) && IsCompactId(name.substr(0, 22)) &&
         name[22] == '.' && IsCompactId(name.substr(23, 22)) && name[45] == '.';
}

TBytes TStorageJSONLRotatingLineLog::ReadCompressed(const std::string& AName, const TBytes& APacked) {
  KOVA_TRACK();
  // A journal that is not named yet cannot tell another's segment from its own.
  if (const std::string journal = TStorageJSONLJournal::NameOf(APacked);
      !journal.empty() && !FJournalId.empty() && journal != FJournalId) {
    std::lock_guard<std::mutex> lock(FReportedLock);
    if (FOtherJournals.insert(LowerCase(AName)).second)
      DevLogger->Log(Format("TStorageJSONLRotatingLineLog: segment %s is another journal's (%s, this one is %s); it "
                            "is kept, its lines are not replayed",
                            AName, journal, FJournalId),
                     LogFileStore);
    return {};
  }
  TCompressionResult result;
  TBytes bytes = TCompressionUtils::Decompress(APacked, result, caGZip);
  if (result.Success) return bytes;
  std::lock_guard<std::mutex> lock(FReportedLock);
  if (FReported.insert(LowerCase(AName)).second)
    DevLogger->Log(Format("TStorageJSONLRotatingLineLog: segment %s cannot be read (%s); it is kept, its lines are "
                          "not replayed",
                          AName, result.ErrorMessage.empty() ? std::string("empty file") : result.ErrorMessage),
                   LogFileStore);
  return {};
}

std::vector<TStampedFile> TStorageJSONLRotatingLineLog::ListFolder() {
  KOVA_TRACK();
  if (!FFileOps->DirectoryExists(FFolderPath)) return {};
  return FFileOps->GetStampedFiles(FFolderPath, "*." + FBaseName + FExtension + "*");
}

std::vector<TStampedFile> TStorageJSONLRotatingLineLog::SegmentFiles() {
  KOVA_TRACK();
  std::optional<std::vector<TStampedFile>> listed = std::exchange(FStartListing, std::nullopt);
  if (!listed || FListingChanges != SegmentChanges()) {
    FCheckedSegment.clear();
    FCheckedBytes.clear();
    listed = ListFolder();
  }
  return SegmentsIn(std::move(*listed));
}

std::vector<TStampedFile> TStorageJSONLRotatingLineLog::SegmentsIn(std::vector<TStampedFile> AFiles) {
  KOVA_TRACK();
  const std::string plainEnd = "." + FBaseName + FExtension;
  const std::string packedEnd = plainEnd + ".gz";
  // Anything else matching the pattern holds no lines of the log.
  std::erase_if(AFiles, [&](const TStampedFile& AFile) {
    return !EndsWithText(AFile.Name, packedEnd) && !EndsWithText(AFile.Name, plainEnd);
  });
  // A plain segment beside its .gz is not replayed. Plain ones are few (one
  // the worker has yet to gzip, or a kill's), so only their names are kept.
  std::set<std::string, TTextLess> plain;
  for (const TStampedFile& file : AFiles)
    if (!EndsWithText(file.Name, packedEnd)) plain.insert(file.Name);
  std::set<std::string, TTextLess> twinned;
  if (!plain.empty())
    for (const TStampedFile& file : AFiles)
      if (EndsWithText(file.Name, packedEnd) && plain.contains(PlainNameOf(file.Name)))
        twinned.emplace(PlainNameOf(file.Name));
  if (!twinned.empty())
    std::erase_if(AFiles, [&](const TStampedFile& AFile) { return twinned.contains(AFile.Name); });
  return AFiles;
}

std::string TStorageJSONLRotatingLineLog::MissingLineEnd() {
  KOVA_TRACK();
  if (!FCurrentFile->Exists()) return "";
  const TBytes bytes = FCurrentFile->ReadBytes();
  if (bytes.empty()) return "";
  if (bytes.back() == '\r') return "\n";
  const bool ended = bytes.size() >= 2 && bytes[bytes.size() - 2] == '\r' && bytes.back() == '\n';
  return ended ? "" : kLineEnd;
}

TStorageLineSpot TStorageJSONLRotatingLineLog::AppendLine(const std::string& ALine) {
  KOVA_TRACK();
  // A line is written only over a settled folder: it may not follow lines the settling drops.
  Settle();
  TStorageLineSpot spot;
  try {
    RotateIfNeeded();
    std::string bytes = FLineEndChecked ? std::string() : MissingLineEnd();
    // Room for all at once: growing past a line's length would take a block of
    // the size that makes the allocator tidy up its small ones first.
    bytes.reserve(bytes.size() + ALine.size() + kLineEnd.size());
    bytes += ALine;
    bytes += kLineEnd;
    FLineEndChecked = false;
    // Closed, the bytes are the system's: they outlive a crash of the process.
    // No flush to the disk: whoever stores the line's record after it brings
    // the log level after a power cut.
    const std::unique_ptr<TFileStream> stream = FCurrentFile->OpenForAppend();
    spot = {FNextSegment, stream->Size() + static_cast<int64_t>(bytes.size() - ALine.size() - kLineEnd.size()),
            static_cast<int64_t>(ALine.size() + kLineEnd.size())};
    stream->Write(bytes);
  } catch (const Exception& e) {
    // The system's text alone may not say which file.
    throw EFileStreamError(Format("Cannot append a line to %s: %s", FBasePath, e.Message));
  }
  FLineEndChecked = true;
  ++FLineCount;
  return spot;
}

void TStorageJSONLRotatingLineLog::ProcessLines(const TTextLineHandler& AHandler, int32_t ABufferSize) {
  KOVA_TRACK();
  const std::lock_guard<std::mutex> lock(SegmentLock());
  int32_t number = 0;
  // Blank lines are neither passed on nor numbered.
  const TTextLineHandler pass = [&](const std::string& ALine, int32_t) {
    if (!Trim(ALine).empty()) AHandler(ALine, ++number);
  };
  for (const TStampedFile& segment : SortedSegments(CompareText)) {
    if (EndsWithText(segment.Name, ".gz")) {
      // One that cannot be decompressed gives nothing; the others still count.
      std::string line;
      EachLine(TextOf(SegmentBytes(segment)), [&](std::string_view ALine, size_t, size_t) {
        line.assign(ALine);
        pass(line, 0);
        return true;
      });
    } else {
      FFolder->GetFile(segment.Name)->ProcessTextLines(pass, ABufferSize);
    }
  }
  if (FCurrentFile && FCurrentFile->Exists()) FCurrentFile->ProcessTextLines(pass, ABufferSize);
}

bool TStorageJSONLRotatingLineLog::ProcessLinesFrom(const TStorageLineSpot& ASpot, const TStorageLineVisitor& AVisit,
                                                    TStorageSegmentKeys& ATakenIn, const TTextLineCheck& AWhole) {
  KOVA_TRACK();
  const std::lock_guard<std::mutex> lock(SegmentLock());
  // Segments in the order they were made: by the time in their ids.
  const std::vector<TStampedFile> segments = SortedSegments(CompareCompactIds);
  const bool spotted = !ASpot.File.empty();
  // A name read from elsewhere is one of the log's own: no other file is read.
  if (spotted && !IsPlainSegmentName(ASpot.File)) return false;
  // The file the line went to: the segment the current file became, or the current file still.
  auto spotFile = spotted ? SpotSegment(segments, ASpot) : segments.end();
  // What the listing and the spot's file tell is known before any line is
  // visited: a segment known before that is gone (removed, a folder in its
  // place, or a move a power cut lost), or a hole or a line that does not
  // read whole before the spot, may have held lines the caller lacks.
  TBytes spotBytes;
  if (spotted) {
    if (NamesMissingSegment(ATakenIn, segments)) return false;
    spotBytes = FileBytes(segments, spotFile);
    if (spotFile == segments.end() && ASpot.File != FNextSegment && !WholeLineAt(TextOf(spotBytes), ASpot))
      spotFile = MovedSpotSegment(segments, ASpot, spotBytes);
    const std::string_view text = TextOf(spotBytes);
    if (!WholeLineAt(text, ASpot) || !LinesStandWhole(text.substr(0, static_cast<size_t>(ASpot.Offset)), AWhole))
      return false;
  }
  // The keys taken in now: those of ATakenIn that still hold, by place, and
  // the new ones. A start that meets only known segments copies no key.
  std::vector<const std::string*> held;
  std::vector<std::string> added;
  std::string key;
  for (auto segment = segments.begin(); segment != segments.end(); ++segment) {
    const bool packed = EndsWithText(segment->Name, ".gz");
    if (packed)
      SegmentKey(*segment, key);
    else
      key = PlainKey(segment->Name, segment->Stamp.Size);
    // One text at a time besides the spot's file's: a start far behind holds no more.
    TBytes bytes;
    if (segment == spotFile) {
      bytes = std::move(spotBytes);
    } else if (const auto known = ATakenIn.find(key); known != ATakenIn.end()) {
      held.push_back(&*known);
      continue;
    } else {
      bytes = SegmentBytes(*segment);
      // One taken in before lost lines the caller holds: their rows need
      // them again. Another is named (once) and taken in as it is: reading
      // the rest again gives no line of it, and its key changes when it does.
      if (packed && bytes.empty()) {
        // Another folder's lines are never the caller's: passed for good.
        if (spotted && !IsOtherJournals(segment->Name) && HoldsKeyOf(ATakenIn, segment->Name)) return false;
        added.push_back(key);
        continue;
      }
      // Taken in while plain, with more lines than it holds now: a cut took them.
      if (spotted && static_cast<int64_t>(bytes.size()) < PlainSizeTakenIn(ATakenIn, segment->Name)) return false;
    }
    const bool beforeTheSpot = spotted && segment < spotFile;
    if (!VisitLines(TextOf(bytes), PlainName(segment->Name), AVisit, beforeTheSpot, AWhole)) return false;
    added.push_back(key);
  }
  if (spotFile != segments.end() || !spotted) spotBytes = FileBytes(segments, segments.end());
  VisitLines(TextOf(spotBytes), FNextSegment, AVisit);
  // Keys are of distinct names: as many held as given, and none added, are ATakenIn itself.
  if (!added.empty() || held.size() != ATakenIn.size()) {
    TStorageSegmentKeys takenIn;
    for (const std::string* kept : held) takenIn.insert(*kept);
    for (std::string& fresh : added) takenIn.insert(std::move(fresh));
    ATakenIn = std::move(takenIn);
  }
  return true;
}

std::string TStorageJSONLRotatingLineLog::LineAt(const TStorageLineSpot& ASpot) {
  KOVA_TRACK();
  const std::lock_guard<std::mutex> lock(SegmentLock());
  // A name read from elsewhere is one of the log's own or none: no other file is read.
  if (!ASpot.File.empty() && !IsPlainSegmentName(ASpot.File)) return {};
  // By the spot's name alone: no listing, so the start's listing still serves the first replay.
  // A plain file is read around the line alone: the current file may be long.
  TBytes bytes;
  TStorageLineSpot at = ASpot;
  const std::string plain = FFileOps->CombinePath(FFolderPath, ASpot.File);
  bool named = !ASpot.File.empty();
  if (named && FFileOps->FileExists(plain + ".gz"))
    bytes = ReadCompressed(ASpot.File + ".gz", FFileOps->ReadBinaryFile(plain + ".gz"));
  else if (named && FFileOps->FileExists(plain))
    bytes = AroundTheLine(plain, ASpot, at);
  else if (named = false; FCurrentFile->Exists())
    bytes = AroundTheLine(FCurrentFile->GetPath(), ASpot, at);
  if (!named && ASpot.File != FNextSegment && !WholeLineAt(TextOf(bytes), at)) {
    // The start's listing, while no segment changed since, still serves the first replay.
    const bool listed = FStartListing && FListingChanges == SegmentChanges();
    const std::vector<TStampedFile> segments =
        SegmentsIn(listed ? *FStartListing : ListFolder());
    if (MovedSpotSegment(segments, ASpot, bytes) != segments.end()) at = ASpot;
  }
  const std::string_view text = TextOf(bytes);
  if (!WholeLineAt(text, at)) return {};
  return std::string(text.substr(static_cast<size_t>(at.Offset), static_cast<size_t>(at.Length) - 2));
}

TBytes TStorageJSONLRotatingLineLog::AroundTheLine(const std::string& APath, const TStorageLineSpot& ASpot,
                                                   TStorageLineSpot& AAt) {
  KOVA_TRACK();
  // Numbers no file could hold read nothing, which holds no line.
  if (ASpot.Offset < 0 || ASpot.Length < 2 || ASpot.Offset > std::numeric_limits<int64_t>::max() - ASpot.Length)
    return {};
  // The byte before the line tells that a line starts there.
  const int64_t from = ASpot.Offset > 0 ? ASpot.Offset - 1 : 0;
  AAt = {ASpot.File, ASpot.Offset - from, ASpot.Length};
  return FFileOps->ReadBinaryRange(APath, from, ASpot.Offset + ASpot.Length - from);
}

std::vector<TStampedFile>::const_iterator TStorageJSONLRotatingLineLog::MovedSpotSegment(
    const std::vector<TStampedFile>& ASegments, const TStorageLineSpot& ASpot, TBytes& ABytes) {
  KOVA_TRACK();
  // The file the line was in became a segment last of all; a .gz is written
  // after its plain segment, so two cover a move and its compression.
  std::vector<std::pair<TDateTime, size_t>> written;
  for (size_t i = 0; i < ASegments.size(); ++i) {
    // Another process's worker may have made a plain segment a .gz since it was listed.
    if (!FFileOps->FileExists(ASegments[i].Path)) continue;
    written.emplace_back(ASegments[i].Stamp.ModifiedDate, i);
  }
  const size_t count = std::min<size_t>(written.size(), 2);
  std::partial_sort(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(count), written.end(),
                    [](const auto& A, const auto& B) { return A.first > B.first; });
  for (size_t i = 0; i < count; ++i) {
    const auto segment = ASegments.begin() + static_cast<std::ptrdiff_t>(written[i].second);
    TBytes bytes = SegmentBytes(*segment);
    if (!WholeLineAt(TextOf(bytes), ASpot)) continue;
    ABytes = std::move(bytes);
    return segment;
  }
  return ASegments.end();
}

void TStorageJSONLRotatingLineLog::SegmentKey(const TStampedFile& ASegment, std::string& AKey) {
  KOVA_TRACK();
  AKey.assign(ASegment.Name)
      .append("|")
      .append(std::to_string(ASegment.Stamp.Size))
      .append("|")
      .append(std::to_string(DateTimeToUnixMillis(ASegment.Stamp.ModifiedDate)));
}

bool TStorageJSONLRotatingLineLog::TakeReadableSegments(TStorageSegmentKeys& AReadable) {
  KOVA_TRACK();
  const std::lock_guard<std::mutex> lock(FMadeLock);
  if (FMade.empty()) return false;
  // A segment's key takes the place of the name its rotation handed out.
  for (const std::string& key : FMade)
    if (const std::string head = key.substr(0, key.find('|')); EndsWithText(head, ".gz"))
      std::erase_if(AReadable, [&](const std::string& AKey) { return IsPlainKeyOf(AKey, PlainName(head)); });
  AReadable.merge(FMade);
  FMade.clear();
  return true;
}

std::vector<TStampedFile> TStorageJSONLRotatingLineLog::SortedSegments(
    int (*ACompare)(std::string_view, std::string_view)) {
  KOVA_TRACK();
  std::vector<TStampedFile> segments = SegmentFiles();
  std::stable_sort(segments.begin(), segments.end(),
                   [&](const auto& a, const auto& b) { return ACompare(a.Name, b.Name) < 0; });
  return segments;
}

TBytes TStorageJSONLRotatingLineLog::SegmentBytes(const TStampedFile& ASegment) {
  KOVA_TRACK();
  TBytes bytes;
  if (!FCheckedSegment.empty() && ASegment.Path == FCheckedSegment) {
    FCheckedSegment.clear();
    bytes = std::move(FCheckedBytes);
    FCheckedBytes.clear();
  } else {
    bytes = FFileOps->ReadBinaryFile(ASegment.Path);
  }
  if (EndsWithText(ASegment.Name, ".gz")) bytes = ReadCompressed(ASegment.Name, bytes);
  return bytes;
}

TBytes TStorageJSONLRotatingLineLog::FileBytes(const std::vector<TStampedFile>& ASegments,
                                               std::vector<TStampedFile>::const_iterator ASpot) {
  KOVA_TRACK();
  if (ASpot != ASegments.end()) return SegmentBytes(*ASpot);
  return FCurrentFile->Exists() ? FCurrentFile->ReadBytes() : TBytes();
}

IStorageLineLog* TStorageJSONL::CreateRotatingLineLog(TKovaObject* AOwner, TKovaFile* AFile,
                                                      const std::string& ADeviceId, int32_t AMaxLines) {
  KOVA_TRACK();
  return New<TStorageJSONLRotatingLineLog>(AOwner, AFile, ADeviceId, AMaxLines);
}

std::string TStorageJSONL::ResizedSegment(const TStorageSegmentKeys& ABefore, const TStorageSegmentKeys& AAfter) {
  KOVA_TRACK();
  // "<name>|<size>|<time>"; a plain segment's "<name>|<size>" the replay checks itself.
  const auto sized = [](const std::string& AKey) { return AKey.substr(0, AKey.rfind('|') + 1); };
  for (const std::string& key : AAfter) {
    const size_t bar = key.find('|');
    if (bar == std::string::npos || ABefore.contains(key)) continue;
    const std::string head = key.substr(0, bar + 1);
    const auto before = ABefore.lower_bound(head);
    if (before != ABefore.end() && before->starts_with(head) && sized(*before) != sized(key))
      return key.substr(0, bar);
  }
  return {};
}

}  // namespace Kova
