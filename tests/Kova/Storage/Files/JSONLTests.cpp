#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "Kova.Core.Threading.h"
#include "Kova.Core.UUIDv7.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Net.Compression.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.FileSystem.h"
#include "Kova.Storage.JSONL.h"
#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Files.h"
#include "Kova.Platform.Strings.h"
#include "RaisedMessage.h"
#include "TempFolder.h"
#include "TestRoot.h"

namespace Kova {
namespace {

using Testing::RaisedMessage;
using Testing::TTempFolder;
using Testing::TTestRoot;

const std::string kDevice = "DEVICEdevice0123456789";
using TReplayed = std::vector<std::pair<std::string, int32_t>>;

// Standard operations that fail the moves, the .gz writes (cut short: with
// half of the bytes left in a temporary file, as a crash while writing would
// leave them) or the deletes on request, or hold the .gz writes until
// released. The log's worker reads the switches, the test thread sets them.
// They count the folder listings and each file's whole reads, by name.
class TFaultyFileOperations : public TStandardFileOperations {
public:
  std::atomic<bool> FailMoves = false;
  std::atomic<bool> FailGzWrites = false;
  std::atomic<bool> CutGzWrites = false;
  std::atomic<bool> FailDeletes = false;
  std::atomic<bool> HoldGzWrites = false;
  TManualEvent GzWriteHeld;
  TManualEvent ReleaseGzWrites;
  std::atomic<int> GzWritesDone = 0;
  void MoveFile(const std::string& ASource, const std::string& ADest) override {
    if (FailMoves) throw EInOutError("move refused");
    TStandardFileOperations::MoveFile(ASource, ADest);
  }
  void WriteBinaryFile(const std::string& APath, const TBytes& AContent) override {
    if (!APath.ends_with(".gz")) return TStandardFileOperations::WriteBinaryFile(APath, AContent);
    if (HoldGzWrites) {
      GzWriteHeld.SetEvent();
      ReleaseGzWrites.WaitFor(5000);
    }
    if (CutGzWrites)
      TTempFolder::WriteBytes(PlatformFiles::TemporaryPathBeside(APath),
                              std::string(AContent.begin(), AContent.begin() + AContent.size() / 2));
    if (FailGzWrites || CutGzWrites) throw EInOutError("disk full");
    TStandardFileOperations::WriteBinaryFile(APath, AContent);
    ++GzWritesDone;
  }
  void DeleteFile(const std::string& APath) override {
    if (FailDeletes) throw EInOutError("delete refused");
    TStandardFileOperations::DeleteFile(APath);
  }
  // Sees each folder sync before it is done.
  std::function<void(const std::string&)> OnSyncFolder;
  void SyncFolder(const std::string& APath) override {
    if (OnSyncFolder) OnSyncFolder(APath);
    TStandardFileOperations::SyncFolder(APath);
  }
  std::atomic<int> Listings = 0;
  std::vector<std::string> GetFiles(const std::string& APath, const std::string& AMask) override {
    ++Listings;
    return TStandardFileOperations::GetFiles(APath, AMask);
  }
  std::vector<TStampedFile> GetStampedFiles(const std::string& APath, const std::string& AMask) override {
    ++Listings;
    return TStandardFileOperations::GetStampedFiles(APath, AMask);
  }
  TBytes ReadBinaryFile(const std::string& APath) override {
    {
      std::lock_guard<std::mutex> lock(ReadsLock);
      ++Reads[GetFileName(APath)];
    }
    return TStandardFileOperations::ReadBinaryFile(APath);
  }
  int ReadsOf(const std::string& AName) {
    std::lock_guard<std::mutex> lock(ReadsLock);
    return Reads[AName];
  }
  // The whole reads of every file whose name ends so.
  int ReadsEndingWith(const std::string& AEnd) {
    std::lock_guard<std::mutex> lock(ReadsLock);
    int reads = 0;
    for (const auto& [name, count] : Reads)
      if (name.ends_with(AEnd)) reads += count;
    return reads;
  }
  void ResetCounts() {
    std::lock_guard<std::mutex> lock(ReadsLock);
    Reads.clear();
    Listings = 0;
  }

private:
  std::mutex ReadsLock;
  std::map<std::string, int> Reads;
};

// A gzip member's content as zlib itself reads it; nullopt when it is not one
// whole member.
std::optional<std::string> Gunzip(const std::string& APath) {
  std::string packed = TTempFolder::ReadBytes(APath);
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_in = static_cast<uInt>(packed.size());
  std::string plain;
  int code = Z_OK;
  while (code == Z_OK) {
    char buffer[4096];
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    code = inflate(&stream, Z_NO_FLUSH);
    plain.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  if (code != Z_STREAM_END || stream.avail_in != 0) return std::nullopt;
  return plain;
}

std::string GzipBytes(const std::string& AText) {
  const TBytes packed = TCompressionUtils::Compress(TBytes(AText.begin(), AText.end()), caGZip, clFastest);
  return std::string(packed.begin(), packed.end());
}

// A segment name of this log's form, with a fresh id.
std::string SegmentName(const std::string& ADevice = kDevice) {
  return NewCompactUuidv7() + "." + ADevice + ".srs.events.jsonl";
}

constexpr uint32_t kWorkerWait = 20000;

class JSONLog : public testing::Test {
protected:
  TTempFolder Temp;
  TOwnedPtr<TTestRoot> Root{New<TTestRoot>()};
  std::shared_ptr<TFaultyFileOperations> Ops = std::make_shared<TFaultyFileOperations>();

  TKovaFile* File(const std::string& name = "srs.events.jsonl") {
    return New<TKovaFile>(Root.get(), nullptr, Temp / name, Ops);
  }
  TStorageJSONLRotatingLineLog* Log(int32_t maxLines, const std::string& name = "srs.events.jsonl") {
    return New<TStorageJSONLRotatingLineLog>(Root.get(), File(name), kDevice, maxLines);
  }
  // The folder's names other than the current file's and the journal's id file's.
  std::vector<std::string> Segments(const std::string& current = "srs.events.jsonl") {
    std::vector<std::string> names = TTempFolder::Names(Temp.Path());
    std::erase(names, current);
    std::erase(names, current + ".id");
    return names;
  }
  static TReplayed Replay(IStorageLineLog* log) {
    TReplayed lines;
    log->ProcessLines([&](const std::string& line, int32_t number) { lines.emplace_back(line, number); }, 4096);
    return lines;
  }
  // The lines of a replay, sorted: segments come in the order of their
  // random ids. They must be numbered 1 to n.
  static std::vector<std::string> SortedLines(const TReplayed& AReplayed) {
    std::vector<std::string> lines;
    for (const auto& [line, number] : AReplayed) {
      lines.push_back(line);
      EXPECT_EQ(number, static_cast<int32_t>(lines.size())) << line;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  // A spot as text, "file@offset+length", so that a difference shows.
  static std::string SpotText(const TStorageLineSpot& ASpot) {
    return ASpot.File + "@" + std::to_string(ASpot.Offset) + "+" + std::to_string(ASpot.Length);
  }
  // What the last replay from a spot visited, in order: each line and its spot.
  std::vector<std::pair<std::string, TStorageLineSpot>> Visits;
  // The lines a replay from ASpot visited, or nullopt when it answered false.
  std::optional<std::vector<std::string>> From(IStorageLineLog* log, const TStorageLineSpot& ASpot,
                                               TStorageSegmentKeys& ATakenIn, const TTextLineCheck& AWhole = {}) {
    Visits.clear();
    const bool done = log->ProcessLinesFrom(
        ASpot, [&](const std::string& ALine, const TStorageLineSpot& AAt) { Visits.emplace_back(ALine, AAt); },
        ATakenIn, AWhole);
    if (!done) return std::nullopt;
    std::vector<std::string> lines;
    for (const auto& [line, spot] : Visits) lines.push_back(line);
    return lines;
  }
  // The key among AKeys of the segment named AName.
  static std::string KeyOf(const TStorageSegmentKeys& AKeys, const std::string& AName) {
    const auto key = std::find_if(AKeys.begin(), AKeys.end(),
                                  [&](const std::string& AKey) { return AKey.starts_with(AName + "|"); });
    return key == AKeys.end() ? std::string() : *key;
  }
  // Waits for the log's worker to finish its sweeps.
  static void Settle(IStorageLineLog* log) {
    ASSERT_TRUE(dynamic_cast<TStorageJSONLRotatingLineLog*>(log)->WaitForWorker(kWorkerWait));
  }
};

TEST_F(JSONLog, RotatesAFullFileIntoAGzipSegmentBeforeTheNextLine) {
  TKovaFile* given = File();
  IStorageLineLog* log = TStorageJSONL::CreateRotatingLineLog(Root.get(), given, kDevice, 3);
  for (const char* line : {"{\"n\":1}", "{\"n\":2}", "{\"n\":3}"}) log->AppendLine(line);
  EXPECT_TRUE(Segments().empty());
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "srs.events.jsonl"), "{\"n\":1}\r\n{\"n\":2}\r\n{\"n\":3}\r\n");

  log->AppendLine("{\"n\":4}");
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "srs.events.jsonl"), "{\"n\":4}\r\n");
  Settle(log);
  const std::vector<std::string> segments = Segments();
  ASSERT_EQ(segments.size(), 1u);
  // "<segment id>.<device id>.srs.events.jsonl.gz"
  EXPECT_TRUE(IsCompactId(segments[0].substr(0, 22))) << segments[0];
  EXPECT_EQ(segments[0].substr(22), "." + kDevice + ".srs.events.jsonl.gz");
  EXPECT_EQ(Gunzip(Temp / segments[0]), "{\"n\":1}\r\n{\"n\":2}\r\n{\"n\":3}\r\n");
#ifndef _WIN32
  // A real gzip member, as the system's gzip reads it.
  FILE* pipe = popen(("gzip -dc '" + (Temp / segments[0]) + "'").c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string unpacked;
  char buffer[256];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) unpacked.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(unpacked, "{\"n\":1}\r\n{\"n\":2}\r\n{\"n\":3}\r\n");
#endif
  // The caller's file object still names the current file.
  EXPECT_EQ(given->GetPath(), Temp / "srs.events.jsonl");
  EXPECT_EQ(Replay(log), (TReplayed{{"{\"n\":1}", 1}, {"{\"n\":2}", 2}, {"{\"n\":3}", 3}, {"{\"n\":4}", 4}}));
}

// A journal names itself in the segments it gzips: a segment another
// journal gzipped (copied in from another folder, also of this machine) is
// never replayed, found at a spot or visited, and a replay from a spot passes
// it for good; the journal's own segments stay its own in a folder moved
// whole to another machine. The id file comes with the first segment.
TEST_F(JSONLog, ASegmentAnotherJournalGzippedIsNeverReplayed) {
  TStorageJSONLRotatingLineLog* log = Log(2);
  for (const char* line : {"a", "b"}) log->AppendLine(line);
  EXPECT_FALSE(TTempFolder::Exists(Temp / "srs.events.jsonl.id")) << "a log that did not rotate named its journal";
  log->AppendLine("c");
  Settle(log);
  log->Free();
  TTempFolder other;
  TStorageJSONLRotatingLineLog* others =
      New<TStorageJSONLRotatingLineLog>(Root.get(), New<TKovaFile>(Root.get(), nullptr, other / "srs.events.jsonl", Ops),
                                        kDevice, 2);
  TStorageLineSpot inOthers;
  for (const char* line : {"x", "y", "z"}) inOthers = others->AppendLine(line);
  Settle(others);
  std::string othersSegment;
  for (const std::string& name : TTempFolder::Names(other.Path()))
    if (name.ends_with(".gz")) othersSegment = name;
  ASSERT_FALSE(othersSegment.empty());
  const TStorageLineSpot inOthersSegment{othersSegment.substr(0, othersSegment.size() - 3), 0, 3};
  EXPECT_EQ(others->LineAt(inOthersSegment), "x");
  others->Free();
  std::filesystem::copy_file(other / othersSegment, Temp / othersSegment);

  // The folder on another machine.
  log = New<TStorageJSONLRotatingLineLog>(Root.get(), File(), "OTHERmachine0123456789", 2);
  EXPECT_EQ(Replay(log), (TReplayed{{"a", 1}, {"b", 2}, {"c", 3}})) << "another journal's lines were replayed";
  EXPECT_EQ(log->LineAt(inOthersSegment), "");
  TStorageSegmentKeys takenIn;
  EXPECT_EQ(From(log, {}, takenIn), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(KeyOf(takenIn, othersSegment).empty()) << "another journal's segment was not passed for good";
  const int reads = Ops->ReadsOf(othersSegment);
  EXPECT_EQ(From(log, {}, takenIn), (std::vector<std::string>{"c"}));
  EXPECT_EQ(Ops->ReadsOf(othersSegment), reads) << "a segment passed for good was read again";
  // New segments of the moved folder are its own too.
  for (const char* line : {"d", "e"}) log->AppendLine(line);
  Settle(log);
  EXPECT_EQ(SortedLines(Replay(log)), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST_F(JSONLog, ARestartCountsTheLinesAlreadyThere) {
  const struct {
    const char* name;
    std::optional<std::string> existing;  // no value: no file
    int32_t count;
  } cases[] = {
      {"missing", std::nullopt, 0},
      {"empty", "", 0},
      // Split at CR LF, a final line break leaves one more, empty element.
      {"two complete lines", "a\r\nb\r\n", 3},
      {"an open last line", "a\r\nb", 2},
      {"a lone LF, no break", "a\nb", 1},
      {"CR before CR LF", "a\r\r\nb", 2},
      {"a byte-order mark alone", "\xEF\xBB\xBF", 0},
      {"a byte-order mark before a line", "\xEF\xBB\xBF" "a\r\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFolder temp;
    if (c.existing) TTempFolder::WriteBytes(temp / "srs.events.jsonl", *c.existing);
    TKovaFile* file = New<TKovaFile>(Root.get(), nullptr, temp / "srs.events.jsonl", Ops);
    EXPECT_EQ(New<TStorageJSONLRotatingLineLog>(Root.get(), file, kDevice, 3)->LineCount(), c.count);
  }
}

TEST_F(JSONLog, AFullFileFoundAtStartIsRotatedBeforeTheFirstAppend) {
  TTempFolder::WriteBytes(Temp / "srs.events.jsonl", "a\r\nb\r\n");
  TStorageJSONLRotatingLineLog* log = Log(3);
  log->AppendLine("c");
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "srs.events.jsonl"), "c\r\n");
  Settle(log);
  ASSERT_EQ(Segments().size(), 1u);
  EXPECT_EQ(Gunzip(Temp / Segments()[0]), "a\r\nb\r\n");
  EXPECT_EQ(log->LineCount(), 1);
}

TEST_F(JSONLog, AnEmptySegmentLeavesNoFile) {
  TTempFolder::WriteBytes(Temp / "srs.events.jsonl", "a\r\n");
  TStorageJSONLRotatingLineLog* log = Log(2);
  TTempFolder::WriteBytes(Temp / "srs.events.jsonl", "");  // emptied behind the log's back
  log->AppendLine("b");
  Settle(log);
  EXPECT_TRUE(Segments().empty());
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "srs.events.jsonl"), "b\r\n");
}

TEST_F(JSONLog, AFileWithoutExtensionNamesItsSegmentsJsonl) {
  TStorageJSONLRotatingLineLog* log = Log(1, "events");
  log->AppendLine("a");
  log->AppendLine("b");
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "events"), "b\r\n");
  Settle(log);
  const std::vector<std::string> segments = Segments("events");
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_TRUE(segments[0].ends_with("." + kDevice + ".events.jsonl.gz")) << segments[0];
  EXPECT_EQ(Replay(log), (TReplayed{{"a", 1}, {"b", 2}}));
}

TEST_F(JSONLog, CreationChecksItsArguments) {
  const struct {
    bool file;
    std::string device;
    int32_t maxLines;
    const char* message;
  } cases[] = {
      {false, kDevice, 3, "TStorageJSONLRotatingLineLog.Create: AFile cannot be nil"},
      {true, "", 3, "TStorageJSONLRotatingLineLog.Create: ADeviceId cannot be empty"},
      {true, kDevice.substr(1), 3, "TStorageJSONLRotatingLineLog.Create: ADeviceId must be 22 chars"},
      {true, kDevice + "x", 3, "TStorageJSONLRotatingLineLog.Create: ADeviceId must be 22 chars"},
      {true, kDevice, 0, "TStorageJSONLRotatingLineLog.Create: AMaxLines must be > 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    TKovaFile* file = c.file ? File() : nullptr;
    const int owned = Root->OwnedObjectCount();
    EXPECT_NE(RaisedMessage([&] { New<TStorageJSONLRotatingLineLog>(Root.get(), file, c.device, c.maxLines); })
                  .find(c.message),
              std::string::npos);
    EXPECT_EQ(Root->OwnedObjectCount(), owned);  // the half-built log is gone
  }
}

TEST_F(JSONLog, ReplaysEverySegmentInNameOrderThenTheCurrentFile) {
  TStorageJSONLRotatingLineLog* log = Log(100);
  EXPECT_TRUE(Replay(log).empty());

  auto gz = [&](const std::string& name, const std::string& text) {
    const TBytes packed = TCompressionUtils::Compress(TBytes(text.begin(), text.end()), caGZip, clFastest);
    TTempFolder::WriteBytes(Temp / name, std::string(packed.begin(), packed.end()));
  };
  // Names compare with letters as upper case: "b" < "C" < "_", whatever the
  // device; a segment both plain and compressed is read from its .gz alone.
  gz("C.otherDevice.srs.events.jsonl.gz", "c1\r\n");
  gz("b.thisDevice.srs.events.jsonl.gz", "  b1 \r\n \t \r\n\r\nb2\r\n");
  TTempFolder::WriteBytes(Temp / "_.thisDevice.srs.events.jsonl", "u1\r\n");
  gz("_.thisDevice.srs.events.jsonl.gz", "u1\r\nu2\r\n");
  TTempFolder::WriteBytes(Temp / "a.thisDevice.srs.events.jsonl.gz", "not gzip");
  TTempFolder::WriteBytes(Temp / "unrelated.txt", "x\r\n");
  TTempFolder::WriteBytes(Temp / "srs.events.jsonl", "now\r\n");

  EXPECT_EQ(Replay(log), (TReplayed{{"  b1 ", 1}, {"b2", 2}, {"c1", 3}, {"u1", 4}, {"u2", 5}, {"now", 6}}));
}

// A crash can leave the last line without its line break; the next line must
// not be glued to it.
TEST_F(JSONLog, AnInterruptedLineIsEndedBeforeTheNextOne) {
  const struct {
    std::string existing;
    std::string after;
  } cases[] = {
      {"{\"n\":1}\r\n{\"n\":2,\"ca", "{\"n\":1}\r\n{\"n\":2,\"ca\r\n{\"n\":3}\r\n"},
      {"{\"n\":1}\r", "{\"n\":1}\r\n{\"n\":3}\r\n"},
      {"{\"n\":1}\r\n", "{\"n\":1}\r\n{\"n\":3}\r\n"},
      {"", "{\"n\":3}\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.existing);
    TTempFolder::WriteBytes(Temp / "srs.events.jsonl", c.existing);
    TStorageJSONLRotatingLineLog* log = Log(100);
    log->AppendLine("{\"n\":3}");
    EXPECT_EQ(TTempFolder::ReadBytes(Temp / "srs.events.jsonl"), c.after);
    log->AppendLine("{\"n\":4}");
    EXPECT_EQ(TTempFolder::ReadBytes(Temp / "srs.events.jsonl"), c.after + "{\"n\":4}\r\n");
  }
}

TEST_F(JSONLog, AFailedMoveLeavesTheFileAndRetriesAtTheNextAppend) {
  TStorageJSONLRotatingLineLog* log = Log(2);
  log->AppendLine("a");
  log->AppendLine("b");
  Ops->FailMoves = true;
  EXPECT_THROW(log->AppendLine("c"), EFileStreamError);
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "srs.events.jsonl"), "a\r\nb\r\n");
  EXPECT_EQ(log->LineCount(), 2);
  EXPECT_TRUE(Segments().empty());

  Ops->FailMoves = false;
  log->AppendLine("c");
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "srs.events.jsonl"), "c\r\n");
  EXPECT_EQ(Replay(log), (TReplayed{{"a", 1}, {"b", 2}, {"c", 3}}));
}

// A disk that writes in any order could keep the new current file and lose
// the move before it, and with it the moved lines: the folder is synced
// between the two.
TEST_F(JSONLog, ARotationSyncsTheFolderAfterTheMoveBeforeTheNextLine) {
  TStorageJSONLRotatingLineLog* log = Log(2);
  log->AppendLine("a");
  log->AppendLine("b");
  std::vector<std::string> seen;
  Ops->OnSyncFolder = [&](const std::string& APath) {
    const std::vector<std::string> segments = Segments();
    const bool moved = std::any_of(segments.begin(), segments.end(), [&](const std::string& AName) {
      return TTempFolder::ReadBytes(Temp / AName) == "a\r\nb\r\n";
    });
    seen.push_back(APath + (moved ? " after" : " before") + " the move, " +
                   (TTempFolder::Exists(Temp / "srs.events.jsonl") ? "with" : "without") + " a current file");
  };
  log->AppendLine("c");
  Ops->OnSyncFolder = nullptr;
  EXPECT_EQ(seen, std::vector<std::string>{Temp.Path() + " after the move, without a current file"});
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "srs.events.jsonl"), "c\r\n");
}

TEST_F(JSONLog, AFailedCompressionKeepsThePlainSegmentAndStillAppends) {
  TStorageJSONLRotatingLineLog* log = Log(2);
  log->AppendLine("a");
  log->AppendLine("b");
  Ops->FailGzWrites = true;
  log->AppendLine("c");
  Settle(log);
  const std::vector<std::string> segments = Segments();
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_TRUE(segments[0].ends_with(".srs.events.jsonl")) << segments[0];
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / segments[0]), "a\r\nb\r\n");
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "srs.events.jsonl"), "c\r\n");

  // The plain segment is replayed; the next rotation compresses it too.
  EXPECT_EQ(Replay(log), (TReplayed{{"a", 1}, {"b", 2}, {"c", 3}}));
  Ops->FailGzWrites = false;
  log->AppendLine("d");
  log->AppendLine("e");
  Settle(log);
  ASSERT_EQ(Segments().size(), 2u);
  EXPECT_EQ(Gunzip(Temp / (segments[0] + ".gz")), "a\r\nb\r\n");
  const TReplayed replayed = Replay(log);
  ASSERT_EQ(replayed.size(), 5u);
  EXPECT_EQ(replayed.back().first, "e");
  EXPECT_EQ(SortedLines(replayed), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

// Rotations cut short as a crash would cut them: after the .gz was written
// but before the plain segment was deleted, and halfway through writing the
// .gz. Every line is replayed once at every step; the next sweep removes the
// plain twin, a restart's the temporary file, and it compresses the rest.
TEST_F(JSONLog, AnInterruptedRotationReplaysEveryLineOnce) {
  const auto names = [&](const std::string& AEnd) {
    std::vector<std::string> found;
    for (const std::string& name : Segments())
      if (name.ends_with(AEnd)) found.push_back(name);
    return found;
  };
  TStorageJSONLRotatingLineLog* log = Log(2);
  log->AppendLine("a");
  log->AppendLine("b");
  Ops->FailDeletes = true;
  log->AppendLine("c");
  Settle(log);
  // a.gz and its plain twin
  ASSERT_EQ(names(".jsonl.gz").size(), 1u);
  ASSERT_EQ(names(".jsonl").size(), 1u);
  EXPECT_EQ(Replay(log), (TReplayed{{"a", 1}, {"b", 2}, {"c", 3}}));

  log->AppendLine("d");
  Ops->FailDeletes = false;
  Ops->CutGzWrites = true;
  log->AppendLine("e");
  Settle(log);
  Ops->CutGzWrites = false;
  // The twin is gone; the new segment is plain, with a half-written temporary file.
  ASSERT_EQ(names(".jsonl.gz").size(), 1u);
  const std::vector<std::string> plain = names(".jsonl");
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / plain[0]), "c\r\nd\r\n");
  ASSERT_EQ(names(".tmp").size(), 1u);
  const std::vector<std::string> expected{"a", "b", "c", "d", "e"};
  EXPECT_EQ(SortedLines(Replay(log)), expected);

  TStorageJSONLRotatingLineLog* restarted = Log(2);
  Settle(restarted);
  EXPECT_EQ(names(".jsonl.gz").size(), 2u);
  EXPECT_TRUE(names(".jsonl").empty());
  EXPECT_TRUE(names(".tmp").empty());
  EXPECT_EQ(Gunzip(Temp / (plain[0] + ".gz")), "c\r\nd\r\n");
  EXPECT_EQ(SortedLines(Replay(restarted)), expected);
}

// What a kill leaves of rotations, and of nothing else, is settled when the
// log is opened: temporary files of .gz writes go, plain segments (any
// device's) are compressed, a plain twin of a .gz with its lines goes. A .gz
// that cannot be read stays, with its plain twin, and is logged once.
TEST_F(JSONLog, LeftoversOfKilledRotationsAreSettledAtTheNextOpen) {
  const std::string cut = SegmentName(), moved = SegmentName(), twin = SegmentName(),
                    foreignDevice = SegmentName("otherDEVICE0123456789_"), truncated = SegmentName(),
                    damagedTwin = SegmentName();
  TTempFolder::WriteBytes(Temp / cut, "c1\r\nc2\r\n");
  const std::string cutTemporary = PlatformFiles::TemporaryPathBeside(Temp / (cut + ".gz"));
  TTempFolder::WriteBytes(cutTemporary, GzipBytes("c1\r\nc2\r\n").substr(0, 10));
  TTempFolder::WriteBytes(Temp / moved, "m1\r\n");
  TTempFolder::WriteBytes(Temp / twin, "t1\r\n");
  TTempFolder::WriteBytes(Temp / (twin + ".gz"), GzipBytes("t1\r\n"));
  TTempFolder::WriteBytes(Temp / foreignDevice, "f1\r\n");
  const std::string truncatedBytes = GzipBytes("x1\r\n").substr(0, 12);
  TTempFolder::WriteBytes(Temp / (truncated + ".gz"), truncatedBytes);
  TTempFolder::WriteBytes(Temp / damagedTwin, "d1\r\n");
  TTempFolder::WriteBytes(Temp / (damagedTwin + ".gz"), truncatedBytes);
  // Not the log's: names of another form, and another file's temporary file.
  const std::vector<std::pair<std::string, std::string>> foreign{
      {"notes.srs.events.jsonl", "n1\r\n"},
      {cut + ".bak", "b"},
      {cut + ".gz.0a1b2c3d-1.tmp", "o"},
      {PlatformFiles::TemporaryPathBeside(Temp / "learner.json").substr(Temp.Path().size() + 1), "l"},
  };
  for (const auto& [name, bytes] : foreign) TTempFolder::WriteBytes(Temp / name, bytes);
  TTempFolder::WriteBytes(Temp / "srs.events.jsonl", "now\r\n");

  TLogCapture logged;
  TStorageJSONLRotatingLineLog* log = Log(100);
  Settle(log);
  for (const std::string& name : {cut, moved, twin, foreignDevice}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(TTempFolder::Exists(Temp / name));
    EXPECT_TRUE(Gunzip(Temp / (name + ".gz")).has_value());
  }
  EXPECT_EQ(Gunzip(Temp / (cut + ".gz")), "c1\r\nc2\r\n");
  EXPECT_EQ(Gunzip(Temp / (moved + ".gz")), "m1\r\n");
  EXPECT_EQ(Gunzip(Temp / (twin + ".gz")), "t1\r\n");
  EXPECT_FALSE(TTempFolder::Exists(cutTemporary));
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / (truncated + ".gz")), truncatedBytes);
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / (damagedTwin + ".gz")), truncatedBytes);
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / damagedTwin), "d1\r\n");
  for (const auto& [name, bytes] : foreign) EXPECT_EQ(TTempFolder::ReadBytes(Temp / name), bytes) << name;
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "srs.events.jsonl"), "now\r\n");

  // A plain twin is not replayed, its .gz is.
  const std::vector<std::string> expected{"c1", "c2", "f1", "m1", "n1", "now", "t1"};
  EXPECT_EQ(SortedLines(Replay(log)), expected);
  EXPECT_EQ(SortedLines(Replay(log)), expected);
  for (const std::string& damaged : {truncated, damagedTwin}) {
    std::vector<std::string> reports;
    for (const std::string& line : logged.Lines())
      if (line.find(damaged) != std::string::npos) reports.push_back(line);
    EXPECT_EQ(reports.size(), 1u) << damaged;
  }
}

// A power cut can bring back a rotated segment whose delete never reached the
// disk, short, empty or with holes (NUL bytes where its data was lost):
// whatever of it stands at the start of its .gz, but for the holes, goes; one
// with a line the .gz lacks stays.
TEST_F(JSONLog, APlainSegmentWhoseBytesStartItsGzIsDeletedAtTheNextOpen) {
  const std::string whole = "a1\r\na2\r\na3\r\n";
  const std::string hole(4, '\0');
  const struct {
    const char* Name;
    std::string Plain;
    bool Deleted;
  } cases[] = {{"empty", "", true},
               {"whole lines", "a1\r\na2\r\n", true},
               {"cut inside a line", "a1\r\na", true},
               {"all of it", whole, true},
               {"a line lost in a hole", "a1\r\n" + hole + "a3\r\n", true},
               {"all of it lost", std::string(whole.size(), '\0'), true},
               {"a line more", whole + "a4\r\n", false},
               {"other bytes", "a1\r\nb2\r\n", false},
               {"other bytes after a hole", hole + "b2\r\n", false},
               {"a hole past its end", whole + hole, false}};
  std::vector<std::string> names;
  for (const auto& c : cases) {
    names.push_back(SegmentName());
    TTempFolder::WriteBytes(Temp / names.back(), c.Plain);
    TTempFolder::WriteBytes(Temp / (names.back() + ".gz"), GzipBytes(whole));
  }
  Settle(Log(100));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Name);
    EXPECT_EQ(TTempFolder::Exists(Temp / names[i]), !cases[i].Deleted);
    EXPECT_EQ(Gunzip(Temp / (names[i] + ".gz")), whole);
  }
}

// A power cut that undid a rotation's move but kept its .gz leaves the lines
// in both; the current file goes when the log is made, so no line stands twice.
TEST_F(JSONLog, ACurrentFileWhoseLinesStartTheNewestSegmentIsDropped) {
  std::string older = SegmentName(), newest = SegmentName();
  // Made in one millisecond, their order is the random part's.
  if (CompareText(older, newest) > 0) std::swap(older, newest);
  TTempFolder::WriteBytes(Temp / (older + ".gz"), GzipBytes("o1\r\n"));
  TTempFolder::WriteBytes(Temp / (newest + ".gz"), GzipBytes("n1\r\nn2\r\n"));
  for (const std::string& current : {std::string("n1\r\nn2\r\n"), std::string("n1\r\nn")}) {
    TTempFolder::WriteBytes(Temp / "srs.events.jsonl", current);
    TStorageJSONLRotatingLineLog* log = Log(100);
    EXPECT_FALSE(TTempFolder::Exists(Temp / "srs.events.jsonl"));
    EXPECT_EQ(Replay(log), (TReplayed{{"o1", 1}, {"n1", 2}, {"n2", 3}}));
    log->AppendLine("c1");
    EXPECT_EQ(TTempFolder::ReadBytes(Temp / "srs.events.jsonl"), "c1\r\n");
    std::filesystem::remove(Temp / "srs.events.jsonl");
  }
  // Lines of its own, or those of an older segment only, keep it.
  for (const std::string& current : {std::string("n1\r\nn2\r\nc1\r\n"), std::string("o1\r\n")}) {
    TTempFolder::WriteBytes(Temp / "srs.events.jsonl", current);
    Log(100);
    EXPECT_EQ(TTempFolder::ReadBytes(Temp / "srs.events.jsonl"), current);
  }
}

// A log made held reads the folder and changes no file of it, replays
// included: neither the current file that stands in the newest segment goes
// nor a kill's plain segment is gzipped, until it is settled, by its owner
// or by the first append, which then follows what the settling left.
TEST_F(JSONLog, AHeldLogChangesNoFileUntilItIsSettled) {
  std::string older = SegmentName(), newest = SegmentName();
  if (CompareText(older, newest) > 0) std::swap(older, newest);
  const std::string plain = SegmentName();
  const auto folder = [&] {
    std::map<std::string, std::string> files;
    for (const std::string& name : TTempFolder::Names(Temp.Path())) files[name] = TTempFolder::ReadBytes(Temp / name);
    return files;
  };
  for (const bool byAppend : {false, true}) {
    SCOPED_TRACE(byAppend ? "settled by an append" : "settled by its owner");
    std::filesystem::remove_all(Temp.Path());
    std::filesystem::create_directories(Temp.Path());
    TTempFolder::WriteBytes(Temp / (older + ".gz"), GzipBytes("o1\r\n"));
    TTempFolder::WriteBytes(Temp / (newest + ".gz"), GzipBytes("n1\r\nn2\r\n"));
    TTempFolder::WriteBytes(Temp / plain, "p1\r\n");
    TTempFolder::WriteBytes(Temp / "srs.events.jsonl", "n1\r\nn2\r\n");
    const std::map<std::string, std::string> before = folder();
    auto* log = New<TStorageJSONLRotatingLineLog>(Root.get(), File(), kDevice, 100, true);
    EXPECT_EQ(SortedLines(Replay(log)), (std::vector<std::string>{"n1", "n1", "n2", "n2", "o1", "p1"}));
    Settle(log);
    EXPECT_EQ(folder(), before) << "a held log changed a file";
    if (byAppend)
      log->AppendLine("c1");
    else
      log->Settle();
    Settle(log);
    EXPECT_FALSE(TTempFolder::Exists(Temp / plain));
    EXPECT_EQ(Gunzip(Temp / (plain + ".gz")), "p1\r\n");
    EXPECT_EQ(TTempFolder::Exists(Temp / "srs.events.jsonl"), byAppend);
    if (byAppend) {
      EXPECT_EQ(TTempFolder::ReadBytes(Temp / "srs.events.jsonl"), "c1\r\n");
    }
    log->Free();
  }
}

// Only the start of a large newest segment is decompressed, as far as the
// current file reaches; a difference in its last line keeps it.
TEST_F(JSONLog, ACurrentFileIsMatchedAgainstTheStartOfALargerSegment) {
  std::string lines;
  for (int i = 0; i < 6000; ++i) lines += "{\"event_id\":\"" + std::to_string(i * 7919 % 6007) + "\"}\r\n";
  const std::string current = lines.substr(0, lines.find("\r\n", lines.size() / 3) + 2);
  TTempFolder::WriteBytes(Temp / (SegmentName() + ".gz"), GzipBytes(lines));
  std::string changed = current;
  changed[changed.size() - 4] ^= 1;
  for (const auto& [text, dropped] : {std::pair{current, true}, {changed, false}, {current + "c1\r\n", false}}) {
    TTempFolder::WriteBytes(Temp / "srs.events.jsonl", text);
    Log(10000);
    EXPECT_EQ(TTempFolder::Exists(Temp / "srs.events.jsonl"), !dropped) << text.size();
  }
  // A segment damaged past the current file's bytes cannot be replayed: the file stays.
  for (const std::string& name : Segments()) {
    std::string packed = TTempFolder::ReadBytes(Temp / name);
    for (size_t i = packed.size() * 3 / 4; i < packed.size(); ++i) packed[i] ^= 0x5A;
    TTempFolder::WriteBytes(Temp / name, packed);
  }
  TTempFolder::WriteBytes(Temp / "srs.events.jsonl", current);
  Log(10000);
  EXPECT_TRUE(TTempFolder::Exists(Temp / "srs.events.jsonl"));
}

// A replay from a line's spot visits the whole log, also once the line's file
// has become a segment and more came after it; a spot where no whole line
// stands visits nothing, and a segment that cannot be read is skipped and
// given back as taken in: the replay holds, and the next one need not try it.
TEST_F(JSONLog, ReplaysFromTheSpotOfALineWhileItStands) {
  TStorageJSONLRotatingLineLog* log = Log(3);
  const TStorageLineSpot a = log->AppendLine("a");
  const TStorageLineSpot b = log->AppendLine("bb");
  EXPECT_EQ(a.File, b.File);
  EXPECT_EQ(b.Offset, 3);
  EXPECT_EQ(b.Length, 4);
  const auto from = [&](const TStorageLineSpot& ASpot) {
    TStorageSegmentKeys takenIn;
    return From(log, ASpot, takenIn);
  };
  std::vector<std::string> expected{"a", "bb"};
  EXPECT_EQ(from(b), expected);
  expected.insert(expected.end(), {"c", "d"});
  log->AppendLine("c");
  const TStorageLineSpot d = log->AppendLine("d");
  Settle(log);
  ASSERT_EQ(Segments().size(), 1u);
  EXPECT_EQ(b.File + ".gz", Segments()[0]);
  EXPECT_NE(d.File, b.File);
  EXPECT_EQ(d.Offset, 0);
  EXPECT_EQ(from(b), expected);
  EXPECT_EQ(from(d), expected);
  // Another log's spot in the current file.
  const TStorageLineSpot e = Log(3)->AppendLine("e");
  expected.push_back("e");
  EXPECT_EQ(from(e), expected);
  // A spot read from a database may hold anything: numbers past any file, a name of another file.
  constexpr int64_t kFar = std::numeric_limits<int64_t>::max() - 7;
  for (const TStorageLineSpot& missed :
       {TStorageLineSpot{b.File, 4, 4}, TStorageLineSpot{b.File, 3, 3}, TStorageLineSpot{d.File, 3, 4},
        TStorageLineSpot{d.File, 0, 9}, TStorageLineSpot{d.File, kFar, 64}, TStorageLineSpot{d.File, 64, kFar},
        TStorageLineSpot{d.File, -3, 4}, TStorageLineSpot{"../" + d.File, 0, 3}}) {
    SCOPED_TRACE(SpotText(missed));
    EXPECT_EQ(from(missed), std::nullopt);
    EXPECT_TRUE(Visits.empty());
    EXPECT_EQ(log->LineAt(missed), "");
  }
  // Many rotations later the segments follow in the order they were made.
  for (int i = 0; i < 20; ++i) {
    expected.push_back("n" + std::to_string(i));
    log->AppendLine(expected.back());
  }
  Settle(log);
  EXPECT_EQ(from(d), expected);
  // A segment that cannot be read, after the others: skipped, and its key
  // given back, so that a replay with the keys reads none of the others.
  const std::string damagedName = SegmentName() + ".gz";
  const std::string damaged = Temp / damagedName;
  TTempFolder::WriteBytes(damaged, GzipBytes("x\r\n").substr(0, 12));
  TStorageSegmentKeys takenIn;
  EXPECT_EQ(From(log, d, takenIn), expected);
  EXPECT_EQ(std::count_if(takenIn.begin(), takenIn.end(),
                          [&](const std::string& AKey) { return AKey.starts_with(damagedName + "|"); }),
            1);
  const TStorageSegmentKeys given = takenIn;
  EXPECT_NE(From(log, d, takenIn), std::nullopt);
  EXPECT_EQ(takenIn, given);
  std::filesystem::remove(damaged);
  EXPECT_EQ(from(d), expected);
  // The disk kept only a part of the current file.
  const TStorageLineSpot last = log->AppendLine("last");
  TTempFolder::WriteBytes(Temp / "srs.events.jsonl", "la");
  EXPECT_EQ(from(last), std::nullopt);
  EXPECT_TRUE(Visits.empty());
}

// Every line is visited at the spot AppendLine gave it: in a .gz segment, in
// a plain one whose compression failed, in the current file, and after a
// last line left open was ended; with a spot or without.
TEST_F(JSONLog, EachLineIsVisitedAtTheSpotAppendLineGaveIt) {
  TTempFolder::WriteBytes(Temp / "srs.events.jsonl", "open");
  TStorageJSONLRotatingLineLog* log = Log(3);
  std::vector<std::string> lines{"open"};
  std::vector<TStorageLineSpot> spots{{}};
  for (int i = 0; i < 14; ++i) {
    // The last rotation's segment stays plain.
    if (i == 11) {
      Settle(log);
      Ops->FailGzWrites = true;
    }
    lines.push_back(std::string(static_cast<size_t>(i % 4 + 1), static_cast<char>('a' + i)));
    spots.push_back(log->AppendLine(lines.back()));
  }
  Settle(log);
  Ops->FailGzWrites = false;
  const std::vector<std::string> segments = Segments();
  EXPECT_EQ(std::count_if(segments.begin(), segments.end(),
                          [](const std::string& AName) { return !AName.ends_with(".gz"); }),
            1);
  // The line that stood open went to the first segment, ended by the next append.
  spots[0] = {spots[1].File, 0, 6};
  std::vector<std::string> given;
  for (const TStorageLineSpot& spot : spots) given.push_back(SpotText(spot));
  const struct {
    const char* Name;
    TStorageLineSpot Spot;
  } cases[] = {{"no spot", {}}, {"the first appended line's", spots[1]}, {"the last line's", spots.back()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TStorageSegmentKeys takenIn;
    EXPECT_EQ(From(log, c.Spot, takenIn), lines);
    std::vector<std::string> visited;
    for (const auto& [line, at] : Visits) visited.push_back(SpotText(at));
    EXPECT_EQ(visited, given);
  }
}

// A replay reads no segment the caller has taken in, wherever it stands,
// except the spot's own; it visits every line of the others, also before the
// spot, then the current file's, and gives back every segment's key.
TEST_F(JSONLog, AReplayReadsAndVisitsTheSegmentsNotTakenIn) {
  TStorageJSONLRotatingLineLog* log = Log(2);
  std::vector<TStorageLineSpot> spots;
  for (const char* line : {"a", "b", "c", "d", "e", "f", "g"}) spots.push_back(log->AppendLine(line));
  Settle(log);
  // The segments in the order they were made: [a b] [c d] [e f]; the current file holds g.
  TStorageSegmentKeys made;
  ASSERT_TRUE(log->TakeReadableSegments(made));
  std::vector<std::string> names, keys;
  for (size_t first : {0u, 2u, 4u}) {
    names.push_back(spots[first].File + ".gz");
    keys.push_back(KeyOf(made, names.back()));
    ASSERT_FALSE(keys.back().empty()) << names.back();
  }
  const struct {
    const char* Name;
    size_t Spot;                  // the line's index
    std::vector<size_t> TakenIn;  // the segments'
    std::vector<std::string> Visited;
  } cases[] = {
      {"none taken in", 6, {}, {"a", "b", "c", "d", "e", "f", "g"}},
      {"the older two taken in", 6, {0, 1}, {"e", "f", "g"}},
      {"one before the spot's file not taken in", 6, {0, 2}, {"c", "d", "g"}},
      {"the spot's segment taken in", 3, {0, 1, 2}, {"c", "d", "g"}},
      {"the later ones taken in", 0, {1, 2}, {"a", "b", "g"}},
      {"all taken in, the spot in the middle", 2, {0, 1, 2}, {"c", "d", "g"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TStorageSegmentKeys takenIn;
    for (size_t segment : c.TakenIn) takenIn.insert(keys[segment]);
    Ops->ResetCounts();
    EXPECT_EQ(From(log, spots[c.Spot], takenIn), c.Visited);
    for (const auto& [line, spot] : Visits)
      EXPECT_EQ(SpotText(spot), SpotText(spots[static_cast<size_t>(line[0] - 'a')])) << line;
    for (size_t segment = 0; segment < names.size(); ++segment) {
      const bool skipped = std::count(c.TakenIn.begin(), c.TakenIn.end(), segment) > 0 && segment != c.Spot / 2;
      EXPECT_EQ(Ops->ReadsOf(names[segment]), skipped ? 0 : 1) << names[segment];
    }
    EXPECT_EQ(takenIn, TStorageSegmentKeys(keys.begin(), keys.end()));
  }
}

// Without a spot a replay checks nothing: it visits every segment not taken
// in and the current file, skips a segment that cannot be read (logged once)
// and gives back its key as taken in, and drops the key of one that is gone.
TEST_F(JSONLog, AReplayWithoutASpotVisitsWhatItCanRead) {
  TStorageJSONLRotatingLineLog* log = Log(2);
  for (const char* line : {"a", "b", "c", "d"}) log->AppendLine(line);
  const TStorageLineSpot e = log->AppendLine("e");
  Settle(log);
  TStorageSegmentKeys made;
  ASSERT_TRUE(log->TakeReadableSegments(made));
  ASSERT_EQ(made.size(), 2u);
  // After the log's: a plain segment with a hole, which a replay from a spot
  // after it would fail on, then one that cannot be read.
  const std::string holed = SegmentName(), damaged = SegmentName() + ".gz";
  TTempFolder::WriteBytes(Temp / holed, "h\r\n" + std::string(3, '\0') + "\r\n");
  TTempFolder::WriteBytes(Temp / damaged, GzipBytes("x\r\n").substr(0, 12));
  const std::string oldest = *std::min_element(
      made.begin(), made.end(), [](const std::string& A, const std::string& B) { return CompareCompactIds(A, B) < 0; });
  const std::string gone = SegmentName() + ".gz|10|1000";
  TLogCapture logged;
  const struct {
    const char* Name;
    TStorageSegmentKeys TakenIn;
    std::vector<std::string> Visited;
  } cases[] = {
      {"the oldest taken in, a gone one too", {oldest, gone}, {"c", "d", "h", "e"}},
      {"none taken in", {}, {"a", "b", "c", "d", "h", "e"}},
  };
  TStorageSegmentKeys readable = made;
  // A plain segment by its name and size.
  readable.insert(holed + "|8");
  const TFileSizeAndDate stamp = TStandardFileOperations().GetFileSizeAndModifiedDate(Temp / damaged);
  readable.insert(damaged + "|" + std::to_string(stamp.Size) + "|" + std::to_string(DateTimeToUnixMillis(stamp.ModifiedDate)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TStorageSegmentKeys takenIn = c.TakenIn;
    EXPECT_EQ(From(log, {}, takenIn), c.Visited);
    EXPECT_EQ(takenIn, readable);
  }
  // From e's spot the hole before it fails the replay.
  TStorageSegmentKeys takenIn = made;
  EXPECT_EQ(From(log, e, takenIn), std::nullopt);
  std::vector<std::string> reports;
  for (const std::string& line : logged.Lines())
    if (line.find(damaged) != std::string::npos) reports.push_back(line);
  EXPECT_EQ(reports.size(), 1u);
}

// A replay streams: a segment is read when its turn comes, once the lines
// before it were visited, so that a start far behind holds the spot's file
// and one segment at a time.
TEST_F(JSONLog, AReplayReadsEachSegmentWhenItsTurnComes) {
  TStorageJSONLRotatingLineLog* log = Log(2);
  std::vector<TStorageLineSpot> spots;
  for (int i = 0; i < 41; ++i) spots.push_back(log->AppendLine("n" + std::to_string(i)));
  Settle(log);
  ASSERT_EQ(Segments().size(), 20u);
  // The spot in the first segment, in the middle one, in the current file.
  for (const size_t spotSegment : {0u, 10u, 20u}) {
    SCOPED_TRACE(spotSegment);
    Ops->ResetCounts();
    std::vector<int> readsAtFirstLines;
    TStorageSegmentKeys none;
    ASSERT_TRUE(log->ProcessLinesFrom(
        spots[std::min<size_t>(spotSegment * 2 + 1, 40)],
        [&](const std::string&, const TStorageLineSpot& AAt) {
          if (AAt.Offset == 0) readsAtFirstLines.push_back(Ops->ReadsEndingWith(".gz"));
        },
        none));
    // The spot's segment is read first, each other one at its turn; the
    // current file after all.
    std::vector<int> expected;
    for (size_t segment = 0; segment < 20; ++segment)
      expected.push_back(static_cast<int>(segment) + 1 + (segment < spotSegment && spotSegment < 20 ? 1 : 0));
    expected.push_back(20);
    EXPECT_EQ(readsAtFirstLines, expected);
  }
}

// A hole (NUL bytes where a power cut kept a file's size but lost what was
// written) before a spot may have held any lines: a replay from the spot
// fails, visiting nothing, whether the hole is in the spot's own file or in
// a segment made before it, and leaves the caller's keys as they were; a
// hole after the spot is no reason to fail.
TEST_F(JSONLog, AHoleBeforeASpotReplaysNothing) {
  TStorageJSONLRotatingLineLog* log = Log(2);
  for (const char* line : {"a", "b", "c"}) log->AppendLine(line);
  const TStorageLineSpot d = log->AppendLine("d");
  Settle(log);
  ASSERT_EQ(Segments().size(), 1u);
  const std::string current = Temp / "srs.events.jsonl", segment = Temp / Segments()[0];
  const std::string currentBytes = TTempFolder::ReadBytes(current), segmentBytes = TTempFolder::ReadBytes(segment);
  // Put back with its time too, so that its key holds again.
  const TDateTime segmentWritten = Ops->GetFileModifiedDate(segment);
  const std::string hole(3, '\0');
  TStorageSegmentKeys takenIn;
  ASSERT_EQ(From(log, d, takenIn), (std::vector<std::string>{"a", "b", "c", "d"}));
  const TStorageSegmentKeys known = takenIn;
  const struct {
    const char* Name;
    std::string Path, Bytes;
    std::optional<std::vector<std::string>> Visited;
  } cases[] = {
      {"in the spot's file", current, std::string(1, '\0') + "\r\nd\r\n", std::nullopt},
      {"in a segment before", segment, GzipBytes("a\r\n" + hole), std::nullopt},
      {"in a plain segment before", Temp / SegmentName(), "x\r\n" + hole, std::nullopt},
      {"after the spot", current, currentBytes + hole, std::vector<std::string>{"c", "d"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempFolder::WriteBytes(c.Path, c.Bytes);
    takenIn = known;
    EXPECT_EQ(From(log, d, takenIn), c.Visited);
    if (!c.Visited) {
      EXPECT_TRUE(Visits.empty());
      EXPECT_EQ(takenIn, known);
    }
    TTempFolder::WriteBytes(current, currentBytes);
    TTempFolder::WriteBytes(segment, segmentBytes);
    Ops->SetFileModifiedDate(segment, segmentWritten);
    if (c.Path != current && c.Path != segment) std::filesystem::remove(c.Path);
  }
}

// A line before a spot that fails the caller's check (a power cut ran it into
// the tail of another or cut it short, leaving no hole) may have been the only
// line of a record of the caller's: a replay from the spot fails, whether the
// line is in the spot's own file or in a segment read that was made before
// it. Only what the replay reads is checked: the lines of a segment taken in
// are not, nor is a line after the spot a reason to fail.
TEST_F(JSONLog, ALineBeforeASpotThatFailsTheCallersCheckReplaysNothing) {
  TStorageJSONLRotatingLineLog* log = Log(3);
  for (const char* line : {"a", "b", "c", "d"}) log->AppendLine(line);
  const TStorageLineSpot e = log->AppendLine("e");
  Settle(log);
  ASSERT_EQ(Segments().size(), 1u);
  const std::string current = Temp / "srs.events.jsonl", segment = Temp / Segments()[0];
  const std::string currentBytes = TTempFolder::ReadBytes(current);
  std::vector<std::string> checked;
  // How many lines had been visited when each line was checked.
  std::vector<size_t> visitedAtCheck;
  // A line reads whole unless it opens with '#'.
  const TTextLineCheck whole = [&](const std::string& ALine) {
    checked.push_back(ALine);
    visitedAtCheck.push_back(Visits.size());
    return !ALine.starts_with("#");
  };
  TStorageSegmentKeys takenIn;
  const auto from = [&] {
    checked.clear();
    visitedAtCheck.clear();
    return From(log, e, takenIn, whole);
  };
  ASSERT_EQ(from(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  // The spot's file first, before any line is visited; then each line of a
  // segment just before its visit.
  EXPECT_EQ(checked, (std::vector<std::string>{"d", "a", "b", "c"}));
  EXPECT_EQ(visitedAtCheck, (std::vector<size_t>{0, 0, 1, 2}));
  const TStorageSegmentKeys known = takenIn;
  ASSERT_EQ(from(), (std::vector<std::string>{"d", "e"}));
  EXPECT_EQ(checked, (std::vector<std::string>{"d"})) << "a segment taken in was checked";
  const struct {
    const char* Name;
    std::string Path, Bytes;
    std::optional<std::vector<std::string>> Visited;
    // Visited before the replay failed: the caller discards them.
    std::vector<std::string> VisitedFirst;
  } cases[] = {
      {"in the spot's file", current, "#\r\ne\r\n", std::nullopt, {}},
      {"in a segment before", segment, GzipBytes("a\r\n#bc\r\n"), std::nullopt, {"a"}},
      {"in a plain segment before", Temp / SegmentName(), "#x\r\n", std::nullopt, {}},
      {"after the spot", current, currentBytes + "#f\r\n", std::vector<std::string>{"d", "e", "#f"}, {}},
  };
  const std::string segmentBytes = TTempFolder::ReadBytes(segment);
  // Put back with its time too, so that its key holds again.
  const TDateTime segmentWritten = Ops->GetFileModifiedDate(segment);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempFolder::WriteBytes(c.Path, c.Bytes);
    takenIn = known;
    EXPECT_EQ(from(), c.Visited);
    if (!c.Visited) {
      std::vector<std::string> visited;
      for (const auto& [line, spot] : Visits) visited.push_back(line);
      EXPECT_EQ(visited, c.VisitedFirst);
      EXPECT_EQ(takenIn, known);
    }
    TTempFolder::WriteBytes(current, currentBytes);
    TTempFolder::WriteBytes(segment, segmentBytes);
    Ops->SetFileModifiedDate(segment, segmentWritten);
    if (c.Path != current && c.Path != segment) std::filesystem::remove(c.Path);
  }
}

// A replay from a spot takes the segments whose keys it is given as taken
// in, and gives back the key of every segment taken in now, as the worker
// gives those it wrote; a segment whose size or time of last write changed
// since is read again.
TEST_F(JSONLog, AReplayFromASpotReadsOnlySegmentsWhoseKeysItLacks) {
  TStorageJSONLRotatingLineLog* log = Log(2);
  for (const char* line : {"a", "b", "c", "d", "e"}) log->AppendLine(line);
  Settle(log);
  const TStorageLineSpot f = log->AppendLine("f");
  std::vector<std::string> segments = Segments();
  ASSERT_EQ(segments.size(), 2u);
  // The first made first: [a b], then [c d].
  std::sort(segments.begin(), segments.end(),
            [](const std::string& A, const std::string& B) { return CompareCompactIds(A, B) < 0; });
  // The worker read back what it wrote, and hands that out once.
  TStorageSegmentKeys made;
  EXPECT_TRUE(log->TakeReadableSegments(made));
  EXPECT_FALSE(log->TakeReadableSegments(made));
  EXPECT_EQ(made.size(), 2u);
  TStorageSegmentKeys takenIn;
  const auto from = [&] { return From(log, f, takenIn); };
  EXPECT_EQ(from(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
  EXPECT_EQ(takenIn, made);
  for (const std::string& segment : segments) EXPECT_FALSE(KeyOf(takenIn, segment).empty()) << segment;

  const std::string path = Temp / segments[0];
  const std::string bytes = TTempFolder::ReadBytes(path);
  // Through the log's own file operations: the time then comes back as the key reads it.
  const TDateTime written = Ops->GetFileModifiedDate(path);
  const auto restore = [&] {
    TTempFolder::WriteBytes(path, bytes);
    Ops->SetFileModifiedDate(path, written);
  };
  // Nothing of the file that its key shows changed: it is not read again.
  TTempFolder::WriteBytes(path, std::string(bytes.size(), 'x'));
  Ops->SetFileModifiedDate(path, written);
  const std::vector<std::string> current{"e", "f"};
  EXPECT_EQ(from(), current);
  const struct {
    const char* Name;
    std::function<void()> Change;
  } changes[] = {
      {"cut short", [&] {
         TTempFolder::WriteBytes(path, bytes.substr(0, bytes.size() / 2));
         Ops->SetFileModifiedDate(path, written);
       }},
      {"rewritten at its size", [&] {
         TTempFolder::WriteBytes(path, std::string(bytes.size(), 'x'));
         Ops->SetFileModifiedDate(path, written + 2.0 / 86400);
       }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.Name);
    change.Change();
    EXPECT_EQ(from(), std::nullopt);
    EXPECT_EQ(takenIn, made) << "a failed replay changed the keys";
    restore();
    EXPECT_EQ(from(), current);
  }
  // A segment that is gone took lines the caller may lack: nothing is visited
  // and its key stays, until the caller, once it has what it lacked, takes
  // the keys of what is there from a replay without a spot.
  std::filesystem::remove(path);
  EXPECT_EQ(from(), std::nullopt);
  EXPECT_TRUE(Visits.empty());
  EXPECT_EQ(takenIn, made);
  takenIn.clear();
  EXPECT_EQ(From(log, {}, takenIn), (std::vector<std::string>{"c", "d", "e", "f"}));
  ASSERT_EQ(takenIn.size(), 1u);
  EXPECT_TRUE(takenIn.begin()->starts_with(segments[1] + "|"));
  EXPECT_EQ(from(), current);
}

// A start (the log made, its first sweep, its first replay from a spot) lists
// the folder once and reads each segment at most once: a new one once, also
// when the current file is checked against it as the newest, and one whose
// key the caller holds only for that check.
TEST_F(JSONLog, AStartListsTheFolderOnceAndReadsOnlyWhatItLacks) {
  const struct {
    const char* Name;
    bool NewIsNewest;  // by name, as the current file's check takes it
  } cases[] = {{"the new segment is the newest", true}, {"a known segment is the newest", false}};
  int32_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string base = "start" + std::to_string(++n) + ".jsonl";
    TStorageJSONLRotatingLineLog* log = Log(2, base);
    for (const char* line : {"a", "b", "c", "d"}) log->AppendLine(line);
    const TStorageLineSpot e = log->AppendLine("e");
    Settle(log);
    TStorageSegmentKeys known;
    ASSERT_TRUE(log->TakeReadableSegments(known));
    log->Free();
    std::vector<std::string> segments = Segments(base);
    std::erase_if(segments, [&](const std::string& AName) { return AName.find(base) == std::string::npos; });
    ASSERT_EQ(segments.size(), 2u);
    const std::string newestKnown = std::max(segments[0], segments[1], [](const auto& A, const auto& B) {
      return CompareText(A, B) < 0;
    });
    std::string added;
    do {
      added = NewCompactUuidv7() + "." + kDevice + "." + base + ".gz";
    } while ((CompareText(added, newestKnown) > 0) != c.NewIsNewest);
    TTempFolder::WriteBytes(Temp / added, GzipBytes("x\r\n"));
    Ops->ResetCounts();

    TStorageJSONLRotatingLineLog* started = Log(2, base);
    TStorageSegmentKeys takenIn = known;
    EXPECT_EQ(From(started, e, takenIn), (std::vector<std::string>{"x", "e"}));
    Settle(started);
    EXPECT_EQ(takenIn.size(), 3u);
    EXPECT_EQ(Ops->Listings, 1);
    EXPECT_EQ(Ops->ReadsOf(added), 1);
    for (const std::string& segment : segments)
      EXPECT_EQ(Ops->ReadsOf(segment), segment == newestKnown && !c.NewIsNewest ? 1 : 0) << segment;
  }
}

// A segment the log made goes missing: removed, replaced by a folder, or
// never on the disk (a power cut lost its move but kept the current file made
// after it). A replay from a later spot then visits nothing, even before the
// segment was compressed, until the caller takes the keys of what is there.
TEST_F(JSONLog, AReplayFromASpotNoticesAMissingSegment) {
  const struct {
    const char* Name;
    bool Newest;
    bool Plain;   // lost before its compression
    bool Folder;  // a folder takes its name
  } cases[] = {
      {"oldest removed", false, false, false},
      {"newest removed", true, false, false},
      {"oldest replaced by a folder", false, false, true},
      {"newest's move lost before its compression", true, true, false},
  };
  int32_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string base = "log" + std::to_string(++n) + ".jsonl";
    TStorageJSONLRotatingLineLog* log = Log(2, base);
    TStorageSegmentKeys takenIn;
    for (const char* line : {"a", "b", "c"}) log->AppendLine(line);
    Settle(log);
    Ops->FailGzWrites = c.Plain;
    log->AppendLine("d");
    const TStorageLineSpot e = log->AppendLine("e");
    Settle(log);
    Ops->FailGzWrites = false;
    log->TakeReadableSegments(takenIn);
    const auto from = [&] { return From(log, e, takenIn); };
    ASSERT_EQ(from(), std::vector<std::string>{"e"});
    std::vector<std::string> segments = Segments(base);
    std::erase_if(segments, [&](const std::string& AName) { return AName.find(base) == std::string::npos; });
    ASSERT_EQ(segments.size(), 2u);
    // The first made first, by the time in their ids.
    std::sort(segments.begin(), segments.end(),
              [](const std::string& A, const std::string& B) { return CompareCompactIds(A, B) < 0; });
    const std::string gone = Temp / segments[c.Newest ? 1 : 0];
    ASSERT_EQ(gone.ends_with(".gz"), !c.Plain);
    std::filesystem::remove(gone);
    if (c.Folder) std::filesystem::create_directory(gone);
    const TStorageSegmentKeys given = takenIn;
    EXPECT_EQ(from(), std::nullopt);
    EXPECT_TRUE(Visits.empty());
    EXPECT_EQ(takenIn, given);
    // The caller that wrote the lost lines again reads without a spot; it
    // then finds the spot again.
    TStorageSegmentKeys there;
    ASSERT_TRUE(From(log, {}, there));
    EXPECT_EQ(there.size(), 1u);
    takenIn = there;
    EXPECT_EQ(from(), std::vector<std::string>{"e"});
  }
}

// A segment taken in while still plain, then cut at a line end (a file
// system that keeps the size of its last metadata commit), lost lines the
// caller took in, also once it is gzipped as the next sweep does: a replay
// from a later spot visits nothing. The same segment gzipped whole is read
// as any new file.
TEST_F(JSONLog, AReplayFromASpotNoticesAPlainSegmentCutAfterItWasTakenIn) {
  const struct {
    const char* Name;
    bool Cut;
    bool Gzipped;
    bool Noticed;
  } cases[] = {
      {"cut, still plain", true, false, true},
      {"cut, then gzipped", true, true, true},
      {"gzipped whole", false, true, false},
  };
  int32_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string base = "plain" + std::to_string(++n) + ".jsonl";
    TStorageJSONLRotatingLineLog* log = Log(2, base);
    for (const char* line : {"a", "b", "c"}) log->AppendLine(line);
    Settle(log);
    Ops->FailGzWrites = true;
    log->AppendLine("d");
    const TStorageLineSpot e = log->AppendLine("e");
    Settle(log);
    Ops->FailGzWrites = false;
    TStorageSegmentKeys takenIn;
    log->TakeReadableSegments(takenIn);
    const auto from = [&] { return From(log, e, takenIn); };
    ASSERT_EQ(from(), std::vector<std::string>{"e"});
    std::vector<std::string> plain = Segments(base);
    std::erase_if(plain, [&](const std::string& AName) { return !AName.ends_with(base); });
    ASSERT_EQ(plain.size(), 1u);
    const std::string path = Temp / plain[0];
    const std::string text = c.Cut ? "c\r\n" : "c\r\nd\r\n";
    ASSERT_EQ(TTempFolder::ReadBytes(path), "c\r\nd\r\n");
    TTempFolder::WriteBytes(path, text);
    if (c.Gzipped) {
      TTempFolder::WriteBytes(path + ".gz", GzipBytes(text));
      std::filesystem::remove(path);
    }
    const TStorageSegmentKeys given = takenIn;
    if (c.Noticed) {
      EXPECT_EQ(from(), std::nullopt);
      EXPECT_TRUE(Visits.empty());
      EXPECT_EQ(takenIn, given);
    } else {
      EXPECT_EQ(from(), (std::vector<std::string>{"c", "d", "e"}));
    }
  }
}

// An append that fails raises with the file's name, and the next one that
// gets through starts on a line of its own.
TEST_F(JSONLog, AFailedAppendNamesTheFile) {
  TStorageJSONLRotatingLineLog* log = Log(100);
  std::filesystem::create_directories(Temp / "srs.events.jsonl");
  const std::string message = RaisedMessage([&] { log->AppendLine("a1"); });
  EXPECT_TRUE(message.starts_with("Cannot append a line to " + Temp / "srs.events.jsonl" + ": ")) << message;
  std::filesystem::remove(Temp / "srs.events.jsonl");
  log->AppendLine("a2");
  EXPECT_EQ(Replay(log), (TReplayed{{"a2", 1}}));

  TStorageJSONLRotatingLineLog* rotating = Log(1, "other.jsonl");
  rotating->AppendLine("b1");
  Ops->FailMoves = true;
  const std::string refused = RaisedMessage([&] { rotating->AppendLine("b2"); });
  EXPECT_TRUE(refused.starts_with("Cannot append a line to " + Temp / "other.jsonl" + ": ")) << refused;
}

// The compression runs on the log's worker: an append returns while it is
// held. Freeing the log waits for the segment in hand; one left over is
// compressed at the next open.
TEST_F(JSONLog, RotationsCompressOffTheCallersThreadAndFreeingFinishesTheWorker) {
  TStorageJSONLRotatingLineLog* log = Log(1);
  Ops->HoldGzWrites = true;
  log->AppendLine("a");
  log->AppendLine("b");
  ASSERT_TRUE(Ops->GzWriteHeld.WaitFor(kWorkerWait));
  log->AppendLine("c");
  EXPECT_EQ(Ops->GzWritesDone, 0);
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "srs.events.jsonl"), "c\r\n");
  EXPECT_FALSE(log->WaitForWorker(0));

  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Ops->ReleaseGzWrites.SetEvent();
  });
  log->Free();
  releaser.join();
  // The held write was finished, not cut off; the other segment may be
  // either, whole.
  EXPECT_GE(Ops->GzWritesDone, 1);
  std::vector<std::string> contents;
  bool heldOneWritten = false;
  for (const std::string& name : Segments()) {
    SCOPED_TRACE(name);
    if (!name.ends_with(".gz")) {
      contents.push_back(TTempFolder::ReadBytes(Temp / name));
      continue;
    }
    const std::optional<std::string> text = Gunzip(Temp / name);
    ASSERT_TRUE(text.has_value());
    contents.push_back(*text);
    heldOneWritten = heldOneWritten || *text == "a\r\n";
  }
  EXPECT_TRUE(heldOneWritten);
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"a\r\n", "b\r\n"}));

  TStorageJSONLRotatingLineLog* reopened = Log(1);
  Settle(reopened);
  for (const std::string& name : Segments()) EXPECT_TRUE(name.ends_with(".gz")) << name;
  const TReplayed replayed = Replay(reopened);
  ASSERT_EQ(replayed.size(), 3u);
  EXPECT_EQ(replayed.back().first, "c");
  EXPECT_EQ(SortedLines(replayed), (std::vector<std::string>{"a", "b", "c"}));
}

// Replays run while the worker turns segments into .gz files; each sees every
// line once.
TEST_F(JSONLog, ReplaysDuringCompressionSeeEveryLineOnce) {
  TStorageJSONLRotatingLineLog* log = Log(1);
  std::vector<std::string> expected;
  for (int32_t n = 1; n <= 24; ++n) {
    const std::string line = "{\"n\":" + std::to_string(n) + "}";
    log->AppendLine(line);
    expected.push_back(line);
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(SortedLines(Replay(log)), expected);
  }
  Settle(log);
  EXPECT_EQ(Segments().size(), 23u);
  for (const std::string& name : Segments()) EXPECT_TRUE(name.ends_with(".gz")) << name;
}

}  // namespace
}  // namespace Kova
