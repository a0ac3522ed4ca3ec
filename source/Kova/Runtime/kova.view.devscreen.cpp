/*
 * Builds a developer screen of seven read-only text tabs, each with a copy button, below a panel
 * with a copy-all button and a crash dot. BuildUI makes the controls once and leaves the memos
 * without text; each appearance of the screen then gathers device, application, storage, memory,
 * crash and timing texts anew. AppendSection gives those texts their common layout. Between
 * appearances a resize changes just the window size line, which is found again through the
 * remembered FShownWindowLine. Tabs are addressed by index throughout, so captions, pages and
 * memos must keep one order.
 */
#include "kova.view.devscreen.h"

#include "Kova.Core.Logging.h"
#include "Kova.Dev.DateText.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Runtime.h"
#include "Kova.Storage.FileSystem.h"
#include "Kova.Storage.Helpers.h"
#include "Kova.Storage.h"
#include "Kova.View.Button.h"
#include "Kova.View.Canvas.h"
#include "Kova.View.Clipboard.h"
#include "Kova.View.Memo.h"
#include "Kova.View.PageControl.h"
#include "Kova.View.Points.h"
#include "Kova.View.Theater.h"
#include "kova.core.platforminfo.h"
#include "zorit.sdk.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// Lines joins with this break and AppendSection splits on it, skipping 2 characters each time, so
// a break of another length needs that step changed too.
constexpr const char* LineBreak = "\r\n";
// The order is a contract: PopulateTabs fills the memos by number, 0 for Device up to 6 for
// Inclusive, and CrashTab must be the index of "Crash".
constexpr const char* TabCaptions[TKovaDevScreen::TabCount] = {"Device", "App",       "Storage",  "Memory",
                                                               "Crash",  "Exclusive", "Inclusive"};
constexpr TAlphaColor CrashColor = 0xFF9A1240;
constexpr uint8_t SortByExclusive = 0;
constexpr uint8_t SortByInclusive = 1;

std::string Lines(const std::vector<std::string>& ALines) { return JoinText(ALines, LineBreak); }

void SetMargins(TKovaControl* AControl, KovaPoints ALeading, KovaPoints ATop, KovaPoints ATrailing,
                KovaPoints ABottom) {
  AControl->Margins().SetLeading(ALeading);
  AControl->Margins().SetTop(ATop);
  AControl->Margins().SetTrailing(ATrailing);
  AControl->Margins().SetBottom(ABottom);
}

// At least one decimal and at most two: 1.5 is "1.5", 1 is "1.0".
std::string ZoomText(double AZoom) {
  std::string text = Format("%.2f", AZoom);
  // One zero at most is dropped, so a digit always stays behind the point: 1.00 becomes 1.0, while
  // 1.25 is left alone.
  if (text.back() == '0') text.pop_back();
  const size_t point = text.find('.');
  if (point != std::string::npos) text.replace(point, 1, UserDecimalSeparator());
  return text;
}

// The timing table of ATopN methods when timing is on, else how to switch it on.
std::string SpeedText(const std::string& ATitle, int32_t ATopN, uint8_t ASortKey) {
  std::string text;
  if (Zorit::TZorit::IsTimingEnabled()) {
    // An empty table adds no section, which leaves the tab blank instead of showing the advice
    // below.
    TKovaDevScreen::AppendSection(text, ATitle, Zorit::TZorit::GetTimingTable(ATopN, ASortKey));
  } else {
    TKovaDevScreen::AppendSection(
        text, "Speed Profiling",
        Lines({"Not enabled.", "Call TZorit.SetTimingEnabled(True) in the program's main source file to enable it."}));
  }
  return text;
}

std::string OrNone(const std::string& AText) { return AText.empty() ? "(none)" : AText; }

// The main window's client area as it is now.
std::string WindowSizeLine() {
  // Without a theater the line still appears, with question marks. Otherwise sizes are rounded to
  // whole points, so 1279.6 reads 1280.
  TTheater* theater = Runtime().GetTheater();
  if (!theater) return "Window: ? x ? KovaPoints";
  return Format("Window: %.0f x %.0f KovaPoints", theater->ClientWidth(), theater->ClientHeight());
}

}  // namespace

void TKovaDevScreen::BuildUI() {
  KOVA_TRACK();
  TKovaDevScreenBase::BuildUI();
  SetTitle("Developer");
  FButtonPanel = NewLayout(this);
  FButtonPanel->SetParent(this);
  FButtonPanel->SetAlign(alTop);
  FButtonPanel->SetHeight(36);
  SetMargins(FButtonPanel, 10, 10, 10, 0);

  // The dot takes the trailing edge of the panel and the copy button the space that remains. It
  // stays hidden until UpdateCrashIndicator learns of a crash report.
  FCrashIndicator = NewCanvas(this);
  FCrashIndicator->SetParent(FButtonPanel);
  FCrashIndicator->SetAlign(alTrailing);
  FCrashIndicator->SetWidth(14);
  FCrashIndicator->SetVisible(false);
  // The dot is drawn once, when the crash state is read, not on every paint.
  FCrashIndicator->RetainInstructions = true;
  FCrashIndicator->OnClick = [this](TCoreObject*) { CrashIndicatorClick(); };

  FCopyButton = NewButton(this);
  FCopyButton->SetParent(FButtonPanel);
  FCopyButton->SetAlign(alClient);
  FCopyButton->SetCaption("Copy All");
  FCopyButton->OnClick = [this](TCoreObject*) { CopyClick(); };

  FPageControl = NewPageControl(this);
  FPageControl->SetParent(this);
  FPageControl->Margins().SetTop(0);
  FPageControl->SetAlign(alClient);
  // Pages are added in caption order, so a memo's index is also its page index;
  // CrashIndicatorClick relies on that. The resize handler is set after this loop because it
  // writes to FMemos[0].
  for (int tab = 0; tab < TabCount; ++tab) FMemos[tab] = CreateTabMemo(FPageControl->AddPage(TabCaptions[tab]));
  // The screen fills the window, so it is resized whenever the window is.
  OnResize = [this](TCoreObject*) { FollowWindowSize(); };
}

TKovaMemo* TKovaDevScreen::CreateTabMemo(TKovaPage* APage) {
  KOVA_TRACK();
  TKovaLayout* bar = NewLayout(this);
  bar->SetParent(APage);
  bar->SetAlign(alTop);
  bar->SetHeight(30);
  SetMargins(bar, 7, 7, 7, 0);

  TKovaMemo* memo = NewMemo(this);
  memo->SetParent(APage);
  memo->SetAlign(alClient);
  SetMargins(memo, 7, 0, 7, 7);
  memo->SetReadOnly(true);
  memo->SetWordWrap(true);

  TKovaButton* copy = NewButton(this);
  copy->SetParent(bar);
  copy->SetAlign(alClient);
  copy->SetCaption("Copy");
  // The button carries its memo's address as a number, which lets one handler, TabCopyClick, serve
  // all tabs. The screen owns both controls.
  copy->Tag = reinterpret_cast<intptr_t>(memo);
  copy->OnClick = [this](TCoreObject* Sender) { TabCopyClick(Sender); };
  return memo;
}

void TKovaDevScreen::OnScreenDidAppear() {
  KOVA_TRACK();
  TKovaDevScreenBase::OnScreenDidAppear();
  PopulateTabs();
}

// Adds a rule, the title in capitals and the content, each line indented by two spaces but empty
// lines left empty: "a", "" and "b" become "  a", "" and "  b". Empty content adds nothing, not
// even the title, so callers can offer sections that may have no text.
void TKovaDevScreen::AppendSection(std::string& AText, const std::string& ATitle, const std::string& AContent) {
  KOVA_TRACK();
  if (AContent.empty()) return;
  // The section before ended with a break of its own, so this second one makes a blank line
  // between the two.
  if (!AText.empty()) AText += LineBreak;
  std::vector<std::string> pieces;
  for (size_t start = 0;;) {
    const size_t end = AContent.find(LineBreak, start);
    std::string piece = AContent.substr(start, end == std::string::npos ? std::string::npos : end - start);
    pieces.push_back(piece.empty() ? piece : "  " + piece);
    if (end == std::string::npos) break;
    start = end + 2;
  }
  // Built on the first call and then reused. Each of the 20 characters takes three bytes in UTF-8,
  // so the rule is 60 bytes long.
  static const std::string Rule = [] {
    std::string rule;
    for (int i = 0; i < 20; ++i) rule += "\xE2\x94\x80";  // U+2500
    return rule;
  }();
  AText += Rule + LineBreak + UpperCase(ATitle) + LineBreak + Lines(pieces) + LineBreak;
}

void TKovaDevScreen::PopulateTabs() {
  KOVA_TRACK();
  // Remembered together with the device text, which contains the same line; FollowWindowSize can
  // replace the line only if it finds exactly this text.
  FShownWindowLine = WindowSizeLine();
  FMemos[0]->SetText(AssembleDeviceText());
  FMemos[1]->SetText(AssembleAppText());
  FMemos[2]->SetText(GetStoragePathsText());
  FMemos[3]->SetText(GetMemoryText());
  // Asked once, so that the crash tab and the dot agree on the same answer.
  const bool hasCrash = Zorit::TZorit::HasPendingCrashReport();
  if (hasCrash) {
    FMemos[CrashTab]->SetText(GetCrashText());
  } else {
    std::string none;
    AppendSection(none, "Crash Report", "No pending crash reports.");
    FMemos[CrashTab]->SetText(none);
  }
  UpdateCrashIndicator(hasCrash);
  FMemos[5]->SetText(GetExclusiveSpeedText());
  FMemos[6]->SetText(GetInclusiveSpeedText());
}

std::string TKovaDevScreen::AssembleDeviceText() {
  KOVA_TRACK();
  std::string text;
  AppendSection(text, "Device & OS", GetDeviceInfoText());
  AppendSection(text, "Device UUID", GetDeviceIdText());
  return text;
}

// The errors, files, session and diagnostics getters return empty text here, and AppendSection
// drops such sections, which leaves Application and Logging.
std::string TKovaDevScreen::AssembleAppText() {
  KOVA_TRACK();
  std::string text;
  AppendSection(text, "ERRORS", GetExceptionsText());
  AppendSection(text, "Application", GetAppInfoText());
  AppendSection(text, "Logging", GetLoggingText());
  AppendSection(text, "App Files", GetAppStaticInfoText());
  AppendSection(text, "App Session", GetAppDynamicInfoText());
  AppendSection(text, "App Diagnostics", GetAppDiagnosticsText());
  return text;
}

void TKovaDevScreen::FollowWindowSize() {
  KOVA_TRACK();
  // The screen is still resized while the runtime's last steps take it down.
  if (!RuntimeStarted()) return;
  const std::string line = WindowSizeLine();
  // Widths of 800.2 and 800.4 both print as 800, so a resize that small leaves the memo untouched.
  if (line == FShownWindowLine) return;
  // Only the size line is rewritten: the rest of the tab does not change with the window.
  std::string text = FMemos[0]->GetText();
  // The indent and the break are part of the search so that a whole line matches, not a piece of a
  // longer one. The replacement starts 2 characters later to keep the indent.
  const size_t at = text.find("  " + FShownWindowLine + LineBreak);
  if (at != std::string::npos) FMemos[0]->SetText(text.replace(at + 2, FShownWindowLine.size(), line));
  FShownWindowLine = line;
}

void TKovaDevScreen::UpdateCrashIndicator(bool AHasCrash) {
  KOVA_TRACK();
  // The canvas retains its instructions, so without this each appearance of the screen would add
  // another circle over the last.
  FCrashIndicator->ClearInstructions();
  FCrashIndicator->SetVisible(AHasCrash);
  // The gap beside the dot goes when the dot is hidden.
  FCrashIndicator->Margins().SetLeading(AHasCrash ? 6 : 0);
  if (AHasCrash) FCrashIndicator->DrawFilledCircle(7, 7, 6, CrashColor);
}

// Joins the memos in tab order with a blank line between them. It reads what the memos show, not
// fresh values, and needs BuildUI to have made them.
std::string TKovaDevScreen::AllText() const {
  KOVA_TRACK();
  std::vector<std::string> texts;
  for (TKovaMemo* memo : FMemos) texts.push_back(memo->GetText());
  return JoinText(texts, "\r\n\r\n");
}

void TKovaDevScreen::CopyClick() {
  KOVA_TRACK();
  TKovaViewClipboard::CopyToClipboard(AllText());
}

void TKovaDevScreen::TabCopyClick(TCoreObject* Sender) {
  KOVA_TRACK();
  // A sender that is no component, or one whose Tag is zero, copies nothing. The cast back from
  // Tag is unchecked, so this handler fits only buttons whose Tag holds a memo.
  auto* button = dynamic_cast<TKovaComponent*>(Sender);
  if (auto* memo = button ? reinterpret_cast<TKovaMemo*>(button->Tag) : nullptr)
    TKovaViewClipboard::CopyToClipboard(memo->GetText());
}

void TKovaDevScreen::CrashIndicatorClick() {
  KOVA_TRACK();
  FPageControl->SetActivePageIndex(CrashTab);
}

std::string TKovaDevScreen::GetDeviceInfoText() {
  KOVA_TRACK();
  return Lines({"Platform: " + TPlatformInfo::PlatformName(), "Target: " + TPlatformInfo::Target(),
                "OS: " + TPlatformInfo::OSVersion(), "Device: " + TPlatformInfo::DeviceName(), WindowSizeLine(),
                "Zoom: " + ZoomText(ZoomFactor) + "x"});
}

std::string TKovaDevScreen::GetAppInfoText() {
  KOVA_TRACK();
  TKovaRuntime& runtime = Runtime();
  // An empty crash report path is taken as the sign that the diagnostics kit has not been
  // initialised.
  const bool instrumented = !Zorit::TZorit::GetCrashReportPath().empty();
  return Lines({"App: " + runtime.AppName, "Version: " + runtime.Version().AsString(),
                "AppVersion: " + std::to_string(runtime.AppVersion), "Build: Release",
                std::string("Zorit: ") + (instrumented ? "Instrumented" : "Not initialized")});
}

std::string TKovaDevScreen::GetStoragePathsText() {
  KOVA_TRACK();
  TKovaFileSystem* files = Storage().GetFileSystem();
  std::string text;
  AppendSection(text, "Storage Paths",
                Lines({"App Support: " + files->GetAppSupportPath(), "App Documents: " + files->GetAppDocumentsPath(),
                       "User Data: " + files->GetUserDataPath(), "Temp: " + files->GetTempPath(),
                       "Cache: " + files->GetCachePath(), "Deployed Assets: " + files->GetDeployedAssetsPath()}));
  return text;
}

std::string TKovaDevScreen::GetDeviceIdText() {
  KOVA_TRACK();
  return TStorageHelpers::DeviceId();
}

std::string TKovaDevScreen::GetAppStaticInfoText() {
  KOVA_TRACK();
  return {};
}

std::string TKovaDevScreen::GetAppDynamicInfoText() {
  KOVA_TRACK();
  return {};
}

std::string TKovaDevScreen::GetAppDiagnosticsText() {
  KOVA_TRACK();
  return {};
}

std::string TKovaDevScreen::GetLoggingText() {
  KOVA_TRACK();
  // A connection is tested before the enabled setting, so "Searching for server" means remote
  // logging is on but no server is connected yet.
  std::string scope = "Scope: Not enabled";
  if (DevLogger->IsRemoteConnected())
    scope = Format("Scope: Connected (%s:%d)", DevLogger->RemoteServerIP(), DevLogger->RemoteServerPort());
  else if (DevLogger->IsRemoteLoggingEnabled())
    scope = "Scope: Searching for server";
  const std::string local = DevLogger->IsLocalFileLoggingEnabled() ? DevLogger->LocalLogFilePath() : "Not enabled";
  return Lines({scope, "Local Log: " + local});
}

std::string TKovaDevScreen::GetMemoryText() {
  KOVA_TRACK();
  const int64_t bytes = Zorit::TZorit::GetProcessMemory();
  // A count of zero or less is shown as "?" instead of a size.
  const std::string process = "Process: " + (bytes > 0 ? FormatBytes(bytes) : std::string("?"));
  std::string status = "Stable";
  std::string body = process;
  // Leak warnings come first and replace the tracked count. Without them, 12 tracked objects give
  // "Stable", "Tracked objects: 12" and the process line; with none tracked, just the status and
  // the process line remain.
  if (Zorit::TZorit::HasLeakWarnings()) {
    status = "MEMORY WARNING";
    body = Lines({process, Zorit::TZorit::GetLeakWarnings()});
  } else if (const int32_t tracked = Zorit::TZorit::GetTrackedObjectCount(); tracked > 0) {
    body = Lines({"Tracked objects: " + std::to_string(tracked), process});
  }
  std::string text;
  AppendSection(text, "Memory", Lines({status, body}));
  // AppendSection would drop an empty text together with its heading; "(none)" keeps the heading
  // in view.
  AppendSection(text, "Breadcrumbs", OrNone(Zorit::TZorit::GetBreadcrumbs()));
  AppendSection(text, "Context Tags", OrNone(Zorit::TZorit::GetContextTags()));
  return text;
}

// PopulateTabs calls this only while a report is pending and writes its own message otherwise. An
// empty report gives an empty tab.
std::string TKovaDevScreen::GetCrashText() {
  KOVA_TRACK();
  std::string text;
  AppendSection(text, "Crash Report", Zorit::TZorit::ReadPendingCrashReport());
  return text;
}

std::string TKovaDevScreen::GetExclusiveSpeedText() {
  KOVA_TRACK();
  return SpeedText("Top 20 by Exclusive Time", 20, SortByExclusive);
}

std::string TKovaDevScreen::GetInclusiveSpeedText() {
  KOVA_TRACK();
  return SpeedText("Top 100 by Inclusive Time", 100, SortByInclusive);
}

std::string TKovaDevScreen::GetExceptionsText() {
  KOVA_TRACK();
  return GetStartupErrors();
}

std::string TKovaDevScreen::GetStartupErrors() {
  KOVA_TRACK();
  return {};
}

}  // namespace Kova
