// What a learner sees of the play screen, frame by frame, from the start
// through ten cards answered with keys typed on the keyboard (the digit keys
// and the number pad's), by a learner whose bar can never read like a fresh
// one's. Pellu's runtime runs in this process, so hooks on this thread follow
// every paint of its windows.
//  - The screen is modelled from the paints: a label shows the text it had
//    when it last painted, or was drawn for its parent (WM_PRINTCLIENT); a
//    static control also paints at once when its text changes while shown; a
//    window that does not clip its children paints over those inside its
//    update region, which show nothing until they paint again.
//  - A frame is the screen between two messages of the thread, when the
//    system may put what was painted on the display.
//  - The process clock stands still at a fixed day, the learner's last day.
//  - Above the bar, the window's cream shows from the first frame on: the
//    pixel there is read from the window itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Platform.Strings.h"
#include "Kova.View.Control.h"
#include "Kova.View.Theater.h"
#include "Kova.View.Win.ControlHelper.h"
#include "PelluOnTheLoop.h"
#include "PelluProcess.h"
#include "PlayScreenOnTheLoop.h"
#include "Quillo.Services.SRS.Adapter.h"
#include "Quillo.UI.Controls.h"
#include "QuilloRuntime.h"

namespace {

using namespace Kova;
using namespace Quillo;
using namespace Quillo::Testing;

// The clock the test runs at: 2026-12-09 16:27 local, an hour east of UTC;
// the learner's days and the bar's today never fall on two dates.
constexpr int64_t NowMillis = 1796830040123;
constexpr int32_t ZoneSeconds = 3600;

// Today and the three days before, as the daily activity keys them.
const std::vector<std::string> RecentDayKeys = {"2026-12-06", "2026-12-07", "2026-12-08", "2026-12-09"};

// A learner who studied 121 cards for 99,999 points on each of the last days.
void WriteSeasonedLearner(const Kova::Testing::TTempFolder& ASupport) {
  std::string entries;
  for (const std::string& key : RecentDayKeys)
    entries += std::string(entries.empty() ? "" : ",") + "{\"dateKey\":\"" + key +
               "\",\"activityCount\":121,\"secondsSpent\":600,\"pointsEarned\":99999}";
  Kova::Testing::TTempFolder::WriteBytes(ASupport.At({"users", "quillo.srs.users.json"}),
                                   "{\"version\":1,\"currentUserId\":\"seasoned\",\"users\":[\"seasoned\"]}");
  Kova::Testing::TTempFolder::WriteBytes(ASupport.At({"users", "quillo.daily-activity.seasoned.json"}),
                                   "{\"version\":1,\"longestStreak\":4,\"entries\":[" + entries + "]}");
}

// The screen as the paints of the thread's windows left it, and the faults of
// its frames.
class TFrameRecorder {
public:
  TFrameRecorder(TQuilloRuntime* ARuntime, std::map<std::string, std::string> ADeck)
      : FRuntime(ARuntime), FDeck(std::move(ADeck)) {
    Current = this;
    const DWORD thread = GetCurrentThreadId();
    FHooks[0] = SetWindowsHookExW(WH_GETMESSAGE, MessageTaken, nullptr, thread);
    FHooks[1] = SetWindowsHookExW(WH_CALLWNDPROC, MessageSent, nullptr, thread);
    FHooks[2] = SetWindowsHookExW(WH_CALLWNDPROCRET, MessageHandled, nullptr, thread);
  }
  ~TFrameRecorder() {
    for (HHOOK hook : FHooks) UnhookWindowsHookEx(hook);
    Current = nullptr;
  }
  TFrameRecorder(const TFrameRecorder&) = delete;
  TFrameRecorder& operator=(const TFrameRecorder&) = delete;

  bool Hooked() const { return FHooks[0] && FHooks[1] && FHooks[2]; }
  const std::vector<std::string>& Faults() const { return FFaults; }
  int Frames() const { return FFrames; }
  // Frames that showed a whole card: a question with its three answers.
  int CardFrames() const { return FCardFrames; }

private:
  // A control's window of the play screen, by the control's name; nullptr when none.
  HWND Named(const std::string& AName) const {
    const auto found = FWindows.find(AName);
    return found == FWindows.end() ? nullptr : found->second;
  }
  HWND Theater() const {
    TTheater* theater = FRuntime->GetTheater();
    return theater ? static_cast<HWND>(theater->GetNativeWindowHandle()) : nullptr;
  }
  // The play screen's named windows, found again when a window came or went.
  void FindWindows() {
    const HWND theater = Theater();
    FWindows = theater ? NamedWindows(theater) : std::map<std::string, HWND>();
  }
  static std::string TextOf(HWND AWindow) {
    wchar_t text[256] = {};
    GetWindowTextW(AWindow, text, 256);
    return FromWide(text);
  }
  static bool IsLabel(HWND AWindow) {
    wchar_t className[16] = {};
    GetClassNameW(AWindow, className, 16);
    return lstrcmpiW(className, L"Static") == 0;
  }
  // AWindow painted (AErased: only erased) its update region ARegion
  // (client coordinates). A static control's erasing draws nothing.
  void Painted(HWND AWindow, HRGN ARegion, bool AErased = false) {
    if (IsLabel(AWindow) && !AErased) FShown[AWindow] = TextOf(AWindow);
    if (GetWindowLongPtrW(AWindow, GWL_STYLE) & WS_CLIPCHILDREN) return;
    struct TWipe {
      TFrameRecorder* Self;
      HWND Parent;
      HRGN Region;
    } wipe{this, AWindow, ARegion};
    EnumChildWindows(
        AWindow,
        [](HWND AChild, LPARAM AWipe) -> BOOL {
          auto* w = reinterpret_cast<TWipe*>(AWipe);
          RECT rect{};
          GetWindowRect(AChild, &rect);
          MapWindowPoints(nullptr, w->Parent, reinterpret_cast<POINT*>(&rect), 2);
          if (RectInRegion(w->Region, &rect)) w->Self->FShown.erase(AChild);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&wipe));
  }
  static HRGN UpdateRegion(HWND AWindow) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(AWindow, region, FALSE);
    return region;
  }

  // What a shown label of the bar or card shows; "" when it shows nothing.
  std::string Shows(const std::string& AName) const {
    const HWND window = Named(AName);
    if (!window || !IsWindowVisible(window)) return "";
    const auto shown = FShown.find(window);
    return shown == FShown.end() ? "" : shown->second;
  }
  bool IsShown(const std::string& AName) const {
    const HWND window = Named(AName);
    return window && IsWindowVisible(window);
  }
  void Fault(const std::string& AText) {
    if (FFaults.size() < 12) FFaults.push_back("frame " + std::to_string(FFrames) + ": " + AText);
  }
  // The colour the window holds just below the top of its client area, read
  // from its surface (the children's paints included).
  static COLORREF TopOfClient(HWND ATheater) {
    RECT client{}, frame{};
    GetClientRect(ATheater, &client);
    GetWindowRect(ATheater, &frame);
    POINT spot{client.right / 2, 2};
    ClientToScreen(ATheater, &spot);
    HDC window = GetWindowDC(ATheater);
    const COLORREF color = GetPixel(window, spot.x - frame.left, spot.y - frame.top);
    ReleaseDC(ATheater, window);
    return color;
  }
  // The screen between two messages, as the learner may see it.
  void CheckFrame() {
    const HWND theater = Theater();
    if (!theater || !IsWindowVisible(theater)) return;
    ++FFrames;
    const COLORREF top = TopOfClient(theater);
    if (top != TWinControlHelper::ColorRefOf(TQuilloControls::BackgroundColor))
      Fault(Format("the top of the window's client area is %02X%02X%02X, not its cream", GetRValue(top), GetGValue(top),
                   GetBValue(top)));
    if (IsShown("StatsLayout"))
      for (const char* name : {"StreakLabel", "ProgressLabel", "PointsLabel"}) {
        const std::string text = Shows(name);
        if (text.empty() || text == "0" || text == "0/20" || text == "Pts: 0")
          Fault(Format("the bar's %s shows \"%s\"", name, text));
      }
    if (!IsShown("FlashcardLayout")) return;
    const std::string question = Shows("QuestionLabel");
    if (question.empty() || question == "Loading...") Fault("the card's question reads \"" + question + "\"");
    std::vector<std::string> answers;
    for (int index = 1; index <= 3; ++index) {
      const std::string button = "AnswerLayout" + std::to_string(index);
      if (!IsShown(button)) continue;
      answers.push_back(Shows(button + "Label"));
      if (answers.back().empty() || answers.back() == "Answer " + std::to_string(index))
        Fault(Format("answer %d of \"%s\" reads \"%s\"", index, question, answers.back()));
    }
    if (answers.size() != 3) return;
    ++FCardFrames;
    const auto right = FDeck.find(question);
    if (right != FDeck.end() && std::find(answers.begin(), answers.end(), right->second) == answers.end())
      Fault("\"" + question + "\" stands over the answers " + JoinText(answers, ", ") + " of another card");
  }

  static LRESULT CALLBACK MessageTaken(int ACode, WPARAM AWParam, LPARAM ALParam) {
    if (ACode == HC_ACTION && AWParam == PM_REMOVE && Current) Current->Taken(*reinterpret_cast<MSG*>(ALParam));
    return CallNextHookEx(nullptr, ACode, AWParam, ALParam);
  }
  // A paint sent: its window paints its update region, before whatever it
  // draws inside (WM_PRINTCLIENT) does. An erase: the region it is sent for.
  static LRESULT CALLBACK MessageSent(int ACode, WPARAM AWParam, LPARAM ALParam) {
    const auto* sent = reinterpret_cast<CWPSTRUCT*>(ALParam);
    if (ACode == HC_ACTION && Current && sent->message == WM_PAINT) {
      HRGN region = UpdateRegion(sent->hwnd);
      Current->Painted(sent->hwnd, region);
      DeleteObject(region);
    }
    if (ACode == HC_ACTION && Current && sent->message == WM_ERASEBKGND)
      Current->FSentRegions[{sent->hwnd, sent->message}] = UpdateRegion(sent->hwnd);
    return CallNextHookEx(nullptr, ACode, AWParam, ALParam);
  }
  static LRESULT CALLBACK MessageHandled(int ACode, WPARAM AWParam, LPARAM ALParam) {
    if (ACode == HC_ACTION && Current) Current->Handled(*reinterpret_cast<CWPRETSTRUCT*>(ALParam));
    return CallNextHookEx(nullptr, ACode, AWParam, ALParam);
  }

  // A message taken from the queue: the one taken before it has been
  // handled. A paint taken paints its window's update region first.
  void Taken(const MSG& AMessage) {
    FindWindows();
    CheckFrame();
    if (AMessage.message == WM_PAINT && AMessage.hwnd) {
      HRGN region = UpdateRegion(AMessage.hwnd);
      Painted(AMessage.hwnd, region);
      DeleteObject(region);
    }
  }
  void Handled(const CWPRETSTRUCT& AMessage) {
    switch (AMessage.message) {
      case WM_ERASEBKGND: {
        const auto region = FSentRegions.find({AMessage.hwnd, AMessage.message});
        if (region == FSentRegions.end()) break;
        if (AMessage.lResult) Painted(AMessage.hwnd, region->second, true);
        DeleteObject(region->second);
        FSentRegions.erase(region);
        break;
      }
      case WM_PRINTCLIENT:
        // Drawn on a DC that its parent puts on the screen.
        if (IsLabel(AMessage.hwnd)) FShown[AMessage.hwnd] = TextOf(AMessage.hwnd);
        break;
      case WM_SETTEXT:
        // A static control paints its new text at once while it is shown.
        if (IsLabel(AMessage.hwnd) && IsWindowVisible(AMessage.hwnd)) FShown[AMessage.hwnd] = TextOf(AMessage.hwnd);
        break;
    }
  }

  static inline TFrameRecorder* Current = nullptr;
  TQuilloRuntime* FRuntime;
  std::map<std::string, std::string> FDeck;
  HHOOK FHooks[3] = {};
  std::map<std::string, HWND> FWindows;
  std::map<HWND, std::string> FShown;
  std::map<std::pair<HWND, UINT>, HRGN> FSentRegions;
  std::vector<std::string> FFaults;
  int FFrames = 0;
  int FCardFrames = 0;
};

TEST(PelluFrames, FromTheStartThroughTenCardsNoFrameShowsAPlaceholderOrAHalfCard) {
  TFixedClock clock{NowMillis, ZoneSeconds};
  SetClock(&clock);
  TScopeGuard systemClock([] { SetClock(nullptr); });
  Kova::Testing::TPelluOnTheLoop<TQuilloRuntime> pellu;
  UseShippedDeck(pellu.Support);
  WriteSeasonedLearner(pellu.Support);
  TFrameRecorder frames(pellu.Runtime, Quillo::Testing::ShippedDeckAnswers());
  ASSERT_TRUE(frames.Hooked());
  pellu.Run([&](TKovaRuntime* r) {
    const auto window = static_cast<HWND>(r->GetTheater()->GetNativeWindowHandle());
    // Odd cards by the digit keys, even ones by the number pad's.
    StudyTenCards(pellu.Runtime->SRSAdapter(), [&](int ACard, int ARight) {
      const WORD first = ACard % 2 ? WORD{'1'} : WORD{VK_NUMPAD1};
      Kova::Testing::TypeOnKeyboard(window, static_cast<WORD>(first + ARight - 1));
    });
    r->RequestQuit();
  });
  for (const std::string& fault : frames.Faults()) ADD_FAILURE() << fault;
  EXPECT_GT(frames.CardFrames(), CardChanges) << "of " << frames.Frames() << " frames";
}

}  // namespace
