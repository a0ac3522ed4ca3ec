/*
 * Follows a crash report from the JSON text through the file on disk to the calls that find, read
 * and delete it. Texts go in through WriteCrashReport or, with the thread's stack and breadcrumbs,
 * through ReportException; the tests then read the bytes back and parse them. The mode, path and
 * release texts are static settings that outlive a test, so the fixture resets them and holds the
 * clock still, which makes file names predictable. The mode has to be set before InitCrashReport,
 * since fixed mode creates its file there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Kova.Dev.Logger.h"
#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Files.h"
#include "Kova.Runtime.h"
#include "Kova.Storage.h"
#include "RaisedMessage.h"
#include "StartedRuntime.h"
#include "TempFolder.h"
#include "kova.core.platforminfo.h"
#include "zorit.crashreport.h"
#include "zorit.sdk.h"
#include "zorit.tracking.h"

namespace {

using Kova::Testing::TTempFolder;
using nlohmann::ordered_json;
using Zorit::TZorit;

const char kReportName[] = "zorit-crashreport.json";
// 2026-03-01T09:05:07.042Z.
constexpr int64_t kMarch1 = 1772355907042;
// The unique form puts the UTC time before the base name, with the colons of 09:05:07 turned into
// dashes, as Windows allows no colon in a file name; the dot and the Z stay.
const char kMarch1Name[] = "2026-03-01T09-05-07.042Z-zorit-crashreport.json";

// An ordered_json keeps members in the order they were parsed, so the result shows the order in
// the text; a plain json object would sort them by name.
std::vector<std::string> Keys(const ordered_json& document) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : document.items()) keys.push_back(key);
  return keys;
}

// A started runtime whose application-support folder is a temporary one, and
// a clock standing at kMarch1 in a zone one hour east.
class CrashReport : public testing::Test {
protected:
  // The runtime gets the address of a member, so TearDown has to take it back before the fixture
  // is destroyed.
  void SetUp() override { Kova::SetClock(&Clock); }
  // Runs while the members are still alive: the report lets go of its path before Started ends the
  // runtime, and the clock is unset before Clock is gone. The next test then starts in fixed mode,
  // without a path or release texts.
  void TearDown() override {
    // The report's folder and file objects go with the storage.
    TZorit::InitCrashReport("");
    TZorit::SetUniqueCrashReports(false);
    TZorit::SetReleaseInfo("", "", "");
    Kova::SetClock(nullptr);
  }

  // The mode comes first: in fixed mode InitCrashReport would leave an empty file under the plain
  // name, and the tests that compare the folder's whole listing would find one name too many.
  void InitUnique(const std::string& path) {
    TZorit::SetUniqueCrashReports(true);
    TZorit::InitCrashReport(path);
  }
  std::vector<std::string> SupportNames() const { return TTempFolder::Names(Support); }

  // Declared before Support, which is initialised from it.
  Kova::Testing::TStartedRuntime Started;
  const std::string Support = Started.Support().Path();
  // The offset is in seconds. With the zone an hour ahead, local time slipping into a name or
  // timestamp would show as 10:05:07 instead of 09:05:07.
  Kova::TFixedClock Clock{kMarch1, 3600};
};

TEST(CrashReportJson, EveryControlCharacterIsEscapedSoReadersGetTheTextBack) {
  const struct {
    std::string Text;
    std::string Escaped;
  } cases[] = {
      {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
      {"say \"hi\" C:\\x", "say \\\"hi\\\" C:\\\\x"},
      {std::string("a\0b", 3), "a\\u0000b"},
      {"\x01\x0B\x1F", "\\u0001\\u000B\\u001F"},
      {"\x7F caf\xC3\xA9 /", "\x7F caf\xC3\xA9 /"},
  };
  for (const auto& c : cases) EXPECT_EQ(Zorit::JsonEscape(c.Text), c.Escaped) << c.Escaped;

  std::string every;
  // Starts at 1, as NUL has its case in the table above; together they cover all of ASCII.
  for (int c = 1; c < 128; ++c) every += static_cast<char>(c);
  Zorit::TCrashReportTexts texts;
  texts.Message = texts.Context = every;
  const ordered_json document = ordered_json::parse(Zorit::BuildCrashReportJson(texts));
  EXPECT_EQ(document["message"], every);
  EXPECT_EQ(document["context"], every);
}

TEST(CrashReportJson, MembersComeInOrderAndEmptyOptionalOnesAreLeftOut) {
  // Filled by position, so these values follow the order in which the struct declares its fields.
  Zorit::TCrashReportTexts texts{"2026-03-01T09:05:07.042Z", "EInOutError", "m", "c", "Pellu", "142", "b",
                                 "Win64", "OS", "PC", "deck=es", "TA.B", "TA.C"};
  // Compared as text and not as parsed JSON, so that member order and the absence of spaces count
  // too.
  EXPECT_EQ(Zorit::BuildCrashReportJson(texts),
            "{\"timestamp\":\"2026-03-01T09:05:07.042Z\",\"exception_class\":\"EInOutError\",\"message\":\"m\","
            "\"context\":\"c\",\"release_name\":\"Pellu\",\"release_version\":\"142\",\"release_build\":\"b\","
            "\"platform\":\"Win64\",\"os_version\":\"OS\",\"device\":\"PC\",\"context_tags\":[\"deck=es\"],"
            "\"breadcrumbs\":[\"TA.B\"],\"stacktrace\":[\"TA.C\"]}");
  texts.Context = texts.ReleaseName = texts.ReleaseVersion = texts.ReleaseBuild = texts.ContextTags = "";
  // The message is emptied as well but stays as "", because it is not one of the optional members.
  texts.Message = "";
  EXPECT_EQ(Zorit::BuildCrashReportJson(texts),
            "{\"timestamp\":\"2026-03-01T09:05:07.042Z\",\"exception_class\":\"EInOutError\",\"message\":\"\","
            "\"platform\":\"Win64\",\"os_version\":\"OS\",\"device\":\"PC\","
            "\"breadcrumbs\":[\"TA.B\"],\"stacktrace\":[\"TA.C\"]}");
  texts.Breadcrumbs = texts.StackTrace = "";
  EXPECT_EQ(Keys(ordered_json::parse(Zorit::BuildCrashReportJson(texts))),
            (std::vector<std::string>{"timestamp", "exception_class", "message", "platform", "os_version", "device"}));
}

TEST(CrashReportJson, TextsAreSplitIntoLinesAtEveryKindOfBreak) {
  // CR LF counts as one break, while LF CR counts as two: "c\n\rd" gives "c", "" and "d". A break
  // at the end adds no empty line after it, so "a=1\r\n" is one line and "\n" alone is one empty
  // line.
  const struct {
    std::string Text;
    std::vector<std::string> Lines;
  } cases[] = {
      {"a=1\r\nb=2", {"a=1", "b=2"}},
      {"a=1\r\n", {"a=1"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\rb\nc\n\rd", {"a", "b", "c", "", "d"}},
      {"\n", {""}},
      {"one", {"one"}},
  };
  for (const auto& c : cases) {
    Zorit::TCrashReportTexts texts;
    texts.ContextTags = c.Text;
    const ordered_json document = ordered_json::parse(Zorit::BuildCrashReportJson(texts));
    // Dumping the text as JSON shows its line breaks as escapes when a case fails.
    EXPECT_EQ(document["context_tags"].get<std::vector<std::string>>(), c.Lines) << ordered_json(c.Text).dump();
  }
}

TEST_F(CrashReport, AReportIsOneLineNamedByTheUtcTimeWithTheWritingThreadsTexts) {
  InitUnique(Support + Kova::PlatformFiles::PathDelim + kReportName);
  // The build is empty and no tags are set, so release_build and context_tags are missing from the
  // keys expected below.
  TZorit::SetReleaseInfo("Pellu", "142", "");
  {
    // The inner scope has closed when the report is made, so Failing belongs to the breadcrumbs
    // but no longer to the stack, while Outer is still open and on the stack.
    KOVA_TRACK("TCrashReportExample.Outer");
    { KOVA_TRACK("TCrashReportExample.Failing"); }
    const std::runtime_error boom("boom");
    TZorit::ReportException("Background task \"X\"", &boom);
  }
  ASSERT_EQ(SupportNames(), std::vector<std::string>{kMarch1Name});
  const std::string bytes = TTempFolder::ReadBytes(Support + Kova::PlatformFiles::PathDelim + kMarch1Name);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.front(), '{');  // no byte-order mark
  EXPECT_EQ(bytes.find_first_of("\r\n"), std::string::npos);
  const ordered_json report = ordered_json::parse(bytes);
  EXPECT_EQ(Keys(report), (std::vector<std::string>{"timestamp", "exception_class", "message", "context", "release_name",
                                                    "release_version", "platform", "os_version", "device",
                                                    "breadcrumbs", "stacktrace"}));
  EXPECT_EQ(report["timestamp"], "2026-03-01T09:05:07.042Z");
  // The class name comes without its std:: namespace.
  EXPECT_EQ(report["exception_class"], "runtime_error");
  EXPECT_EQ(report["message"], "boom");
  EXPECT_EQ(report["context"], "Background task \"X\"");
  EXPECT_EQ(report["release_version"], "142");
  EXPECT_EQ(report["platform"], Kova::TPlatformInfo::Target());
  EXPECT_EQ(report["device"], Kova::TPlatformInfo::DeviceName());
  const auto crumbs = report["breadcrumbs"].get<std::vector<std::string>>();
  EXPECT_NE(std::find(crumbs.begin(), crumbs.end(), "TCrashReportExample.Failing"), crumbs.end());
  const auto stack = report["stacktrace"].get<std::vector<std::string>>();
  EXPECT_NE(std::find(stack.begin(), stack.end(), "TCrashReportExample.Outer"), stack.end());
  EXPECT_EQ(std::find(stack.begin(), stack.end(), "TCrashReportExample.Failing"), stack.end());
  // Reading the pending report gives the file's bytes unchanged.
  EXPECT_EQ(TZorit::ReadPendingCrashReport(), bytes);
}

void InnerStep() {
  KOVA_TRACK("TCrashReportExample.Inner");
  throw std::runtime_error("inner failed");
}

void OuterStep() {
  KOVA_TRACK("TCrashReportExample.Outer");
  InnerStep();
}

// The kit's own steps (storage, time text, platform info) report to the same
// hooks; the report shows the thread as the exception left it.
TEST_F(CrashReport, AReportThroughTheFacadeShowsTheFailingStackAndTheThreadsOwnBreadcrumbs) {
  const std::string path = Support + Kova::PlatformFiles::PathDelim + kReportName;
  TZorit::InitCrashReport(path);
  try {
    OuterStep();
  } catch (const std::exception& e) {
    // Unwinding has closed both tracked scopes by now, so a stack taken at this point would hold
    // neither name; it has to come from what was kept when the exception passed through.
    TZorit::ReportException("Study", &e);
  }
  const ordered_json report = ordered_json::parse(TTempFolder::ReadBytes(path));
  EXPECT_EQ(report["message"], "inner failed");
  EXPECT_EQ(report["stacktrace"].get<std::vector<std::string>>(),
            (std::vector<std::string>{"TCrashReportExample.Outer", "TCrashReportExample.Inner"}));
  const auto crumbs = report["breadcrumbs"].get<std::vector<std::string>>();
  ASSERT_GE(crumbs.size(), 2u);
  // Earlier steps on this thread may have left breadcrumbs, so just the last two are compared.
  // That also catches steps of the report writing itself, which would come after Inner.
  EXPECT_EQ(std::vector<std::string>(crumbs.end() - 2, crumbs.end()),
            (std::vector<std::string>{"TCrashReportExample.Outer", "TCrashReportExample.Inner"}));
}

TEST_F(CrashReport, ReportsOfTheSameMillisecondKeepEachOther) {
  InitUnique(Support + Kova::PlatformFiles::PathDelim + kReportName);
  // The clock stands still, so all three ask for the same name and the later ones need something
  // extra in it.
  for (const char* message : {"first", "second", "third"}) Zorit::WriteCrashReport("E", message, "");
  const std::vector<std::string> names = SupportNames();
  ASSERT_EQ(names.size(), 3u);
  std::vector<std::string> messages;
  for (const std::string& name : names) {
    // The plain name passes too: its one dash after the Z serves both as the end of the prefix and
    // as the start of the suffix.
    EXPECT_TRUE(name.starts_with("2026-03-01T09-05-07.042Z-") && name.ends_with("-zorit-crashreport.json")) << name;
    messages.push_back(ordered_json::parse(TTempFolder::ReadBytes(Support + Kova::PlatformFiles::PathDelim + name))["message"]);
  }
  // Which report got which name is left open, so the messages are sorted first.
  std::sort(messages.begin(), messages.end());
  EXPECT_EQ(messages, (std::vector<std::string>{"first", "second", "third"}));
  TZorit::DeletePendingCrashReports();
  EXPECT_TRUE(SupportNames().empty());
}

TEST_F(CrashReport, FixedModeStartsWithAnEmptyFileThatEachReportReplaces) {
  const std::string path = Started.Support().At({"deep", "er", kReportName});
  TZorit::InitCrashReport(path);
  EXPECT_EQ(TTempFolder::ReadBytes(path), "");
  EXPECT_TRUE(TTempFolder::Exists(path));
  // An empty file counts as no report, which is why fixed mode can create it at the start.
  EXPECT_FALSE(TZorit::HasPendingCrashReport());
  EXPECT_EQ(TZorit::ReadPendingCrashReport(), "");

  Zorit::WriteCrashReport("E", "first", "");
  Zorit::WriteCrashReport("E", "second", "");
  EXPECT_TRUE(TZorit::HasPendingCrashReport());
  EXPECT_EQ(ordered_json::parse(TZorit::ReadPendingCrashReport())["message"], "second");
  EXPECT_EQ(TTempFolder::Names(Started.Support().At({"deep", "er"})), std::vector<std::string>{kReportName});

  // A later start finds the report; deleting leaves no file until the next report.
  TZorit::InitCrashReport(path);
  // The second InitCrashReport has to keep a file that already has content, or a restart would
  // wipe the report it should find.
  EXPECT_TRUE(TZorit::HasPendingCrashReport());
  TZorit::DeletePendingCrashReports();
  EXPECT_FALSE(TTempFolder::Exists(path));
  EXPECT_FALSE(TZorit::HasPendingCrashReport());
  // Deleting again with no file there passes quietly, and the next write makes the file anew
  // without another InitCrashReport.
  TZorit::DeletePendingCrashReports();
  Zorit::WriteCrashReport("E", "third", "");
  EXPECT_EQ(ordered_json::parse(TTempFolder::ReadBytes(path))["message"], "third");
}

TEST_F(CrashReport, ThePendingReportIsTheNewestNonEmptyOneAndEmptyOnesDoNotCount) {
  InitUnique(Support + Kova::PlatformFiles::PathDelim + kReportName);
  const auto at = [&](const std::string& name) { return Support + Kova::PlatformFiles::PathDelim + name; };
  // One file has a matching name but no content, the other has content but a foreign name; neither
  // may count as pending.
  TTempFolder::WriteBytes(at("2026-01-01T00-00-00.000Z-zorit-crashreport.json"), "");
  TTempFolder::WriteBytes(at("other.json"), "not a report");
  EXPECT_FALSE(TZorit::HasPendingCrashReport());
  EXPECT_EQ(TZorit::ReadPendingCrashReport(), "");

  Zorit::WriteCrashReport("E", "earlier name", "");
  // In milliseconds: 07.042 becomes 08.042, the name used for the second report below.
  Clock.Advance(1000);
  Zorit::WriteCrashReport("E", "later name", "");
  EXPECT_TRUE(TZorit::HasPendingCrashReport());
  // The modification time decides, not the name or the listing order.
  const auto now = std::filesystem::file_time_type::clock::now();
  // The empty report is made the newest by two hours, so choosing by time alone would pick it and
  // read "".
  std::filesystem::last_write_time(at("2026-01-01T00-00-00.000Z-zorit-crashreport.json"), now + std::chrono::hours(2));
  // Two writes in a row can be too close in time to tell apart, so the times are set by hand. With
  // true, the 07.042 file gets now and the 08.042 file an hour earlier, so "earlier name" wins;
  // false swaps them.
  for (const bool earlierIsNewer : {true, false}) {
    std::filesystem::last_write_time(at(kMarch1Name), now - std::chrono::hours(earlierIsNewer ? 0 : 1));
    std::filesystem::last_write_time(at("2026-03-01T09-05-08.042Z-zorit-crashreport.json"),
                                     now - std::chrono::hours(earlierIsNewer ? 1 : 0));
    EXPECT_EQ(ordered_json::parse(TZorit::ReadPendingCrashReport())["message"],
              earlierIsNewer ? "earlier name" : "later name");
  }

  TZorit::DeletePendingCrashReports();
  // Deleting takes the empty report along, though it was not pending, and leaves the foreign file.
  EXPECT_EQ(SupportNames(), std::vector<std::string>{"other.json"});
  EXPECT_FALSE(TZorit::HasPendingCrashReport());
}

TEST_F(CrashReport, ABareFileNamePutsTheReportsInTheApplicationSupportFolder) {
  for (const bool unique : {true, false}) {
    SCOPED_TRACE(unique ? "unique" : "fixed");
    TZorit::SetUniqueCrashReports(unique);
    TZorit::InitCrashReport(kReportName);
    Zorit::WriteCrashReport("E", "m", "");
    // A single name in unique mode also shows that InitCrashReport created no empty file there.
    // Each round deletes its report, so the next one starts with an empty folder.
    EXPECT_EQ(SupportNames(), std::vector<std::string>{unique ? kMarch1Name : kReportName});
    EXPECT_TRUE(TZorit::HasPendingCrashReport());
    TZorit::DeletePendingCrashReports();
    EXPECT_TRUE(SupportNames().empty());
  }
}

TEST_F(CrashReport, WithoutAPathNothingIsWrittenOrFoundEvenWithReportsOnDisk) {
  const std::string report = Support + Kova::PlatformFiles::PathDelim + kMarch1Name;
  TTempFolder::WriteBytes(report, "{\"message\":\"from an earlier run\"}");
  for (const bool unique : {false, true}) {
    TZorit::SetUniqueCrashReports(unique);
    // No InitCrashReport has run in this test, so the path is empty in both modes and the calls
    // have to do nothing.
    Zorit::WriteCrashReport("E", "m", "");
    TZorit::ReportException("", nullptr);
    EXPECT_EQ(TZorit::GetCrashReportPath(), "");
    EXPECT_FALSE(TZorit::HasPendingCrashReport());
    EXPECT_EQ(TZorit::ReadPendingCrashReport(), "");
    TZorit::DeletePendingCrashReports();
  }
  EXPECT_EQ(SupportNames(), std::vector<std::string>{kMarch1Name});

  // With a path, a nil exception still writes nothing.
  InitUnique(kReportName);
  // The clock has not moved, so a report written here would need a name beside kMarch1Name, and
  // the listing would show two.
  TZorit::ReportException("context", nullptr);
  EXPECT_EQ(SupportNames(), std::vector<std::string>{kMarch1Name});
}

TEST_F(CrashReport, AFailedWriteRaisesAndLeavesEarlierReportsAsTheyWere) {
  InitUnique(Support + Kova::PlatformFiles::PathDelim + kReportName);
  Zorit::WriteCrashReport("E", "earlier", "");
  const std::string earlier = TTempFolder::ReadBytes(Support + Kova::PlatformFiles::PathDelim + kMarch1Name);
  // A folder stands where the next report would go.
  Clock.Advance(1);
  // One millisecond after kMarch1, so the name differs from that of the earlier report and the
  // folder blocks just the second write.
  const std::string blocked = "2026-03-01T09-05-07.043Z-zorit-crashreport.json";
  std::filesystem::create_directory(Support + Kova::PlatformFiles::PathDelim + blocked);
  EXPECT_THROW(Zorit::WriteCrashReport("E", "later", ""), Kova::Exception);
  // The listing also shows that the failed write left no partial file behind.
  EXPECT_EQ(SupportNames(), (std::vector<std::string>{kMarch1Name, blocked}));
  EXPECT_EQ(TTempFolder::ReadBytes(Support + Kova::PlatformFiles::PathDelim + kMarch1Name), earlier);
  // The blocking folder has the name of a report and is newer, yet it is not taken for one.
  EXPECT_EQ(TZorit::ReadPendingCrashReport(), earlier);
}

// The report's folder and file objects go with the runtime's storage; a
// report made after that is skipped, and makes no new storage object.
TEST(CrashReportAfterTheRuntime, AReportIsSkippedWithoutReachingFreedObjectsOrMakingStorage) {
  TTempFolder temp;
  // Started by hand and not through the fixture, because the runtime has to be freed in the middle
  // of the test.
  Kova::TKovaRuntime* runtime = Kova::TKovaRuntime::Start<Kova::TKovaRuntime>();
  runtime->AppName = "Pellu";
  // Has to come before InitCrashReport, which resolves the bare name against this folder.
  Kova::Storage().SetAppSupportPath(temp.Path(), false);
  TZorit::InitCrashReport(kReportName);
  runtime->Free();
  Kova::TLogCapture log;
  EXPECT_EQ(Kova::Testing::RaisedMessage([] { Zorit::WriteCrashReport("E", "m", ""); }), "(nothing raised)");
  EXPECT_TRUE(log.Contains("Crash report skipped: the storage is gone"));
  EXPECT_EQ(Kova::ExistingStorage(), nullptr);
  // No fixture cleans up here, so the static path is cleared by hand for the tests that follow.
  TZorit::InitCrashReport("");
  // The skipped report added nothing to the file that InitCrashReport created empty.
  EXPECT_EQ(TTempFolder::ReadBytes(temp / kReportName), "");
}

TEST(ZoritFacade, AWorkerThreadsStackNeverShowsTheMainThreadsMethods) {
  KOVA_TRACK("TFacadeExample.MainOnly");
  // Shows first that the name is on the main thread's stack; without this the check on the worker
  // could pass because nothing was tracked.
  ASSERT_NE(TZorit::GetStackTrace().find("TFacadeExample.MainOnly"), std::string::npos);
  std::string workerStack;
  std::thread([&] {
    KOVA_TRACK("TFacadeExample.Worker");
    workerStack = TZorit::GetStackTrace();
  }).join();
  // Read after the join, so the worker has finished writing it. Comparing the whole text rules out
  // other entries as well as a line break at the end.
  EXPECT_EQ(workerStack, "TFacadeExample.Worker");
}

}  // namespace
