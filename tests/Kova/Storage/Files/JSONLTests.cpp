#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "Kova.Core.UUIDv7.h"
#include "Kova.Net.Compression.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.FileSystem.h"
#include "Kova.Storage.JSONL.h"
#include "Kova.Platform.Files.h"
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
// leave them) or the deletes on request.
class TFaultyFileOperations : public TStandardFileOperations {
public:
  bool FailMoves = false;
  bool FailGzWrites = false;
  bool CutGzWrites = false;
  bool FailDeletes = false;
  void MoveFile(const std::string& ASource, const std::string& ADest) override {
    if (FailMoves) throw EInOutError("move refused");
    TStandardFileOperations::MoveFile(ASource, ADest);
  }
  void WriteBinaryFile(const std::string& APath, const TBytes& AContent) override {
    if (CutGzWrites && APath.ends_with(".gz"))
      TTempFolder::WriteBytes(PlatformFiles::TemporaryPathBeside(APath),
                              std::string(AContent.begin(), AContent.begin() + AContent.size() / 2));
    if ((FailGzWrites || CutGzWrites) && APath.ends_with(".gz")) throw EInOutError("disk full");
    TStandardFileOperations::WriteBinaryFile(APath, AContent);
  }
  void DeleteFile(const std::string& APath) override {
    if (FailDeletes) throw EInOutError("delete refused");
    TStandardFileOperations::DeleteFile(APath);
  }
};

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
  // The folder's names other than the current file's.
  std::vector<std::string> Segments(const std::string& current = "srs.events.jsonl") {
    std::vector<std::string> names = TTempFolder::Names(Temp.Path());
    std::erase(names, current);
    return names;
  }
  static TReplayed Replay(IStorageLineLog* log) {
    TReplayed lines;
    log->ProcessLines([&](const std::string& line, int32_t number) { lines.emplace_back(line, number); }, 4096);
    return lines;
  }
  static std::string Gunzip(const std::string& path) {
    const std::string bytes = TTempFolder::ReadBytes(path);
    const TBytes packed(bytes.begin(), bytes.end());
    const TBytes plain = TCompressionUtils::Decompress(packed, caGZip);
    return std::string(plain.begin(), plain.end());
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
  ASSERT_EQ(Segments().size(), 1u);
  EXPECT_EQ(Gunzip(Temp / Segments()[0]), "a\r\nb\r\n");
  EXPECT_EQ(log->LineCount(), 1);
}

TEST_F(JSONLog, AnEmptySegmentLeavesNoFile) {
  TTempFolder::WriteBytes(Temp / "srs.events.jsonl", "a\r\n");
  TStorageJSONLRotatingLineLog* log = Log(2);
  TTempFolder::WriteBytes(Temp / "srs.events.jsonl", "");  // emptied behind the log's back
  log->AppendLine("b");
  EXPECT_TRUE(Segments().empty());
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "srs.events.jsonl"), "b\r\n");
}

TEST_F(JSONLog, AFileWithoutExtensionNamesItsSegmentsJsonl) {
  TStorageJSONLRotatingLineLog* log = Log(1, "events");
  log->AppendLine("a");
  log->AppendLine("b");
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "events"), "b\r\n");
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
  EXPECT_THROW(log->AppendLine("c"), EInOutError);
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "srs.events.jsonl"), "a\r\nb\r\n");
  EXPECT_EQ(log->LineCount(), 2);
  EXPECT_TRUE(Segments().empty());

  Ops->FailMoves = false;
  log->AppendLine("c");
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "srs.events.jsonl"), "c\r\n");
  EXPECT_EQ(Replay(log), (TReplayed{{"a", 1}, {"b", 2}, {"c", 3}}));
}

TEST_F(JSONLog, AFailedCompressionKeepsThePlainSegmentAndStillAppends) {
  TStorageJSONLRotatingLineLog* log = Log(2);
  log->AppendLine("a");
  log->AppendLine("b");
  Ops->FailGzWrites = true;
  log->AppendLine("c");
  const std::vector<std::string> segments = Segments();
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_TRUE(segments[0].ends_with(".srs.events.jsonl")) << segments[0];
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / segments[0]), "a\r\nb\r\n");
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / "srs.events.jsonl"), "c\r\n");

  // Later rotations compress again; the plain segment is still replayed.
  Ops->FailGzWrites = false;
  log->AppendLine("d");
  log->AppendLine("e");
  EXPECT_EQ(Segments().size(), 2u);
  // The two segments come in the order of their random ids.
  std::vector<std::string> lines;
  std::vector<int32_t> numbers;
  for (const auto& [line, number] : Replay(log)) {
    lines.push_back(line);
    numbers.push_back(number);
  }
  EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines.back(), "e");
  std::sort(lines.begin(), lines.end() - 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

// Rotations cut short as a crash would cut them: after the .gz was written
// but before the plain segment was deleted, and halfway through writing the
// .gz. Every line is replayed once, and a restart removes the plain twin.
TEST_F(JSONLog, AnInterruptedRotationReplaysEveryLineOnce) {
  TStorageJSONLRotatingLineLog* log = Log(2);
  log->AppendLine("a");
  log->AppendLine("b");
  Ops->FailDeletes = true;
  log->AppendLine("c");  // a.gz and its plain twin
  log->AppendLine("d");
  Ops->FailDeletes = false;
  Ops->CutGzWrites = true;
  log->AppendLine("e");  // a plain segment and a half-written temporary file
  Ops->CutGzWrites = false;
  const auto names = [&](const std::string& AEnd) {
    std::vector<std::string> found;
    for (const std::string& name : Segments())
      if (name.ends_with(AEnd)) found.push_back(name);
    return found;
  };
  ASSERT_EQ(names(".jsonl.gz").size(), 1u);
  ASSERT_EQ(names(".jsonl").size(), 2u);
  ASSERT_EQ(names(".tmp").size(), 1u);
  // Segments come in the order of their random ids.
  const auto sorted = [](const TReplayed& AReplayed) {
    std::vector<std::string> lines;
    for (const auto& entry : AReplayed) lines.push_back(entry.first);
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  const std::vector<std::string> expected{"a", "b", "c", "d", "e"};
  EXPECT_EQ(sorted(Replay(log)), expected);

  TStorageJSONLRotatingLineLog* restarted = Log(2);
  EXPECT_EQ(names(".jsonl.gz").size(), 1u);
  const std::vector<std::string> plain = names(".jsonl");
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(TTempFolder::ReadBytes(Temp / plain[0]), "c\r\nd\r\n");  // the one never compressed stays
  EXPECT_EQ(sorted(Replay(restarted)), expected);
}

}  // namespace
}  // namespace Kova
