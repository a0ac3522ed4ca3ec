// The developer tab on real windows in Pellu's runtime on the real message
// loop, at the program's zoom of 1.5, with a crash report written after the
// start: the crash dot, a click on it, "Copy All" and what a person sees.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kova.Navigation.Manager.h"
#include "Kova.Navigation.Win.StackManager.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Windows.h"
#include "Kova.Storage.h"
#include "Kova.View.Button.h"
#include "Kova.View.Canvas.h"
#include "Kova.View.Memo.h"
#include "Kova.View.Points.h"
#include "Kova.View.Win.ControlHelper.h"
#include "Kova.View.Win.PageControl.h"
#include "Kova.View.Win.Theater.h"
#include "PNGReader.h"
#include "PelluOnTheLoop.h"
#include "PumpUntil.h"
#include "Quillo.Screen.Developer.h"
#include "QuilloRuntime.h"
#include "TempFolder.h"
#include "TheaterScreenshot.h"
#include "WinTestWindows.h"
#include "zorit.crashreport.h"

// After <windows.h>, which it needs.
#include <commctrl.h>

namespace Quillo {
namespace {

using namespace Kova;

// Red, green and blue without alpha, the form in which the screenshot's pixels are compared.
constexpr uint32_t CrashRgb = 0x9A1240;

// The cast goes sideways from the control to its IKovaChildable interface, and gives null for a
// control that does not implement it.
HWND WindowOf(TKovaControl* AControl) {
  return TWinControlHelper::GetNativeHandleFromInterface(dynamic_cast<IKovaChildable*>(AControl));
}

// The top-left corner of AWindow in the theater's client area.
POINT OriginIn(HWND AWindow, HWND ATheater) {
  // Starts as the window's own client corner; the mapping then rewrites it in the theater's client
  // coordinates, which the screenshot's pixels are looked up by.
  POINT origin{0, 0};
  MapWindowPoints(AWindow, ATheater, &origin, 1);
  return origin;
}

TEST(WinDeveloperScreen, TheCrashDotLeadsToTheCrashTabAndCopyAllTakesEveryTab) {
  Testing::TKeptScaleFactors kept;
  Testing::TTempFolder documents;
  ZoomFactor = 1.5;
  Testing::TPelluOnTheLoop<TQuilloRuntime> pellu;
  Storage().SetPathOverride(sptDocuments, documents.Path(), false);

  pellu.Run([&](TKovaRuntime* r) {
    // Written before the developer tab is selected; the crash memo is searched for this message
    // below.
    Zorit::WriteCrashReport("EAccessViolation", "Access violation at address 0", "");
    TKovaNavigationManager* navigation = r->GetNavigation();
    navigation->SelectDestination("developer");
    auto* screen = dynamic_cast<TQuilloDeveloperScreen*>(navigation->StackManager(3)->GetTopAdapter()->Screen());
    ASSERT_NE(screen, nullptr);
    Testing::PumpMessages(300);

    // The line breaks on both sides make this match a whole line, not a part of a longer one.
    EXPECT_NE(screen->Memo(0)->GetText().find("\r\n  Zoom: 1.5x\r\n"), std::string::npos) << screen->Memo(0)->GetText();
    // The main window's client area, as the window has it.
    TTheater* mainWindow = r->GetTheater();
    ASSERT_GT(mainWindow->ClientWidth(), 100);
    EXPECT_NE(screen->Memo(0)->GetText().find(Format("\r\n  Window: %.0f x %.0f KovaPoints\r\n",
                                                     mainWindow->ClientWidth(), mainWindow->ClientHeight())),
              std::string::npos)
        << screen->Memo(0)->GetText();
    EXPECT_NE(screen->Memo(TKovaDevScreen::CrashTab)->GetText().find("Access violation at address 0"),
              std::string::npos);

    // The dot: a filled circle of radius 6 around (7, 7), in points.
    auto* theater = dynamic_cast<TWinTheater*>(r->GetTheater());
    const HWND theaterWindow = static_cast<HWND>(theater->GetNativeWindowHandle());
    const HWND dot = WindowOf(screen->CrashIndicator());
    ASSERT_NE(dot, nullptr);
    ASSERT_TRUE(IsWindowVisible(dot));
    // Taken before the click, while the first page is still the active one.
    const Testing::TPNGImage shot = Testing::TheaterScreenshot(theater, documents, "developer");
    ASSERT_TRUE(shot.Valid) << shot.Error;
    const POINT origin = OriginIn(dot, theaterWindow);
    // Pixels per point. With a scale factor of 0.6 this is 0.6 * 1.5 = 0.9, so point 7 lies at 6.3
    // and is read at pixel 6 from the dot's corner.
    const double scale = TPointsHelper::GetScaleFactor() * ZoomFactor;
    const auto Rgb = [&](double AX, double AY) {
      return shot.Rgb(static_cast<uint32_t>(origin.x + std::lround(AX * scale)),
                      static_cast<uint32_t>(origin.y + std::lround(AY * scale)));
    };
    struct TSpot {
      double X, Y;
      bool Inside;
    };
    // The four spots around the centre are 4 points from it, inside the radius of 6. The last two
    // are 5.5 points off on both axes, about 7.8 away: outside the circle but inside the square
    // around it, so a filled square would fail.
    const TSpot spots[] = {{7, 7, true},  {3, 7, true},    {11, 7, true},     {7, 3, true},
                           {7, 11, true}, {1.5, 1.5, false}, {12.5, 12.5, false}};
    for (const TSpot& spot : spots) {
      SCOPED_TRACE(testing::Message() << "(" << spot.X << ", " << spot.Y << ")");
      // Outside the circle any colour but the dot's passes, as only the match itself is compared.
      EXPECT_EQ(Rgb(spot.X, spot.Y) == CrashRgb, spot.Inside) << std::hex << Rgb(spot.X, spot.Y);
    }

    auto* pages = dynamic_cast<TWinPageControl*>(screen->PageControl());
    ASSERT_EQ(pages->ActivePageIndex(), 0);
    // Mouse messages carry client pixels of the window they go to, so the dot's origin in the
    // theater is not added here.
    const LPARAM centre = MAKELPARAM(std::lround(7 * scale), std::lround(7 * scale));
    SendMessageW(dot, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    SendMessageW(dot, WM_LBUTTONUP, 0, centre);
    // The page may change only after further messages are handled, so the loop is pumped until it
    // does; the checks below report a wait that ended without it.
    Testing::PumpUntil([&] { return pages->ActivePageIndex() == TKovaDevScreen::CrashTab; });
    EXPECT_EQ(pages->ActivePageIndex(), TKovaDevScreen::CrashTab);
    // Asks the native tab control itself, so the highlighted tab must agree with the page index.
    EXPECT_EQ(SendMessageW(pages->GetNativeHandle(), TCM_GETCURSEL, 0, 0), TKovaDevScreen::CrashTab);
    // IsWindowVisible also looks at the parents, so a memo on a hidden page counts as hidden.
    EXPECT_TRUE(IsWindowVisible(WindowOf(screen->Memo(TKovaDevScreen::CrashTab))));
    EXPECT_FALSE(IsWindowVisible(WindowOf(screen->Memo(0))));
    Testing::TheaterScreenshot(theater, documents, "developer-crash");

    // "Copy All", clicked as a person would.
    HWND copyAll = nullptr;
    // Visits nested children too, so the button is found at any depth. The callback must convert
    // to a plain function pointer and can't capture; the address of copyAll travels in the LPARAM
    // instead.
    EnumChildWindows(
        theaterWindow,
        [](HWND AChild, LPARAM AFound) -> BOOL {
          // Room for 15 characters and the terminator. A longer caption is cut to 15, which still
          // can't equal the 8 characters sought.
          wchar_t text[16] = {};
          GetWindowTextW(AChild, text, 16);
          // Returning TRUE goes on to the next window, passing over a hidden button with the same
          // caption; FALSE below stops at the first match.
          if (std::wstring(text) != L"Copy All" || !IsWindowVisible(AChild)) return TRUE;
          *reinterpret_cast<HWND*>(AFound) = AChild;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&copyAll));
    ASSERT_NE(copyAll, nullptr);
    SendMessageW(copyAll, BM_CLICK, 0, 0);
    Testing::PumpUntil([&] { return Testing::ClipboardText() == screen->AllText(); });
    EXPECT_EQ(Testing::ClipboardText(), screen->AllText());
    r->RequestQuit();
  });
}

// The Device tab stays open while the window is maximised and restored: its
// window line reads the client area the window has each time.
TEST(WinDeveloperScreen, TheDeviceTabsWindowLineFollowsMaximiseAndRestore) {
  Testing::TKeptScaleFactors kept;
  ZoomFactor = 1.5;
  Testing::TPelluOnTheLoop<TQuilloRuntime> pellu;
  pellu.Run([&](TKovaRuntime* r) {
    TKovaNavigationManager* navigation = r->GetNavigation();
    navigation->SelectDestination("developer");
    auto* screen = dynamic_cast<TQuilloDeveloperScreen*>(navigation->StackManager(3)->GetTopAdapter()->Screen());
    ASSERT_NE(screen, nullptr);
    TTheater* theater = r->GetTheater();
    const auto window = static_cast<HWND>(theater->GetNativeWindowHandle());
    // The line for the client area the window has now.
    const auto windowLine = [&] {
      return Format("\r\n  Window: %.0f x %.0f KovaPoints\r\n", theater->ClientWidth(), theater->ClientHeight());
    };
    // Both the memo and the client size are read anew on each call, so this holds only once the
    // text has caught up with the window.
    const auto showsWindowLine = [&] { return screen->Memo(0)->GetText().find(windowLine()) != std::string::npos; };
    ASSERT_TRUE(Testing::PumpUntil(showsWindowLine)) << screen->Memo(0)->GetText();
    // The width before maximising, against which both steps of the loop are judged.
    const KovaPoints firstWidth = theater->ClientWidth();
    // The order matters: the restore undoes the maximise before it.
    for (const WPARAM command : {SC_MAXIMIZE, SC_RESTORE}) {
      SCOPED_TRACE(command == SC_MAXIMIZE ? "maximised" : "restored");
      // As the caption's buttons do.
      SendMessageW(window, WM_SYSCOMMAND, command, 0);
      // Waits for the width and the text together, since the window can have its new size before
      // the memo shows it. For SC_MAXIMIZE the width must exceed the first one; for SC_RESTORE it
      // must not.
      Testing::PumpUntil([&] {
        return (theater->ClientWidth() > firstWidth) == (command == SC_MAXIMIZE) && showsWindowLine();
      });
      // IsZoomed gives any nonzero value for true, so it is turned into a bool before the
      // comparison.
      EXPECT_EQ(IsZoomed(window) != FALSE, command == SC_MAXIMIZE);
      EXPECT_EQ(theater->ClientWidth() > firstWidth, command == SC_MAXIMIZE);
      EXPECT_TRUE(showsWindowLine()) << screen->Memo(0)->GetText();
    }
    r->RequestQuit();
  });
}

}  // namespace
}  // namespace Quillo
