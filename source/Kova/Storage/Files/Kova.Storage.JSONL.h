#pragma once
// TStorageJSONLRotatingLineLog: an append-only journal of text lines in one
// folder. New lines go to the current file (UTF-8, each ended by CR LF); once
// it holds MaxLines lines, the next append first moves it aside as a segment
// named "<new v7 id>.<device id>.<base name><extension>" and gzips that into
// the same name plus ".gz". ProcessLines replays the non-blank lines of every
// segment (any device's) in name order, then of the current file.
// - Every append opens, writes and closes the current file: a line is the
//   system's when AppendLine returns and outlives a crash of the process. It
//   is not forced to the disk, as the learner database's commits are not
//   (write-ahead log, synchronous NORMAL). A last line left without its
//   CR LF (a crash mid-write) is ended before the next line is written.
// - A segment that cannot be compressed stays in place uncompressed; its lines
//   are still replayed. A .gz is written through a temporary file, so it is
//   whole or absent; a plain segment whose .gz exists (a crash before the plain
//   one was deleted) is not replayed and is removed when a log is created.
// - The file handed to Create stays with its caller and keeps its path; the
//   log works on objects of its own that share its file operations.
// No lock: the caller serialises creation, appends and replays.
#include <string>
#include <utility>
#include <vector>

#include "Kova.Core.KovaObject.h"
#include "Kova.Storage.Types.h"

namespace Kova {

class TKovaFile;
class TKovaFolder;

class TStorageJSONLRotatingLineLog : public TKovaObject, public IStorageLineLog {
public:
  // Fails an assertion for a nil file, a device id that is not 22 characters
  // or AMaxLines below 1. Counts the lines already in the current file.
  TStorageJSONLRotatingLineLog(TKovaObject* AOwner, TKovaFile* AFile, const std::string& ADeviceId, int32_t AMaxLines);

  void AppendLine(const std::string& ALine) override;
  void ProcessLines(const TTextLineHandler& AHandler, int32_t ABufferSize) override;

  int32_t LineCount() const { return FLineCount; }

private:
  void EnsureInitialized();
  void LoadExistingState();
  // The plain segment name; compression appends ".gz" to it.
  std::string BuildSegmentName();
  void RotateIfNeeded();
  void CompressAndDelete(TKovaFile* ASource);
  void RemoveCompressedLeftovers();
  // The segments to replay with their names: every "*.<base><ext>.gz" and
  // every "*.<base><ext>" without its .gz; with ALeftovers the plain ones
  // whose .gz is there instead.
  std::vector<std::pair<std::string, TKovaFile*>> SegmentFiles(bool ALeftovers);
  // The bytes that end a last line left open in the current file: CR LF, LF
  // after a lone CR, or nothing.
  std::string MissingLineEnd();

  std::string FBasePath;
  std::string FBaseName;
  std::string FExtension;
  std::string FDeviceId;
  int32_t FMaxLines;
  int32_t FLineCount = 0;
  TKovaFile* FCurrentFile = nullptr;
  TKovaFolder* FFolder = nullptr;
  // False until an append has found the current file's end intact, and again
  // after a write failed halfway.
  bool FLineEndChecked = false;
};

class TStorageJSONL {
public:
  TStorageJSONL() = delete;
  // The log belongs to AOwner.
  static IStorageLineLog* CreateRotatingLineLog(TKovaObject* AOwner, TKovaFile* AFile, const std::string& ADeviceId,
                                                int32_t AMaxLines);
};

}  // namespace Kova
