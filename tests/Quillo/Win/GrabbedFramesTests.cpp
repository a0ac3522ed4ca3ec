// What a screen grab of Pellu's window shows, from the start through ten
// cards answered by keys and clicks typed as a learner would. A thread of its
// own copies the window's pixels from the screen in a tight loop, as a screen
// recorder does, while the program runs on the test's thread.
//  - A grab is judged by what the window's controls say (shown or not, and
//    where) when it is taken; a grab while they changed is passed over. The
//    system puts what the program painted on the screen a little later, so
//    the screen may show, whole, the state of any moment of the last LagMs.
//    One paint may end several quick changes (the first bar and card appear
//    in turn within one), so the state just before need not have shown. A
//    held window reads as hidden while it keeps its pixels, so a state that
//    shows neither the bar nor the card shows the last one that did; before
//    the first, the window's cream.
//  - A shown bar holds its three values; a shown card holds its question, and
//    each shown answer button (and the overlay, while shown) its text.
//  - A region holds text when enough of its pixels stand far from its most
//    common colour; that holds for whatever font Wine draws with.
//  - KOVA_SCREENSHOT names a folder that keeps the first faulty grab
//    (grab-fault.bmp).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Kova.Platform.Strings.h"
#include "Kova.View.Theater.h"
#include "PelluProcess.h"
#include "PlayScreenOnTheLoop.h"
#include "Quillo.UI.Controls.h"
#include "WinTestWindows.h"

namespace {

using namespace Kova;
using namespace Quillo;
using namespace Quillo::Testing;

// Pixels this far from a region's most common colour (summed over red, green
// and blue) are ink; a region with this many of them holds text.
constexpr int InkDistance = 60;
constexpr int InkPixels = 8;
// How long after a change the screen may still show the state before it.
constexpr int LagMs = 100;

// A named window as its control stands: shown or not, where on the screen.
struct TWindowState {
  bool Visible = false;
  RECT Rect{};
  bool operator==(const TWindowState& AOther) const {
    return Visible == AOther.Visible && EqualRect(&Rect, &AOther.Rect);
  }
};
using TScreenState = std::map<std::string, TWindowState>;

class TScreenGrabber {
  using TClock = std::chrono::steady_clock;
  static constexpr auto Lag = std::chrono::milliseconds(LagMs);

public:
  TScreenGrabber(HWND AWindow, std::map<std::string, HWND> AWindows)
      : FWindow(AWindow), FWindows(std::move(AWindows)), FThread([this] { Run(); }) {}
  ~TScreenGrabber() { Stop(); }
  TScreenGrabber(const TScreenGrabber&) = delete;
  TScreenGrabber& operator=(const TScreenGrabber&) = delete;

  void Stop() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
  }
  const std::vector<std::string>& Faults() const { return FFaults; }
  int FaultyGrabs() const { return FFaultyGrabs; }
  int Grabs() const { return FGrabs; }
  // Grabs that showed a card with its question and three answers.
  int WholeCards() const { return FWholeCards; }

private:
  void Run() {
    HDC screen = GetDC(nullptr);
    while (!FStop) GrabOnce(screen);
    ReleaseDC(nullptr, screen);
  }
  TScreenState State() const {
    TScreenState state;
    for (const auto& [name, window] : FWindows) {
      TWindowState& entry = state[name];
      entry.Visible = IsWindowVisible(window) != FALSE;
      GetWindowRect(window, &entry.Rect);
    }
    return state;
  }
  void GrabOnce(HDC AScreen) {
    const TScreenState before = State();
    const auto now = TClock::now();
    if (!(before == FState)) {
      FState = before;
      Seen(now);
    }
    GetWindowRect(FWindow, &FGrabbed);
    const int width = FGrabbed.right - FGrabbed.left, height = FGrabbed.bottom - FGrabbed.top;
    if (width <= 0 || height <= 0) return;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(AScreen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(AScreen);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, AScreen, FGrabbed.left, FGrabbed.top, SRCCOPY);
    GdiFlush();
    FPixels.assign(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + width * height);
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(bitmap);
    if (!(State() == before)) return;
    ++FGrabs;
    const std::vector<std::string> faults = Judge(FState, width);
    if (faults.empty()) {
      if (FWholeCard) ++FWholeCards;
      return;
    }
    if (ShowsEarlier(width, now)) return;
    ++FFaultyGrabs;
    for (const std::string& fault : faults)
      if (FFaults.size() < 12) FFaults.push_back(Format("grab %d: %s", FGrabs, fault));
    if (FFaultyGrabs == 1) KeepGrab(width, height);
  }

  // The grab's pixels in the named window's rectangle, as 0xRRGGBB.
  std::vector<uint32_t> Region(const TScreenState& AState, const std::string& AName, int AWidth) const {
    const RECT& rect = AState.at(AName).Rect;
    std::vector<uint32_t> region;
    for (LONG y = std::max(rect.top, FGrabbed.top); y < std::min(rect.bottom, FGrabbed.bottom); ++y)
      for (LONG x = std::max(rect.left, FGrabbed.left); x < std::min(rect.right, FGrabbed.right); ++x)
        region.push_back(FPixels[static_cast<size_t>(y - FGrabbed.top) * AWidth + (x - FGrabbed.left)] & 0xFFFFFF);
    return region;
  }
  static int Distance(uint32_t A, uint32_t B) {
    int distance = 0;
    for (int shift : {0, 8, 16})
      distance += std::abs(static_cast<int>((A >> shift) & 0xFF) - static_cast<int>((B >> shift) & 0xFF));
    return distance;
  }
  // Whether the named window's pixels hold text.
  bool HoldsText(const TScreenState& AState, const std::string& AName, int AWidth) const {
    const std::vector<uint32_t> region = Region(AState, AName, AWidth);
    std::map<uint32_t, int> counts;
    for (uint32_t pixel : region) ++counts[pixel];
    uint32_t common = 0;
    int most = 0;
    for (const auto& [pixel, count] : counts)
      if (count > most) most = count, common = pixel;
    int ink = 0;
    for (uint32_t pixel : region)
      if (Distance(pixel, common) >= InkDistance && ++ink >= InkPixels) return true;
    return false;
  }
  // Notes the state just taken, and forgets those that ended more than
  // LagMs ago.
  void Seen(TClock::time_point ANow) {
    TScreenState shown = Shows(FState) ? FState : FSeen.empty() ? TScreenState{} : FSeen.back().Shown;
    FSeen.push_back({std::move(shown), ANow});
    while (FSeen.size() > 1 && ANow - FSeen[1].Since >= Lag) FSeen.erase(FSeen.begin());
  }
  // Whether the grab shows whole a state before the current one that stood
  // within the last LagMs.
  bool ShowsEarlier(int AWidth, TClock::time_point ANow) {
    for (size_t index = FSeen.size() - 1; index-- > 0;) {
      if (ANow - FSeen[index + 1].Since >= Lag) return false;
      if (ShowsWhole(FSeen[index].Shown, AWidth)) return true;
    }
    return false;
  }
  // Whether the grab shows AShown whole; an empty one, the window's cream
  // where the bar and the card are now.
  bool ShowsWhole(const TScreenState& AShown, int AWidth) {
    if (!AShown.empty()) return Judge(AShown, AWidth).empty();
    return ShowsCream(FState, "StatsLayout", AWidth) && ShowsCream(FState, "FlashcardLayout", AWidth);
  }
  // Whether the named window's rectangle shows only the window's cream.
  bool ShowsCream(const TScreenState& AState, const std::string& AName, int AWidth) const {
    const uint32_t cream = TQuilloControls::BackgroundColor & 0xFFFFFF;
    for (uint32_t pixel : Region(AState, AName, AWidth))
      if (Distance(pixel, cream) > 12) return false;
    return true;
  }
  static bool Shows(const TScreenState& AState) {
    return !AState.empty() && (AState.at("StatsLayout").Visible || AState.at("FlashcardLayout").Visible);
  }
  // What the grab lacks of the screen in AState: "" when it shows it whole.
  std::vector<std::string> Judge(const TScreenState& AState, int AWidth) {
    std::vector<std::string> faults;
    const auto expect = [&](const std::string& AName, const std::string& AWhat) {
      if (AState.at(AName).Visible && !HoldsText(AState, AName, AWidth)) faults.push_back(AWhat);
    };
    for (const char* name : {"StreakLabel", "ProgressLabel", "PointsLabel"})
      expect(name, Format("the bar's %s shows no value", name));
    expect("QuestionLabel", "the card shows no question");
    int answers = 0;
    for (int index = 1; index <= 3; ++index) {
      const std::string button = "AnswerLayout" + std::to_string(index);
      answers += AState.at(button).Visible;
      expect(button + "Label", Format("the card's answer %d shows no text", index));
    }
    expect("SuccessFrontLabel", "the overlay shows no question");
    expect("SuccessBackLabel", "the overlay shows no answer");
    FWholeCard = faults.empty() && answers == 3;
    return faults;
  }
  void KeepGrab(int AWidth, int AHeight) const {
    const char* folder = std::getenv("KOVA_SCREENSHOT");
    if (!folder) return;
    Kova::Testing::TCapture shot = Kova::Testing::TCapture::Frame(FWindow);
    shot.Width = AWidth;
    shot.Height = AHeight;
    shot.Pixels = FPixels;
    shot.Save(std::string(folder) + "/grab-fault.bmp");
  }

  HWND FWindow;
  std::map<std::string, HWND> FWindows;
  std::atomic<bool> FStop{false};
  // What the screen shows for a state of the controls, and since when:
  // the state itself, or the last that showed the bar or the card; empty
  // before any did.
  struct TSeenState {
    TScreenState Shown;
    TClock::time_point Since;
  };

  TScreenState FState;
  // Oldest first; the last is the current state.
  std::vector<TSeenState> FSeen;
  bool FWholeCard = false;
  RECT FGrabbed{};
  std::vector<uint32_t> FPixels;
  std::vector<std::string> FFaults;
  int FFaultyGrabs = 0;
  int FGrabs = 0;
  int FWholeCards = 0;
  std::thread FThread;
};

const std::vector<std::string> JudgedNames = {
    "StatsLayout",   "StreakLabel",        "ProgressLabel",      "PointsLabel",        "FlashcardLayout",
    "QuestionLabel", "AnswerLayout1",      "AnswerLayout2",      "AnswerLayout3",      "AnswerLayout1Label",
    "AnswerLayout2Label", "AnswerLayout3Label", "SuccessFrontLabel", "SuccessBackLabel"};

TEST(PelluGrabbedFrames, FromTheStartThroughTenCardsAGrabShowsACardAndTheBarOnlyWhole) {
  Kova::Testing::TPelluOnTheLoop<TQuilloRuntime> pellu;
  UseShippedDeck(pellu.Support);
  std::unique_ptr<TScreenGrabber> grabber;
  pellu.Run([&](TKovaRuntime* r) {
    const auto window = static_cast<HWND>(r->GetTheater()->GetNativeWindowHandle());
    std::map<std::string, HWND> windows;
    const auto found = [&] {
      windows = NamedWindows(window);
      for (const std::string& name : JudgedNames)
        if (!windows.count(name)) return false;
      return true;
    };
    ASSERT_TRUE(PumpFor(found));
    std::map<std::string, HWND> judged;
    for (const std::string& name : JudgedNames) judged[name] = windows.at(name);
    grabber = std::make_unique<TScreenGrabber>(window, judged);
    StudyTenCards(pellu.Runtime->SRSAdapter(), [&](int ACard, int ARight) {
      if (ACard % 2)
        Kova::Testing::TypeOnKeyboard(window, static_cast<WORD>('0' + ARight));
      else
        ClickWithMouse(windows.at("AnswerLayout" + std::to_string(ARight)));
    });
    grabber->Stop();
    r->RequestQuit();
  });
  ASSERT_NE(grabber, nullptr);
  for (const std::string& fault : grabber->Faults()) ADD_FAILURE() << fault;
  EXPECT_EQ(grabber->FaultyGrabs(), 0) << "of " << grabber->Grabs() << " grabs";
  EXPECT_GT(grabber->WholeCards(), CardChanges) << "of " << grabber->Grabs() << " grabs";
}

}  // namespace
