#include "Kova.Storage.JSONL.h"

#include <algorithm>
#include <set>
#include <utility>

#include "Kova.Core.UUIDv7.h"
#include "Kova.Net.Compression.h"
#include "Kova.Platform.Assert.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.Folder.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

const std::string kLineEnd = "\r\n";

bool EndsWithText(std::string_view AText, std::string_view AEnd) {
  return AText.size() >= AEnd.size() && SameText(AText.substr(AText.size() - AEnd.size()), AEnd);
}

// A segment's lines: CR LF taken as LF, then split at every LF.
std::vector<std::string> SplitSegmentText(std::string text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    const bool crlf = end > start && text[end - 1] == '\r';
    lines.push_back(text.substr(start, end - start - (crlf ? 1 : 0)));
    start = end + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

TStorageJSONLRotatingLineLog::TStorageJSONLRotatingLineLog(TKovaObject* AOwner, TKovaFile* AFile,
                                                           const std::string& ADeviceId, int32_t AMaxLines)
    : TKovaObject(AOwner), FMaxLines(AMaxLines) {
  KOVA_TRACK("TStorageJSONLRotatingLineLog.Create");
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
  // Objects of the log's own, so that the caller's file may go first.
  FCurrentFile = New<TKovaFile>(this, AFile->FileSystem(), FBasePath, ops);
  FFolder = New<TKovaFolder>(this, AFile->FileSystem(), ops->GetParentDirectory(FBasePath), ops);
  EnsureInitialized();
}

void TStorageJSONLRotatingLineLog::EnsureInitialized() {
  KOVA_TRACK("TStorageJSONLRotatingLineLog.EnsureInitialized");
  if (!FFolder) throw Exception("TStorageJSONLRotatingLineLog: Folder is nil");
  RemoveCompressedLeftovers();
  LoadExistingState();
}

// A crash between writing a segment's .gz and deleting the plain segment
// leaves both; the .gz was written whole, so the plain one goes.
void TStorageJSONLRotatingLineLog::RemoveCompressedLeftovers() {
  KOVA_TRACK("TStorageJSONLRotatingLineLog.RemoveCompressedLeftovers");
  for (const auto& leftover : SegmentFiles(true)) {
    try {
      leftover.second->Delete();
    } catch (const Exception&) {
      // Still skipped by every replay; the next start tries again.
    }
  }
}

// A file that ends in CR LF counts its empty last element too, so a restart
// on a full file rotates one line early; the journal has always counted so.
void TStorageJSONLRotatingLineLog::LoadExistingState() {
  KOVA_TRACK("TStorageJSONLRotatingLineLog.LoadExistingState");
  FLineCount = 0;
  if (FCurrentFile && FCurrentFile->Exists())
    FCurrentFile->ProcessTextLines([this](const std::string&, int32_t ANumber) { FLineCount = ANumber; });
}

std::string TStorageJSONLRotatingLineLog::BuildSegmentName() {
  KOVA_TRACK("TStorageJSONLRotatingLineLog.BuildSegmentName");
  return Format("%s.%s.%s%s", NewCompactUuidv7(), FDeviceId, FBaseName, FExtension);
}

void TStorageJSONLRotatingLineLog::RotateIfNeeded() {
  KOVA_TRACK("TStorageJSONLRotatingLineLog.RotateIfNeeded");
  if (FLineCount < FMaxLines) return;
  // The current file's object keeps its path; a second one follows the file
  // to the segment's name and goes when the segment is done.
  TOwnedPtr<TKovaFile> segment(New<TKovaFile>(this, FCurrentFile->FileSystem(), FBasePath, FCurrentFile->FileOps()));
  // A failed move changes nothing, so the next append tries again.
  segment->MoveTo(FCurrentFile->FileOps()->CombinePath(FFolder->GetPath(), BuildSegmentName()));
  FLineCount = 0;
  FLineEndChecked = true;  // the next append creates the file
  // The moved segment holds every line, compressed or not, so a failure here
  // must not cost the line being appended.
  try {
    CompressAndDelete(segment.get());
  } catch (const Exception&) {
  }
}

void TStorageJSONLRotatingLineLog::CompressAndDelete(TKovaFile* ASource) {
  KOVA_TRACK("TStorageJSONLRotatingLineLog.CompressAndDelete");
  KOVA_ASSERT(ASource, "CompressAndDelete: Source file is nil");
  const TBytes bytes = ASource->ReadBytes();
  if (bytes.empty()) {
    ASource->Delete();
    return;
  }
  const TBytes packed = TCompressionUtils::Compress(bytes, caGZip, clFastest);
  if (packed.empty()) return;  // kept as it is: replay reads plain segments too
  // Written whole through a temporary file: a .gz is complete or absent.
  ASource->FileOps()->WriteBinaryFile(ASource->GetPath() + ".gz", packed);
  ASource->Delete();
}

std::vector<std::pair<std::string, TKovaFile*>> TStorageJSONLRotatingLineLog::SegmentFiles(bool ALeftovers) {
  KOVA_TRACK("TStorageJSONLRotatingLineLog.SegmentFiles");
  if (!FFolder->Exists()) return {};
  const std::string plainEnd = "." + FBaseName + FExtension;
  const std::vector<TKovaFile*> files = FFolder->GetFiles("*" + plainEnd + "*");
  std::set<std::string> compressed;
  for (TKovaFile* file : files)
    if (EndsWithText(file->GetName(), plainEnd + ".gz")) compressed.insert(LowerCase(file->GetName()));
  std::vector<std::pair<std::string, TKovaFile*>> segments;
  for (TKovaFile* file : files) {
    std::string name = file->GetName();
    // Anything else matching the pattern, such as the temporary file of a
    // .gz write cut short, holds no lines of its own.
    const bool gz = EndsWithText(name, plainEnd + ".gz");
    if (!gz && !EndsWithText(name, plainEnd)) continue;
    const bool leftover = !gz && compressed.count(LowerCase(name + ".gz")) > 0;
    if (leftover == ALeftovers) segments.emplace_back(std::move(name), file);
  }
  return segments;
}

std::string TStorageJSONLRotatingLineLog::MissingLineEnd() {
  KOVA_TRACK("TStorageJSONLRotatingLineLog.MissingLineEnd");
  if (!FCurrentFile->Exists()) return "";
  const TBytes bytes = FCurrentFile->ReadBytes();
  if (bytes.empty()) return "";
  if (bytes.back() == '\r') return "\n";
  const bool ended = bytes.size() >= 2 && bytes[bytes.size() - 2] == '\r' && bytes.back() == '\n';
  return ended ? "" : kLineEnd;
}

void TStorageJSONLRotatingLineLog::AppendLine(const std::string& ALine) {
  KOVA_TRACK("TStorageJSONLRotatingLineLog.AppendLine");
  RotateIfNeeded();
  std::string bytes = FLineEndChecked ? std::string() : MissingLineEnd();
  bytes += ALine;
  bytes += kLineEnd;
  FLineEndChecked = false;
  // Closed, the bytes are the system's: they outlive a crash of the process.
  // No flush to the disk: the learner database commits without one too.
  FCurrentFile->OpenForAppend()->Write(bytes);
  FLineEndChecked = true;
  ++FLineCount;
}

void TStorageJSONLRotatingLineLog::ProcessLines(const TTextLineHandler& AHandler, int32_t ABufferSize) {
  KOVA_TRACK("TStorageJSONLRotatingLineLog.ProcessLines");
  int32_t number = 0;
  // Blank lines are neither passed on nor numbered.
  const TTextLineHandler pass = [&](const std::string& ALine, int32_t) {
    if (!Trim(ALine).empty()) AHandler(ALine, ++number);
  };
  std::vector<std::pair<std::string, TKovaFile*>> segments = SegmentFiles(false);
  std::stable_sort(segments.begin(), segments.end(),
                   [](const auto& a, const auto& b) { return CompareText(a.first, b.first) < 0; });
  for (const auto& [name, segment] : segments) {
    if (EndsWithText(name, ".gz")) {
      // One that cannot be decompressed gives nothing; the others still count.
      const TBytes text = TCompressionUtils::Decompress(segment->ReadBytes(), caGZip);
      for (const std::string& line : SplitSegmentText(std::string(text.begin(), text.end()))) pass(line, 0);
    } else {
      segment->ProcessTextLines(pass, ABufferSize);
    }
  }
  if (FCurrentFile && FCurrentFile->Exists()) FCurrentFile->ProcessTextLines(pass, ABufferSize);
}

IStorageLineLog* TStorageJSONL::CreateRotatingLineLog(TKovaObject* AOwner, TKovaFile* AFile,
                                                      const std::string& ADeviceId, int32_t AMaxLines) {
  KOVA_TRACK("TStorageJSONL.CreateRotatingLineLog");
  return New<TStorageJSONLRotatingLineLog>(AOwner, AFile, ADeviceId, AMaxLines);
}

}  // namespace Kova
