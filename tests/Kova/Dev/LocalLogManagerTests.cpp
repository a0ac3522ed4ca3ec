// The local log-file sink on a settable clock: rollover by size and by UTC
// date with the names of the new files, the byte count of an existing file,
// the flush every tenth write, and its failures: a failed write reopens the
// same file and keeps what was written, a failed open leaves no file, a failed
// rollover keeps writing to the old one.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Kova.Dev.LogManager.Local.h"
#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Files.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.Folder.h"
#include "RaisedMessage.h"
#include "TempFolder.h"
#include "TestRoot.h"
#include "TrackedNames.h"

namespace Kova {
namespace {

using Lines = std::vector<std::string>;
using Testing::TTempFolder;
using Testing::TTestRoot;

int64_t UtcMillis(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  return DateTimeToUnixMillis(EncodeDateTime({year, month, day, hour, minute, second, millisecond}));
}

// The smart folder's own calls, with faults a test switches on: a stream
// whose writes fail, an open that fails; opens and flushes are counted.
struct TFaults {
  // Checked at each write, so a test can switch it on while a stream is already open.
  bool FailWrites = false;
  bool FailOpens = false;
  int Opens = 0;
  int Flushes = 0;
};
// Global because the lambdas in kFaultyCalls capture nothing; SetUp resets it so that no fault or
// count leaks into the next test.
TFaults gFaults;

class TFaultyStream : public TStream {
public:
  explicit TFaultyStream(std::unique_ptr<TStream> AStream) : FStream(std::move(AStream)) {}
  void Write(std::string_view data) override {
    // Thrown before anything is forwarded, so a failed write leaves no partial bytes in the real
    // file.
    if (gFaults.FailWrites) throw EInOutError("disk full");
    FStream->Write(data);
  }
  int64_t Position() const override { return FStream->Position(); }
  int64_t Size() const override { return FStream->Size(); }

private:
  // Owned, so destroying the wrapper also closes the real stream.
  std::unique_ptr<TStream> FStream;
};

const TLogFileCalls kFaultyCalls{
    [](TCoreObject* AFolder, const std::string& AFileName, std::string& APath) -> std::unique_ptr<TStream> {
      // Counted before the fault check, so a failed attempt to open counts too.
      ++gFaults.Opens;
      if (gFaults.FailOpens) throw EFileStreamError("cannot open");
      // The real call still opens the file and receives APath; only the returned stream is
      // wrapped.
      return std::make_unique<TFaultyStream>(SmartFolderLogFiles().OpenForAppend(AFolder, AFileName, APath));
    },
    [](TStream*) { ++gFaults.Flushes; }};

class LocalLogManagerTest : public testing::Test {
protected:
  void SetUp() override {
    SetClock(&Clock);
    gFaults = {};
  }
  void TearDown() override {
    // Root goes first, while the fixed clock and the chosen file calls are still in place for
    // whatever is torn down with it.
    Root.reset();
    SetClock(nullptr);
    LogFileCalls = &SmartFolderLogFiles();
  }

  TLocalLogManager* NewSink(const std::string& ADevice = "", int32_t ALimitMB = 1) {
    TLocalLogManager* sink =
        New<TLocalLogManager>(Root.get(), Folder, "first.log", "Pellu", ADevice, "Win64", ALimitMB);
    // Attached after construction, so Errors holds only what the sink reports from here on.
    sink->OnError = [this](const std::string& AError) { Errors.push_back(AError); };
    return sink;
  }
  // Call it before NewSink, so that the sink's first open is counted and its stream wrapped as
  // well.
  void UseFaultyCalls() { LogFileCalls = &kFaultyCalls; }
  // A missing file reads as empty, which the cases without a rollover rely on.
  std::string Content(const std::string& AName) const { return TTempFolder::ReadBytes(Temp.At({"logs", AName})); }
  Lines Names() const { return TTempFolder::Names(Temp / "logs"); }

  // The local time is one hour ahead of UTC, so a name or date built from local time would differ
  // from the expected one.
  TFixedClock Clock{UtcMillis(2026, 3, 1, 14, 5, 9, 42), 3600};
  TTempFolder Temp;
  TOwnedPtr<TTestRoot> Root{New<TTestRoot>()};
  // The initializer uses Root and Temp, so it has to stay declared after both.
  TSmartFolder* Folder = New<TSmartFolder>(Root.get(), nullptr, Temp / "logs");
  Lines Errors;
};

// The name for the fixture's starting clock and an empty device: the stamp shows 14:05 UTC, not
// 15:05 local time.
const char kRolledName[] = "2026-03-01T14-05-09-042Z Pellu-Win64.log";

TEST_F(LocalLogManagerTest, RollsOverBySizeRightAfterTheWriteThatReachesTheLimitCountingAnExistingFile) {
  const std::string line(1022, 'x');  // with CR LF 1024 bytes
  // The 1024 bytes of the line decide each case. With 1048576 - 1024 existing bytes the file ends
  // at exactly 1 MB and rolls over; with one byte less it ends at 1048575 and stays. A limit of 0
  // switches the size check off.
  const struct {
    int64_t Existing;
    int32_t LimitMB;
    bool Rolls;
  } cases[] = {
      {1048576 - 1024, 1, true},
      {1048576 - 1025, 1, false},
      {1048576 - 1024, 0, false},
      {2 * 1048576 - 1024, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("existing " + std::to_string(c.Existing) + ", limit " + std::to_string(c.LimitMB));
    // Each case starts without files, so the list of names shows only what that case created.
    std::filesystem::remove_all(Temp / "logs");
    TTempFolder::WriteBytes(Temp.At({"logs", "first.log"}), std::string(static_cast<size_t>(c.Existing), 'o'));
    TLocalLogManager* sink = NewSink("", c.LimitMB);
    sink->ProcessMessage(line);
    // The line that reaches the limit still goes to the old file in full; the next one is the
    // first in the new file.
    EXPECT_EQ(std::filesystem::file_size(Temp.At({"logs", "first.log"})), static_cast<uintmax_t>(c.Existing + 1024));
    EXPECT_EQ(Names(), (c.Rolls ? Lines{kRolledName, "first.log"} : Lines{"first.log"}));
    EXPECT_EQ(sink->FileName(), c.Rolls ? kRolledName : "first.log");
    sink->ProcessMessage("next");
    EXPECT_EQ(Content(kRolledName), c.Rolls ? "next\r\n" : "");
    // Freed before the next case deletes the folder, since Windows refuses to delete a file that
    // is held open.
    sink->Free();
  }
  EXPECT_TRUE(Errors.empty());
}

TEST_F(LocalLogManagerTest, ANewUtcDateRollsOverBeforeTheWriteIntoAFileNamedByStampAppDeviceAndPlatform) {
  const struct {
    const char* Device;
    const char* Name;
  } cases[] = {
      {"Desk", "2026-03-01T14-05-09-042Z Pellu Desk-Win64.log"},
      {"", "2026-03-01T14-05-09-042Z Pellu-Win64.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Device);
    std::filesystem::remove_all(Temp / "logs");
    std::filesystem::create_directories(Temp / "logs");
    // 00:59 local time, still the last day of February in UTC.
    Clock.Set(UtcMillis(2026, 2, 28, 23, 59, 59, 999));
    // A limit of 0 leaves the date as the only reason to roll over.
    TLocalLogManager* sink = NewSink(c.Device, 0);
    sink->ProcessMessage("before");
    // The stamp in the new name is the time of the first write on the new date, not midnight.
    Clock.Set(UtcMillis(2026, 3, 1, 14, 5, 9, 42));
    sink->ProcessMessage("after");
    EXPECT_EQ(Content("first.log"), "before\r\n");
    EXPECT_EQ(Content(c.Name), "after\r\n");
    EXPECT_EQ(sink->FileName(), c.Name);
    EXPECT_EQ(sink->FilePath(), Folder->GetFile(c.Name)->GetPath());
    // The new file's date is now the current one, so a second write must append instead of rolling
    // over again.
    sink->ProcessMessage("same day");
    EXPECT_EQ(Content(c.Name), "after\r\nsame day\r\n");
    sink->Free();
  }
  EXPECT_TRUE(Errors.empty());
}

TEST_F(LocalLogManagerTest, AFailedWriteReopensTheSameFileAndKeepsTheLinesWrittenBefore) {
  UseFaultyCalls();
  TTempFolder::WriteBytes(Temp.At({"logs", "first.log"}), "old\r\n");
  TLocalLogManager* sink = NewSink();
  sink->ProcessMessage("one");
  sink->ProcessMessage("two");
  gFaults.FailWrites = true;
  // The caller still gets the write error, but only after the sink has reported it and reopened
  // the file. The text "three" is not retried and is lost.
  EXPECT_EQ(Testing::RaisedMessage<EInOutError>([&] { sink->ProcessMessage("three"); }), "disk full");
  EXPECT_EQ(Errors, (Lines{"TLocalLogManager error writing to first.log: disk full"}));
  EXPECT_EQ(gFaults.Opens, 2) << "closed and opened again";
  // Reopening appends: a truncating open would have lost "old" as well as the lines written since.
  EXPECT_EQ(Content("first.log"), "old\r\none\r\ntwo\r\n");
  gFaults.FailWrites = false;
  sink->ProcessMessage("four");
  EXPECT_EQ(Content("first.log"), "old\r\none\r\ntwo\r\nfour\r\n");
  EXPECT_EQ(sink->FileName(), "first.log");
}

TEST_F(LocalLogManagerTest, AFailedReopenLeavesNoFileAndLaterTextsOnlyReportThat) {
  UseFaultyCalls();
  TLocalLogManager* sink = NewSink();
  sink->ProcessMessage("one");
  gFaults.FailWrites = true;
  gFaults.FailOpens = true;
  // Both the write and the reopen fail here; the caller sees the open error, while the write error
  // reaches only OnError.
  EXPECT_EQ(Testing::RaisedMessage<EFileStreamError>([&] { sink->ProcessMessage("two"); }), "cannot open");
  // Clears the faults and the counters, so an open would succeed now and a count of 0 proves that
  // none was tried.
  gFaults = {};
  sink->ProcessMessage("three");
  EXPECT_EQ(Errors, (Lines{"TLocalLogManager error writing to first.log: disk full",
                           "Failed to open log file: cannot open", "Log file stream is not open"}));
  EXPECT_EQ(gFaults.Opens, 0) << "nothing opens the file again";
  EXPECT_EQ(Content("first.log"), "one\r\n");
  // Without a handler the text is dropped silently: nothing is thrown and nothing is recorded.
  sink->OnError = nullptr;
  sink->ProcessMessage("four");
  EXPECT_EQ(Errors.size(), 3u);
}

TEST_F(LocalLogManagerTest, AFailedRolloverIsReportedAndWritingGoesOnInTheOldFile) {
  TLocalLogManager* sink = NewSink();
  sink->ProcessMessage("before");
  // The new file's name is taken by a folder.
  std::filesystem::create_directories(Temp.At({"logs", "2026-03-02T00-00-00-007Z Pellu-Win64.log"}));
  // The date change makes the next write ask for the name that the folder above already occupies.
  Clock.Set(UtcMillis(2026, 3, 2, 0, 0, 0, 7));
  sink->ProcessMessage("after");
  ASSERT_EQ(Errors.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // rest of the text depends on the system.
  EXPECT_EQ(Errors[0].rfind("Failed to rollover from first.log: ", 0), 0u) << Errors[0];
  EXPECT_GT(Errors[0].size(), std::string("Failed to rollover from first.log: ").size()) << "with the system's reason";
  // The text that triggered the failed rollover is not lost, as it follows the earlier line in the
  // old file.
  EXPECT_EQ(Content("first.log"), "before\r\nafter\r\n");
  EXPECT_EQ(sink->FileName(), "first.log");
}

TEST_F(LocalLogManagerTest, EveryTenthWriteIsFlushedToDisk) {
  UseFaultyCalls();
  TLocalLogManager* sink = NewSink();
  // The steps add up on one sink: 9 writes give no flush, the 10th gives one, the 19th still one
  // and the 20th the second.
  const struct {
    int Writes;
    int Flushes;
  } steps[] = {{9, 0}, {1, 1}, {9, 1}, {1, 2}};
  for (const auto& step : steps) {
    for (int i = 0; i < step.Writes; ++i) sink->ProcessMessage("line");
    EXPECT_EQ(gFaults.Flushes, step.Flushes);
  }
}

// The sink, its base and its queue stay out of the tracking hooks (the log
// would otherwise feed the breadcrumbs it reports); the service methods they
// inherit do report.
TEST_F(LocalLogManagerTest, TheSinkItsBaseAndItsQueueReportNothingToTheTrackingHooks) {
  // Created before the sink, so calls made during construction are recorded too.
  Testing::TTrackedNames tracked;
  TLocalLogManager* sink = NewSink();
  // Queueing, flushing and then writing directly runs code of the sink, its base and its queue, so
  // that the empty result below means something.
  sink->UseQueue(true);
  sink->Log("queued");
  sink->FlushQueue();
  sink->UseQueue(false);
  sink->ProcessMessage("direct");
  // Freed before the check, so that destruction is covered as well.
  sink->Free();
  EXPECT_EQ(Content("first.log"), "queued\r\ndirect\r\n");
  EXPECT_EQ(tracked.StartingWith({"TLocalLogManager.", "TLogManager.", "TLogMessageQueue."}), Lines{});
  // Guards against a false pass: if the hooks recorded nothing at all, the check above would
  // succeed too.
  EXPECT_FALSE(tracked.StartingWith({"TCoreThreadedService."}).empty());
}

}  // namespace
}  // namespace Kova
