// The developer tab in Pellu's runtime on the POSIX loop: the seven texts the
// framework's diagnostics screen builds, with the product's lines added, before
// and after the study's databases are loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kova.Platform.Strings.h"
#include "Kova.View.Canvas.h"
#include "Kova.View.Clipboard.h"
#include "Kova.View.Memo.h"
#include "Kova.View.PageControl.h"
#include "Kova.View.Points.h"
#include "Kova.View.Stage.h"
#include "PelluRuntimeTest.h"
#include "Quillo.Screen.Developer.h"
#include "TestTheater.h"
#include "zorit.sdk.h"

namespace {

using namespace Kova;
using namespace Quillo;

// Twenty repeats of one three-byte character, so the rule is 60 bytes long though it shows as 20
// signs.
const std::string Rule = [] {
  std::string rule;
  for (int i = 0; i < 20; ++i) rule += "\xE2\x94\x80";
  return rule;
}();

// A section as the screen writes it: rule, title in capitals, indented lines.
std::string Section(const std::string& ATitle, const std::vector<std::string>& ALines) {
  // The title is taken as given. Tests pass it in capitals, so it is the screen's own conversion
  // that gets tested.
  std::string text = Rule + "\r\n" + ATitle + "\r\n";
  // An empty line gets no indent: a, "", b becomes "  a", a bare line break and "  b", each ended
  // by CRLF.
  for (const std::string& line : ALines) text += (line.empty() ? "" : "  " + line) + "\r\n";
  return text;
}

bool Contains(const std::string& AText, const std::string& APart) { return AText.find(APart) != std::string::npos; }

class DeveloperScreen : public Quillo::Testing::PelluRuntimeTest {
protected:
  // Shows the developer tab and answers its screen.
  TQuilloDeveloperScreen* ShowDeveloper() {
    Navigation()->SelectDestination("developer");
    // Index 3 must be the developer destination's place in the navigation. The result is nil when
    // another screen is on top, which callers check first.
    return ScreenOf<TQuilloDeveloperScreen>(3);
  }
  static std::string Tab(TQuilloDeveloperScreen* AScreen, int AIndex) { return AScreen->Memo(AIndex)->GetText(); }
};

TEST(DeveloperSections, TitleInCapitalsContentIndentedEmptyLinesKept) {
  std::string text;
  // Empty content leaves the text untouched, without even a title, so a section with nothing to
  // say does not appear.
  TKovaDevScreen::AppendSection(text, "Device UUID", "");
  EXPECT_EQ(text, "");
  TKovaDevScreen::AppendSection(text, "Device UUID", "AAAAAAAAAAAAAAAAAAAAAA");
  EXPECT_EQ(text, Section("DEVICE UUID", {"AAAAAAAAAAAAAAAAAAAAAA"}));
  TKovaDevScreen::AppendSection(text, "Two", "a\r\n\r\nb");
  // A blank line parts the second section from the first, while the first, added to an empty text,
  // has none before it.
  EXPECT_EQ(text, Section("DEVICE UUID", {"AAAAAAAAAAAAAAAAAAAAAA"}) + "\r\n" + Section("TWO", {"a", "", "b"}));
}

TEST_F(DeveloperScreen, TabsAndTextsOnceTheStudyIsLoaded) {
  BuildDeck();
  // The program's zoom.
  const double kept = ZoomFactor;
  // A value other than 1 shows that the Device tab prints the zoom in force. The variable outlives
  // the test, so it is put back at the end.
  ZoomFactor = 1.5;
  // A failed ASSERT inside the body leaves just the lambda, so the loop is still ended and the
  // zoom below is still restored.
  RunWithin([&] {
    ASSERT_TRUE(Runtime->DatabaseLoaded());
    TQuilloDeveloperScreen* screen = ShowDeveloper();
    ASSERT_NE(screen, nullptr);
    std::vector<std::string> captions;
    for (int i = 0; i < screen->PageControl()->GetPageCount(); ++i)
      captions.push_back(screen->PageControl()->GetPage(i)->Caption());
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Device", "App", "Storage", "Memory", "Crash", "Exclusive", "Inclusive"}));

    const std::string device = Tab(screen, 0);
    // rfind with position 0 matches at the very start or not at all, so this asks whether the text
    // begins with the section.
    EXPECT_EQ(device.rfind(Rule + "\r\nDEVICE & OS\r\n  Platform: ", 0), 0u) << device;
    // The main window's client area: the test theater's is the bounds the program gives it.
    EXPECT_TRUE(Contains(device, "\r\n  Window: 375 x 812 KovaPoints\r\n  Zoom: 1.5x\r\n")) << device;

    const std::string app = Tab(screen, 1);
    // The errors section is left out when there is nothing to report; the test after this one
    // covers the opposite case.
    EXPECT_FALSE(Contains(app, "ERRORS"));
    EXPECT_TRUE(Contains(app, "\r\nAPPLICATION\r\n  App: Pellu\r\n")) << app;
    EXPECT_TRUE(Contains(app, "  AppVersion: 142\r\n  Build: Release\r\n")) << app;
    // Spans the end of one section and the head of the next, which pins Debug Panel as the last
    // application line and the logging section as its follower.
    EXPECT_TRUE(Contains(app, "  Debug Panel: False\r\n\r\n" + Rule + "\r\nLOGGING\r\n")) << app;
    EXPECT_TRUE(Contains(app, Section("APP FILES", {"Deck DB Mode: Read-only", "User DB Mode: Read-Write (WAL)"})));
    // The user id is generated at each first load, so it is read from the runtime, whereas the
    // deck's values come from the small deck.
    EXPECT_TRUE(Contains(app, Section("APP SESSION", {"User ID: " + Runtime->UserId(), "", "Deck: es-nl",
                                                      "Deck ID: deck-uuid-1", "Domain Primary: es-ES",
                                                      "Domain Secondary: nl-NL"})))
        << app;
    EXPECT_FALSE(Contains(app, "APP DIAGNOSTICS"));

    const std::string storage = Tab(screen, 2);
    EXPECT_TRUE(Contains(storage, "\r\n\r\nDeck DB: " + Root.At({"decks", "es-nl.db"}))) << storage;
    EXPECT_TRUE(Contains(storage, "\r\n\r\nUser DB: " + Root.At({"users", "QuilloSRS.db"}) +
                                      "\r\n\r\nEvent Log: " + Root.At({"users", "srs.events.jsonl"})));
    // Unlike the sections made by Section, this tab's text must not end in a line break.
    EXPECT_NE(storage.back(), '\n');

    EXPECT_TRUE(Contains(Tab(screen, 3), "\r\nMEMORY\r\n  Stable\r\n"));
    // The whole tab is compared, so with no crash pending it holds this one section and nothing
    // else.
    EXPECT_EQ(Tab(screen, 4), Section("CRASH REPORT", {"No pending crash reports."}));
    EXPECT_FALSE(screen->CrashIndicator()->Visible());

    std::vector<std::string> texts;
    for (int tab = 0; tab < TKovaDevScreen::TabCount; ++tab) texts.push_back(Tab(screen, tab));
    // AllText is expected to be the tabs in their order with a blank line between them. JoinText
    // puts the separator between texts, so none follows the last.
    EXPECT_EQ(screen->AllText(), JoinText(texts, "\r\n\r\n"));
  });
  ZoomFactor = kept;
}

TEST_F(DeveloperScreen, BeforeTheStudyLoadsAndAfterItFailed) {
  // No deck: the start-up's appearance of play fails and records the error.
  RunWithin([&] {
    ASSERT_FALSE(Runtime->DatabaseLoaded());
    // Added by hand next to the recorded database error, to show that both share one section, the
    // start-up error first and an empty line between them.
    Runtime->AddStartupError("Icon font missing");
    TQuilloDeveloperScreen* screen = ShowDeveloper();
    ASSERT_NE(screen, nullptr);
    const std::string app = Tab(screen, 1);
    EXPECT_EQ(app.rfind(Rule + "\r\nERRORS\r\n  Icon font missing\r\n\r\n  DATABASE ERROR: ", 0), 0u) << app;
    // Stands in place of the two mode lines that a loaded study shows.
    EXPECT_TRUE(Contains(app, Section("APP FILES", {"Database: Not loaded (loads on Play)"})));
    // The deck's name is known before loading because the fixture sets ActiveDeckId; the other
    // values come from the databases and have placeholders until then.
    EXPECT_TRUE(Contains(app, Section("APP SESSION", {"User ID: (not loaded)", "", "Deck: es-nl",
                                                      "Deck ID: (not loaded)", "Domain Primary: (not loaded)",
                                                      "Domain Secondary: (not loaded)"})))
        << app;
  });
}

// The window is resized while the Device tab is open: as the window would, the
// theater takes the new client size and its stage hears of it.
TEST_F(DeveloperScreen, TheDeviceTabsWindowLineFollowsEveryResize) {
  RunWithin([&] {
    TQuilloDeveloperScreen* screen = ShowDeveloper();
    ASSERT_NE(screen, nullptr);
    // SetClientSize belongs to the test theater, so the runtime's general pointer has to be cast;
    // the cast gives null for any other kind.
    auto* theater = dynamic_cast<Kova::Testing::TTestTheater*>(Runtime->GetTheater());
    ASSERT_NE(theater, nullptr);
    const std::string shown = Tab(screen, 0);
    const KovaPoints width = theater->ClientWidth(), height = theater->ClientHeight();
    // Built from the theater's current size instead of fixed numbers, so the test does not depend
    // on the bounds the program chose.
    const std::string line = Format("  Window: %.0f x %.0f KovaPoints\r\n", width, height);
    const size_t at = shown.find(line);
    ASSERT_NE(at, std::string::npos) << shown;
    struct TSize {
      KovaPoints Width, Height;
    };
    // Wider, maximised, only taller, and back to the first size.
    for (const TSize size : {TSize{1024, 700}, TSize{1280, 984}, TSize{1280, 1010}, TSize{width, height}}) {
      SCOPED_TRACE(Format("%.0f x %.0f", size.Width, size.Height));
      theater->SetClientSize(size.Width, size.Height);
      theater->ActiveStage()->DoSizeChanged(size.Width, size.Height);
      std::string expected = shown;
      // Starts from a fresh copy of the first text each time, so the position and the old line's
      // length stay right even when the new line is longer, as 1024 x 700 is against 375 x 812.
      // Comparing the full text also shows that no other line changed.
      expected.replace(at, line.size(), Format("  Window: %.0f x %.0f KovaPoints\r\n", size.Width, size.Height));
      EXPECT_EQ(Tab(screen, 0), expected);
    }
  });
}

}  // namespace
