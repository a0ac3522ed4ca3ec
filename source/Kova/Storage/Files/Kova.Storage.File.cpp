/*
 * Reads and writes one file as a whole through its file operations, adds the JSON and line work on
 * top, and runs groups of writes and deletions as a transaction. TKovaFile passes JSON and line
 * calls to a short-lived TFileEx, which comes back to the file's ReadText and WriteText. A
 * transaction only queues its operations until Commit, which first stages the new contents and
 * then changes the real files in the order of the queue. Its lock guards the queue, and a failed
 * Commit leaves the queue filled.
 */
#include "Kova.Storage.File.h"

#include <utility>

#include "Kova.Platform.Files.h"
#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Storage.FileSystem.h"
#include "Kova.Storage.Folder.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

constexpr int64_t kBytesPerMB = 1048576;

// Every line break (CR LF, CR or LF) becomes CR LF.
std::string WithCrLf(const std::string& text) {
  std::string result;
  // Room for some added bytes; a text with more line breaks than that only makes the string grow
  // again.
  result.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      result += "\r\n";
      // The LF of a CR LF pair is skipped, as its break is already written; otherwise "a\r\nb"
      // would come out with an empty line between a and b.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      result.push_back(text[i]);
    }
  }
  return result;
}

}  // namespace

TKovaFile::TKovaFile(TKovaObject* AOwner, TKovaFileSystem* AFileSystem, const std::string& APath,
                     std::shared_ptr<IFileOperations> AFileOps)
    : TKovaObject(AOwner),
      FFileSystem(AFileSystem),
      FPath(APath),
      FFileOps(FileOperationsOrStandard(std::move(AFileOps))) {
  KOVA_TRACK();
}

std::string TKovaFile::GetName() {
  KOVA_TRACK();
  return FFileOps->GetFileName(FPath);
}

std::string TKovaFile::GetExtension() {
  KOVA_TRACK();
  return FFileOps->GetFileExtension(FPath);
}

bool TKovaFile::Exists() {
  KOVA_TRACK();
  return FFileOps->FileExists(FPath);
}

int64_t TKovaFile::GetSize() {
  KOVA_TRACK();
  return Exists() ? FFileOps->GetFileSize(FPath) : 0;
}

TDateTime TKovaFile::GetModifiedDate() {
  KOVA_TRACK();
  return Exists() ? FFileOps->GetFileModifiedDate(FPath) : 0;
}

std::string TKovaFile::ReadText() {
  KOVA_TRACK();
  return FFileOps->ReadTextFile(FPath);
}

TKovaFile* TKovaFile::WriteText(const std::string& AContent, int AMaxSizeMB) {
  KOVA_TRACK();
  if (AMaxSizeMB <= 0) {
    FFileOps->WriteTextFile(FPath, AContent);
    return this;
  }
  // Widened before the multiplication: 2048 MB is 2147483648 bytes, one more than a 32-bit int
  // holds.
  const int64_t cap = int64_t{AMaxSizeMB} * kBytesPerMB;
  // A combined text within the cap is written as it stands, with its own line ends; only a trimmed
  // one gets CR LF throughout.
  const std::string combined = (Exists() ? ReadText() : std::string()) + AContent;
  if (static_cast<int64_t>(combined.size()) <= cap) {
    FFileOps->WriteTextFile(FPath, combined);
    return this;
  }
  // Oldest lines go first until the rest, each line closed by CR LF, fits.
  const std::vector<std::string> lines = SplitLines(combined);
  // Each line counts with the two bytes of the CR LF it will be written with. For 10486 lines of
  // 98 bytes and a cap of 1048576, the total is 1048600, and dropping the first line brings it to
  // 1048500, which fits. A single line longer than the cap is dropped as well, which leaves an
  // empty file.
  int64_t total = 0;
  for (const std::string& line : lines) total += static_cast<int64_t>(line.size()) + 2;
  size_t first = 0;
  while (total > cap && first < lines.size()) total -= static_cast<int64_t>(lines[first++].size()) + 2;
  std::string kept;
  kept.reserve(static_cast<size_t>(total));
  for (size_t i = first; i < lines.size(); ++i) kept += lines[i] + "\r\n";
  FFileOps->WriteTextFile(FPath, kept);
  return this;
}

TBytes TKovaFile::ReadBytes() {
  KOVA_TRACK();
  return FFileOps->ReadBinaryFile(FPath);
}

TKovaFile* TKovaFile::WriteBytes(const TBytes& ABytes) {
  KOVA_TRACK();
  FFileOps->WriteBinaryFile(FPath, ABytes);
  return this;
}

TKovaFile* TKovaFile::Delete() {
  KOVA_TRACK();
  FFileOps->DeleteFile(FPath);
  return this;
}

TKovaFile* TKovaFile::MoveTo(const std::string& ADestPath) {
  KOVA_TRACK();
  FFileOps->MoveFile(FPath, ADestPath);
  // Not reached when the move raises. The old path is kept for the folder, which is told both the
  // file and where it was.
  const std::string from = std::exchange(FPath, ADestPath);
  // The folder that handed it out finds it by its new path.
  if (auto* folder = dynamic_cast<TKovaFolder*>(Owner())) folder->FileMoved(this, from);
  return this;
}

std::optional<TJSONValue> TKovaFile::ReadJSON() {
  KOVA_TRACK();
  return TFileEx(this).ReadJSON();
}

void TKovaFile::WriteJSON(const TJSONValue* AValue) {
  KOVA_TRACK();
  TFileEx(this).WriteJSON(AValue);
}

std::unique_ptr<TFileStream> TKovaFile::OpenForAppend() {
  KOVA_TRACK();
  // Opens the path directly and not through FFileOps, so file operations given to the constructor
  // have no part in appending.
  return TFileStream::OpenForAppend(FPath);
}

void TKovaFile::ProcessTextLines(const TTextLineHandler& AHandler, int ABufferSize) {
  KOVA_TRACK();
  TFileEx(this).ProcessTextLines(AHandler, ABufferSize);
}

std::string JSONValueClassName(const TJSONValue& AValue) {
  KOVA_TRACK();
  switch (AValue.type()) {
    case TJSONValue::value_t::object: return "TJSONObject";
    case TJSONValue::value_t::array: return "TJSONArray";
    case TJSONValue::value_t::string: return "TJSONString";
    // The JSON library has one boolean kind, so the value itself has to choose between the two
    // names.
    case TJSONValue::value_t::boolean: return AValue.get<bool>() ? "TJSONTrue" : "TJSONFalse";
    case TJSONValue::value_t::null: return "TJSONNull";
    case TJSONValue::value_t::number_integer:
    case TJSONValue::value_t::number_unsigned:
    case TJSONValue::value_t::number_float: return "TJSONNumber";
    default: return "TJSONValue";
  }
}

std::optional<TJSONValue> TFileEx::ReadJSON() {
  KOVA_TRACK();
  // With exceptions off, bad text gives a discarded value instead of a throw; errors in reading
  // the file still pass on. The text "null" is valid JSON and returns a null value, not an empty
  // optional.
  TJSONValue value = TJSONValue::parse(FFile->ReadText(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

void TFileEx::WriteJSON(const TJSONValue* AValue) {
  KOVA_TRACK();
  // A line break inside a JSON string is dumped as an escape, so only the layout's line ends are
  // changed here. The dump is complete before the file is touched, so a throw on invalid UTF-8
  // leaves the old content.
  FFile->WriteText(AValue ? WithCrLf(AValue->dump(2)) : "null");
}

std::vector<std::string> TFileEx::ReadLines() {
  KOVA_TRACK();
  const std::string text = FFile->ReadText();
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  size_t start = 0;
  // Only the CR LF pair splits: "a\nb\r\nc" gives the two lines "a\nb" and "c".
  for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  lines.push_back(text.substr(start));
  return lines;
}

void TFileEx::ProcessTextLines(const TTextLineHandler& AHandler, int32_t ABufferSize) {
  KOVA_TRACK();
  const std::vector<std::string> lines = ReadLines();
  // All lines are read before the first call, so a handler that writes to the same file does not
  // change what it is given.
  for (size_t i = 0; i < lines.size(); ++i) AHandler(lines[i], static_cast<int32_t>(i + 1));
}

void TStreamUtils::FlushToDisk(TStream* AStream) {
  KOVA_TRACK();
  if (auto* file = dynamic_cast<TFileStream*>(AStream)) file->FlushToDisk();
}

// --- TFileTransaction ---

TFileTransaction::TFileTransaction(TKovaObject* AOwner, std::shared_ptr<IFileOperations> AFileOps)
    : TKovaObject(AOwner), FFileOps(AFileOps ? std::move(AFileOps) : std::make_shared<TStandardFileOperations>()) {
  KOVA_TRACK();
}

void TFileTransaction::WriteText(const std::string& APath, const std::string& AContent) {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(FLock);
  auto operation = std::make_unique<TOperation>();
  operation->Kind = TOperation::okWriteText;
  operation->Path = APath;
  operation->Content = AContent;
  FOperations.push_back(std::move(operation));
}

void TFileTransaction::Delete(const std::string& APath) {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(FLock);
  auto operation = std::make_unique<TOperation>();
  operation->Kind = TOperation::okDelete;
  operation->Path = APath;
  FOperations.push_back(std::move(operation));
}

int32_t TFileTransaction::Count() {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(FLock);
  return static_cast<int32_t>(FOperations.size());
}

// Takes no lock itself: Commit calls it with FLock held, and a std::mutex must not be locked twice
// by one thread.
void TFileTransaction::DropStaged() {
  KOVA_TRACK();
  for (const auto& operation : FOperations)
    if (!operation->StagedPath.empty() && FFileOps->FileExists(operation->StagedPath)) {
      FFileOps->DeleteFile(operation->StagedPath);
      operation->StagedPath.clear();
    }
}

void TFileTransaction::Commit() {
  KOVA_TRACK();
  std::lock_guard<std::mutex> lock(FLock);
  const int32_t total = static_cast<int32_t>(FOperations.size());
  // On a failure what was put in place stays; nothing staged is left lying about.
  TScopeGuard dropStaged([this] { DropStaged(); });
  // Every new content is on disk before any old file changes.
  for (const auto& operation : FOperations) {
    if (operation->Kind != TOperation::okWriteText) continue;
    // Beside the target, so that the later replacement stays within one folder. The path is stored
    // before the write, so DropStaged can also find a file left by a write that failed halfway.
    operation->StagedPath = PlatformFiles::TemporaryPathBeside(operation->Path);
    FFileOps->WriteTextFile(operation->StagedPath, operation->Content);
  }
  int32_t done = 0;
  for (const auto& operation : FOperations) {
    if (operation->Kind == TOperation::okWriteText) {
      PlatformFiles::ReplaceFile(operation->StagedPath, operation->Path);
      // The staged file has become the real one; the empty path keeps DropStaged away from it if a
      // later operation fails.
      operation->StagedPath.clear();
    } else if (FFileOps->FileExists(operation->Path)) {
      FFileOps->DeleteFile(operation->Path);
    }
    // Runs with FLock held, so the handler must not call this transaction's WriteText, Delete,
    // Count or Commit. An exception from it ends the Commit like a failed operation.
    if (FOnProgress) FOnProgress(++done, total);
  }
  dropStaged.Disarm();
  // Reached only when every operation went through. After a failure the queue stays, and another
  // Commit starts again from its first operation.
  FOperations.clear();
}

}  // namespace Kova
