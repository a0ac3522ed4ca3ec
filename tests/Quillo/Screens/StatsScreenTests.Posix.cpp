// The statistics screen in Pellu's runtime on the POSIX loop, over a small
// deck of real files, the real engine and a learner's daily-activity file
// written beforehand: its heading and heatmap follow the adapter at every
// appearance, and it opens the study itself when it is shown first.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DeckBuilder.h"
#include "FakeSpeaker.h"
#include "Kova.Games.DailyActivity.h"
#include "Kova.Navigation.Manager.h"
#include "Kova.Navigation.Win.StackManager.h"
#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Files.h"
#include "Kova.Platform.Host.h"
#include "Kova.Storage.FileSystem.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.h"
#include "Kova.View.LabelUnit.h"
#include "PumpUntil.h"
#include "Quillo.Globals.h"
#include "Quillo.Screen.Stats.h"
#include "Quillo.Screens.h"
#include "Quillo.Services.SRS.Adapter.h"
#include "Quillo.UI.ActivityHeatmap.h"
#include "QuilloRuntime.h"
#include "SmallDeck.h"
#include "TempFolder.h"
#include "TestTheater.h"

namespace {

using namespace Kova;
using namespace Quillo;
using Kova::Testing::PumpUntil;
using Kova::Testing::TTempFolder;

// Each case writes a learner's activity log to the users folder, starts a whole runtime over it
// through RunWithin, and makes its checks in a body that runs inside the main loop. The id here is
// the current user in the list the fixture writes, so the runtime reads the same file the case
// wrote. The clock, the two folders and the active deck id are process-wide: the fixture and
// RunWithin set them before the loop runs and take them back afterwards. The fixture's accessors
// go through Runtime, so they work only within a body.
constexpr const char* Learner = "learner-1";
constexpr const char* StatsTab = "stats";

// Pellu's runtime on a theater without a window, with a speaker that records.
// With StatsFirst the statistics tab is shown first, instead of play.
class TStatsRuntime : public TQuilloRuntime {
public:
  // PrepareServices reads this, so it has to be set before that runs; RunWithin sets it between
  // Start and Run.
  bool StatsFirst = false;

protected:
  TKovaTTSSpeaker* NewSpeaker() override { return New<Kova::Testing::TFakeSpeaker>(this); }
  TTheater* CreateTheaterInstance() override {
    auto* theater = New<Kova::Testing::TNavTheater>(this);
    theater->SetClientSize(375, 700);
    return theater;
  }
  // The base prepares the services first; the override then only changes which destination is
  // opened at the start.
  void PrepareServices() override {
    TQuilloRuntime::PrepareServices();
    if (StatsFirst) GetNavigation()->InitialDestinationId = StatsTab;
  }
};

// Points keep their default, so a comparison of whole logs expects that default back from the file
// too.
TDailyActivityEntry Day(const std::string& AKey, int32_t AItems, int32_t ASeconds) {
  TDailyActivityEntry entry;
  entry.DateKey = AKey;
  entry.ItemsCompleted = AItems;
  entry.SecondsSpent = ASeconds;
  return entry;
}

// The clock stands at local noon of 2026-03-04, a Wednesday.
class StatsScreen : public ::testing::Test {
protected:
  StatsScreen() {
    TDateTimeParts noon;
    noon.Year = 2026;
    noon.Month = 3;
    noon.Day = 4;
    noon.Hour = 12;
    // The clock's zone offset is 0, so this noon is both the UTC and the local time, and today's
    // key is 2026-03-04.
    Clock.Set(DateTimeToUnixMillis(EncodeDateTime(noon)));
    SetClock(&Clock);
    std::filesystem::create_directories(Root / "decks");
    std::filesystem::create_directories(Root / "users");
    PlatformFiles::WriteFileFlushed(Root.At({"users", TQuilloRuntime::UserListName}),
                                    R"({"version":1,"currentUserId":"learner-1","users":["learner-1"]})");
  }
  // The global clock points at a member, so it is taken back here, before the members are
  // destroyed.
  ~StatsScreen() override { SetClock(nullptr); }

  // Starts Pellu's runtime over the folders, writes ALog as the learner's
  // daily activity (and builds the deck once, unless WithDeck is off), runs
  // the start-up and then ABody inside the loop.
  void RunWithin(const TDailyActivityLog& ALog, bool AStatsFirst, const std::function<void()>& ABody) {
    // The application object outlives a run. A message left from an earlier one would end the wait
    // below at once and spoil the checks on shown messages.
    App.ClearShownMessages();
    RegisterScreens();
    Runtime = TKovaRuntime::Start<TStatsRuntime>();
    Runtime->AppName = "Pellu";
    Runtime->AppVersion = 142;
    Runtime->StatsFirst = AStatsFirst;
    Storage().SetAppSupportPath(Root / "support", false);
    TKovaFileSystem* files = Storage().GetFileSystem();
    // Both folders are made with the runtime as owner, so the globals are reset once it has been
    // freed.
    UsersFolder = files->CreateSmartFolder(Runtime, Root / "users");
    DeckDatabaseFolder = files->CreateSmartFolder(Runtime, Root / "decks");
    ActiveDeckId = "es-nl";
    // The deck file stays in the temporary folder, so a case that runs several logs builds it on
    // its first run only.
    if (WithDeck && !std::filesystem::exists(Root.At({"decks", "es-nl.db"})))
      TSRSDeckBuilder::Build(Runtime, Kova::Testing::SmallDeckSource, Root.At({"decks", "es-nl.db"}));
    // Each case starts from its own log, not one added to the last case's.
    TQuilloDailyActivityStorage storage(Learner);
    // The storage works on UsersFolder, so this has to come after that is set, and before Run, so
    // that the start-up finds the log.
    storage.ClearData();
    storage.SaveActivityLog(ALog);
    // Nothing posted here runs before Run drives the loop. The wait is posted anew, so it begins
    // in a later callback than the one that moves the time.
    App.PostToMainThread([this, ABody] {
      App.AdvanceTime(10);
      App.PostToMainThread([this, ABody] {
        // A start-up that fails shows a message instead of reaching rpRunning; the second
        // condition lets such a case go on. The outcome is not checked here, so a body begins with
        // the state it needs.
        PumpUntil([&] { return Runtime->Phase() == rpRunning || !App.ShownMessages().empty(); });
        ABody();
        // An ASSERT that fails in ABody returns from ABody alone, so the loop still ends and the
        // cleanup after Run takes place.
        App.Terminate();
      });
    });
    Runtime->Run();
    Runtime->Free();
    // Handles what is still queued while the folders and the screens' registration are in place;
    // they are taken back after this.
    App.ProcessMessages();
    Runtime = nullptr;
    UsersFolder = nullptr;
    DeckDatabaseFolder = nullptr;
    ActiveDeckId.clear();
    UnregisterScreens();
  }

  TKovaNavigationManager* Navigation() const { return Runtime->GetNavigation(); }
  // Stack 2 belongs to the statistics tab, stack 1 to play. The result is null while the stack is
  // empty or another screen is on top; Heading and Shown dereference it unchecked.
  TQuilloStatsScreen* Stats() const {
    TWinScreenAdapter* top = Navigation()->StackManager(2)->GetTopAdapter();
    return top ? dynamic_cast<TQuilloStatsScreen*>(top->Screen()) : nullptr;
  }
  std::string Heading() const { return Stats()->TitleLabel()->GetCaption(); }
  const TDailyActivityLog& Shown() const { return Stats()->Heatmap()->ActivityLog(); }

  TApplication& App = TApplication::Instance();
  TFixedClock Clock{0, 0};
  TTempFolder Root;
  TStatsRuntime* Runtime = nullptr;
  bool WithDeck = true;
};

TEST_F(StatsScreen, TheHeadingCountsTheStreakInDaysAndTheHeatmapGetsTheLog) {
  struct TCase {
    std::vector<TDailyActivityEntry> Days;
    const char* Heading;
  };
  // With today at 03-04, a full day on 03-02 alone is too old and gives 0. Adding 100 items today
  // gives 1, as 03-03 is missing between them. 03-03 and 03-04 together give 2. The caption keeps
  // the plural for 1.
  const TCase cases[] = {
      {{Day("2026-03-02", 150, 700)}, "Current streak: 0 days"},
      {{Day("2026-03-02", 150, 700), Day("2026-03-04", 100, 60)}, "Current streak: 1 days"},
      {{Day("2026-03-03", 120, 700), Day("2026-03-04", 100, 60)}, "Current streak: 2 days"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Heading);
    const TDailyActivityLog log{c.Days, 0};
    RunWithin(log, false, [&] {
      ASSERT_TRUE(Runtime->DatabaseLoaded()) << Runtime->DatabaseError();
      Navigation()->SelectDestination(StatsTab);
      ASSERT_NE(Stats(), nullptr);
      EXPECT_EQ(Stats()->Title(), "Stats");
      EXPECT_EQ(Heading(), c.Heading);
      EXPECT_EQ(Shown(), log);
      EXPECT_EQ(Stats()->Heatmap()->Threshold(), Runtime->SRSAdapter()->GetDailyThreshold());
      EXPECT_EQ(Stats()->Heatmap()->TitleText(), c.Heading);
    });
  }
}

TEST_F(StatsScreen, ShownAgainAfterAnAnswerItShowsTheNewState) {
  const TDailyActivityLog before{{Day("2026-03-02", 150, 700)}, 0};
  RunWithin(before, false, [&] {
    ASSERT_TRUE(Runtime->DatabaseLoaded()) << Runtime->DatabaseError();
    TQuilloSRSAdapter* adapter = Runtime->SRSAdapter();
    Navigation()->SelectDestination(StatsTab);
    EXPECT_EQ(Heading(), "Current streak: 0 days");
    EXPECT_EQ(Shown(), before);

    Navigation()->SelectDestination("play");
    ASSERT_TRUE(PumpUntil([&] { return IsQuestionPhase(adapter->GetGamePhase()); }));
    // CorrectIndex counts from 1, and 0x30 is the code of the digit 0: index 2 gives 0x32, the key
    // "2".
    uint16_t key = static_cast<uint16_t>(0x30 + adapter->GetCurrentCard().CorrectIndex);
    // The theater has no window to deliver keys, so its key handler is called directly.
    Runtime->GetTheater()->GetOnKeyDown()(Runtime->GetTheater(), key, {});
    // The answer is recorded in the background, so the count has to be waited for.
    ASSERT_TRUE(PumpUntil([&] { return GetActivityCount(adapter->GetDailyActivityLog(), "2026-03-04") == 1; }));
    EXPECT_EQ(Shown(), before) << "the screen does not follow the adapter while hidden";

    Navigation()->SelectDestination(StatsTab);
    EXPECT_EQ(GetActivityCount(Shown(), "2026-03-04"), 1);
    EXPECT_EQ(Shown(), adapter->GetDailyActivityLog());
    // One answer does not make today a full day, so the log changes while the streak stays at 0.
    EXPECT_EQ(Heading(), "Current streak: 0 days");
  });
}

TEST_F(StatsScreen, ShownBeforePlayItOpensTheStudy) {
  const TDailyActivityLog log{{Day("2026-03-04", 100, 30)}, 0};
  RunWithin(log, true, [&] {
    // The streamed text is evaluated only when the check fails, that is when a message exists, so
    // index 0 is valid then.
    EXPECT_TRUE(App.ShownMessages().empty()) << App.ShownMessages()[0];
    ASSERT_TRUE(Runtime->DatabaseLoaded()) << Runtime->DatabaseError();
    ASSERT_NE(Stats(), nullptr);
    // Set at its first appearance, before play was shown: the study was open by then.
    EXPECT_EQ(Heading(), "Current streak: 1 days");
    EXPECT_EQ(Shown(), log);
  });
}

TEST_F(StatsScreen, WithoutADeckTheFirstAppearanceRaisesAndLaterOnesShowNoData) {
  // RunWithin reads this when it would build the deck, so it has to be cleared before the call.
  WithDeck = false;
  const TDailyActivityLog log{{Day("2026-03-04", 100, 30)}, 0};
  RunWithin(log, true, [&] {
    EXPECT_FALSE(Runtime->DatabaseLoaded());
    EXPECT_NE(Runtime->DatabaseError(), "");
    EXPECT_EQ(App.ShownMessages(), std::vector<std::string>{"Startup Error\r\n\r\n" + Runtime->DatabaseError()});
    EXPECT_TRUE(Runtime->ShouldTerminate());
    EXPECT_EQ(Runtime->ExitCode(), 1);
    EXPECT_EQ(Navigation()->StackManager(1)->GetStackDepth(), 0) << "the start-up stopped before play was shown";
    ASSERT_NE(Stats(), nullptr);
    // The first appearance raised before it could set a heading from the log, so this caption is
    // still the one from before.
    EXPECT_EQ(Heading(), "Activity");

    // Leaving the tab and coming back makes a second appearance, which reports the lack of data
    // instead of raising.
    Navigation()->SelectDestination("home");
    Navigation()->SelectDestination(StatsTab);
    ASSERT_NE(Stats(), nullptr);
    EXPECT_EQ(Heading(), "Activity (no data)");
    // The learner's file does hold a day; without an open study the heatmap still gets an empty
    // log.
    EXPECT_TRUE(Shown().Entries.empty());
  });
}

}  // namespace
