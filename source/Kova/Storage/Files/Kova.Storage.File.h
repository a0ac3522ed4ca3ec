#pragma once
// TKovaFile: one file path, read and written whole (text, bytes, lines, JSON),
// appended to through a stream, moved and deleted. It holds no open handle;
// every call opens and closes what it needs. Errors of the file operations
// pass unchanged: reading or deleting a missing file raises, while Exists,
// GetSize (0) and GetModifiedDate (zero date-time) answer for a missing one.
// Whole-file writes never leave a half-written file (see IFileOperations).
// TFileEx carries out the JSON and line work of one file object.
// TStreamUtils::FlushToDisk has the system put a file stream's data on disk.
// JSONValueClassName names a JSON value's kind in error texts.
// TFileTransaction: file writes and deletions held back until Commit, which
// first writes every new content beside its file and only then puts the new
// files in place and deletes: a failure while writing, or a transaction
// freed before its Commit, leaves every old file as it was.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Kova.Core.KovaObject.h"
#include "Kova.Storage.Core.h"

namespace Kova {

class TKovaFileSystem;

using TJSONValue = nlohmann::ordered_json;

// The class name that error texts give a JSON value's kind: "TJSONObject",
// "TJSONArray", "TJSONString", "TJSONNumber", "TJSONTrue", "TJSONFalse" or
// "TJSONNull" ("TJSONValue" for what a parse discarded).
std::string JSONValueClassName(const TJSONValue& AValue);

class TKovaFile : public TKovaObject {
public:
  // Without file operations the file makes its own.
  TKovaFile(TKovaObject* AOwner, TKovaFileSystem* AFileSystem, const std::string& APath,
            std::shared_ptr<IFileOperations> AFileOps = nullptr);

  const std::string& GetPath() const { return FPath; }
  TKovaFileSystem* FileSystem() const { return FFileSystem; }
  const std::shared_ptr<IFileOperations>& FileOps() const { return FFileOps; }
  std::string GetName();
  // With the dot.
  std::string GetExtension();
  bool Exists();
  int64_t GetSize();
  // Local time.
  TDateTime GetModifiedDate();
  // UTF-8; a byte-order mark is skipped.
  std::string ReadText();
  // MaxSizeMB 0 or less replaces the file by the content (UTF-8, no
  // byte-order mark). Otherwise the content is appended and, while the whole
  // is above MaxSizeMB MiB, its oldest lines are dropped; the kept lines end
  // in CR LF.
  TKovaFile* WriteText(const std::string& AContent, int AMaxSizeMB = 0);
  TBytes ReadBytes();
  TKovaFile* WriteBytes(const TBytes& ABytes);
  // A missing file raises the platform's EInOutError: test Exists first.
  TKovaFile* Delete();
  // The file's path changes only when the move succeeds.
  TKovaFile* MoveTo(const std::string& ADestPath);
  // No value when the text is not JSON.
  std::optional<TJSONValue> ReadJSON();
  // Indented by two spaces with CR LF line ends; nullptr writes "null".
  void WriteJSON(const TJSONValue* AValue);
  // A stream at the end of the file (created when missing; its folder must
  // exist), owned by the caller. The path is used as stored.
  std::unique_ptr<TFileStream> OpenForAppend();
  // Calls the handler per CR LF line, numbered from 1; the buffer size is unused.
  void ProcessTextLines(const TTextLineHandler& AHandler, int ABufferSize = 0);

private:
  TKovaFileSystem* FFileSystem;
  std::string FPath;
  std::shared_ptr<IFileOperations> FFileOps;
};

class TFileEx {
public:
  explicit TFileEx(TKovaFile* AFile) : FFile(AFile) {}
  std::optional<TJSONValue> ReadJSON();
  void WriteJSON(const TJSONValue* AValue);
  // The text split at every CR LF; a trailing CR LF gives a last empty line,
  // an empty file no line.
  std::vector<std::string> ReadLines();
  void ProcessTextLines(const TTextLineHandler& AHandler, int32_t ABufferSize = 0);

private:
  TKovaFile* FFile;
};

// The operations done so far of all.
using TProgressHandler = std::function<void(int32_t ADone, int32_t ATotal)>;

class TFileTransaction : public TKovaObject {
public:
  class TOperation {
  public:
    enum TKind : uint8_t { okWriteText, okDelete };
    TKind Kind = okWriteText;
    std::string Path;
    std::string Content;
    // Where the new content waits during Commit.
    std::string StagedPath;
  };

  // Without file operations the transaction makes its own.
  TFileTransaction(TKovaObject* AOwner, std::shared_ptr<IFileOperations> AFileOps = nullptr);

  void WriteText(const std::string& APath, const std::string& AContent);
  // A missing file is no failure.
  void Delete(const std::string& APath);
  int32_t Count();
  // Runs the operations in order and forgets them; the first failure passes on.
  void Commit();
  void OnProgress(TProgressHandler AHandler) { FOnProgress = std::move(AHandler); }

private:
  void DropStaged();

  std::vector<std::unique_ptr<TOperation>> FOperations;
  TProgressHandler FOnProgress;
  std::shared_ptr<IFileOperations> FFileOps;
  std::mutex FLock;
};

class TStreamUtils {
public:
  TStreamUtils() = delete;
  // For a file stream the system writes its data to the disk before this
  // returns; other streams are left alone.
  static void FlushToDisk(TStream* AStream);
};

}  // namespace Kova
