// Pellu's two answer latencies with real windows, over a bench deck of 10,000
// cards: (a) from the answer key to the feedback overlay shown and painted,
// (b) from the end of the overlay (its feedback-complete handler) to the next
// card shown and painted. Pellu's runtime runs in this process on its own
// message loop, over a temporary folder removed at the end; every card is
// answered right with its key, sent to the theater window, a short while after
// it was painted. Prints median, 90th percentile and maximum of both, the
// median of each step they are made of and, as its last line, one JSON object.
// See README.md.
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "BenchDeck.h"
#include "Kova.Core.Logging.h"
#include "Kova.Core.Timer.h"
#include "Kova.Core.Units.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Navigation.Manager.h"
#include "Kova.Navigation.Win.StackManager.h"
#include "Kova.Platform.Counter.h"
#include "Kova.Storage.FileSystem.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.h"
#include "Kova.View.Points.h"
#include "Kova.View.Theater.h"
#include "Quillo.Globals.h"
#include "Quillo.Screen.Play.h"
#include "Quillo.Screens.h"
#include "Quillo.Services.SRS.Adapter.h"
#include "Quillo.UI.FlashcardScreen.h"
#include "Quillo.UI.Fonts.h"
#include "QuilloRuntime.h"
#include "StudyLoopReport.h"
#include "zorit.sdk.h"
#include "zorit.timing.h"
#include "zorit.tracking.h"

namespace {

using namespace Kova;
using namespace Quillo;
namespace fs = std::filesystem;

constexpr int32_t kCards = 10000;
constexpr int kDefaultAnswers = 100;
// A learner reads the card before he answers; the key does not land on the card's own paint.
constexpr uint32_t kReadingMs = 100;
// Without a step of progress for this long the bench gives up (a box, a stuck worker).
constexpr uint32_t kStallMs = 60000;
constexpr int32_t kProfileRows = 40;

double NowMs() { return static_cast<double>(PerformanceCounter()) * 1000.0 / static_cast<double>(PerformanceFrequency()); }

// Everything invalid in the window and its children painted now, and GDI's batch handed on.
void PaintNow(HWND AWindow) {
  KOVA_TRACK();
  RedrawWindow(AWindow, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  GdiFlush();
}

// Pellu's settings that shape what the two latencies run through, as its main
// block makes them: zoom, fonts, method timing, log topics and the log file.
void ConfigureAsPellu(TQuilloRuntime* ARuntime, const fs::path& AFolder) {
  KOVA_TRACK();
  ARuntime->AppName = "Pellu";
  ARuntime->AppVersion = 142;
  Zorit::TZorit::SetTimingEnabled(true);
  TKovaFileSystem* files = Storage().GetFileSystem();
  DevLogger->EnableLocalFileLogging(files->CreateSmartFolder(files, (AFolder / "DevLogs").string()));
  Storage().SetAppSupportPath(AFolder.string(), false);
  for (TLogSwitch* topic :
       {&LogControlPositions, &LogDailyActivity, &LogHeatmap, &LogSpeech, &LogSRS, &LogSRSAdapter, &LogDataStores})
    topic->store(true);
  TZoomHelper::SetZoomFactor(1.5);
  files = Storage().GetFileSystem();
  UsersFolder = files->CreateSmartFolder(ARuntime, (AFolder / "users").string());
  DeckDatabaseFolder = files->CreateSmartFolder(ARuntime, (AFolder / "decks").string());
  ActiveDeckId = TBenchDeck::DeckId(kCards);
  TQuilloFonts::LoadAll();
}

struct TSummary {
  double MedianMs = 0;
  double P90Ms = 0;
  double MaxMs = 0;
};

TSummary Summarise(const std::vector<double>& AMs) {
  KOVA_TRACK();
  return {TBenchReport::Rank(AMs, 0.5), TBenchReport::Rank(AMs, 0.9), TBenchReport::Rank(AMs, 1.0)};
}

std::string Median(const std::vector<double>& AMs) { return TBenchReport::Fixed(TBenchReport::Rank(AMs, 0.5)); }

// Drives the runtime's play screen from its own timers and from wrappers
// around the adapter's state-change handler and the screen's
// feedback-complete handler, which call the controller's handlers they wrap.
class TLatencyDriver {
public:
  explicit TLatencyDriver(int AAnswers) : FAnswers(AAnswers) {}

  // On the theater-ready hook: the play screen has opened the study and asked for the first card.
  void Attach(TQuilloRuntime* ARuntime) {
    KOVA_TRACK();
    FRuntime = ARuntime;
    FAdapter = ARuntime->SRSAdapter();
    auto* play = dynamic_cast<TQuilloPlayScreen*>(
        ARuntime->GetNavigation()->ActiveStackManager()->GetTopAdapter()->Screen());
    if (!FAdapter || !play) return Fail("the play screen did not open the study: " + ARuntime->DatabaseError());
    FScreen = play->FlashcardScreen();
    FWindow = reinterpret_cast<HWND>(ARuntime->GetTheater()->GetNativeWindowHandle());
    TNotifyEvent stateChanged = FAdapter->GetOnStateChanged();
    FAdapter->SetOnStateChanged([this, stateChanged](TCoreObject* Sender) { StateChanged(stateChanged, Sender); });
    TNotifyEvent feedbackComplete = FScreen->GetOnFeedbackComplete();
    FScreen->SetOnFeedbackComplete(
        [this, feedbackComplete](TCoreObject* Sender) { FeedbackComplete(feedbackComplete, Sender); });
    FAdapter->OnSessionEnded = [this](TCoreObject*, TSessionEndReason) {
      Fail("the session ended after " + std::to_string(FKeyMs.size()) + " answers");
    };
    FAnswerTimer = NewTimer(kReadingMs, [this] { Answer(); });
    FStallTimer = NewTimer(kStallMs, [this] { Fail("no progress for " + std::to_string(kStallMs / 1000) + " s"); });
    FStallTimer->Enabled(true);
  }

  bool Failed() const { return !FError.empty(); }
  const std::string& Error() const { return FError; }

  void Report() const {
    KOVA_TRACK();
    const TSummary key = Summarise(FKeyMs);
    const TSummary next = Summarise(FNextMs);
    const auto line = [](const char* AName, const TSummary& A) {
      std::cout << AName << ": median " << TBenchReport::Fixed(A.MedianMs) << " ms, p90 "
                << TBenchReport::Fixed(A.P90Ms) << " ms, max " << TBenchReport::Fixed(A.MaxMs) << " ms\n";
    };
    std::cout << kCards << " cards, " << FKeyMs.size() << " answers\n";
    line("(a) key to feedback painted", key);
    std::cout << "    medians: key to state change " << Median(FKeyToStateMs) << ", screen refresh "
              << Median(FKeyRefreshMs) << ", rest of the key " << Median(FKeyRestMs) << ", paint "
              << Median(FKeyPaintMs) << " ms\n";
    line("(b) feedback end to next card painted", next);
    std::cout << "    medians: wait for the worker " << Median(FWorkerWaitMs) << ", next card on the worker and back "
              << Median(FFetchMs) << ", screen refresh " << Median(FNextRefreshMs) << ", paint "
              << Median(FNextPaintMs) << " ms\n";
    const auto json = [](const TSummary& A) {
      return "{\"median_ms\": " + TBenchReport::Fixed(A.MedianMs) + ", \"p90_ms\": " + TBenchReport::Fixed(A.P90Ms) +
             ", \"max_ms\": " + TBenchReport::Fixed(A.MaxMs) + "}";
    };
    std::cout << "{\"cards\": " << kCards << ", \"answers\": " << FKeyMs.size()
              << ", \"key_to_feedback\": " << json(key) << ", \"feedback_end_to_next_card\": " << json(next) << "}"
              << std::endl;
  }

private:
  TKovaTimer* NewTimer(uint32_t AInterval, std::function<void()> ATick) {
    KOVA_TRACK();
    auto* timer = New<TKovaTimer>(FRuntime);
    timer->Enabled(false);
    timer->Interval(AInterval);
    timer->OnTimer([ATick = std::move(ATick)](TCoreObject*) { ATick(); });
    return timer;
  }

  void Progress() {
    KOVA_TRACK();
    FStallTimer->Enabled(false);
    FStallTimer->Enabled(true);
  }

  void Fail(const std::string& AError) {
    KOVA_TRACK();
    if (FError.empty()) FError = AError;
    FRuntime->RequestQuit();
  }

  void StateChanged(const TNotifyEvent& APrior, TCoreObject* Sender) {
    KOVA_TRACK();
    const TQuilloGamePhase phase = FAdapter->GetGamePhase();
    const double entered = NowMs();
    if (APrior) APrior(Sender);
    const double refreshed = NowMs();
    if (!IsQuestionPhase(phase)) {
      if (FInKey && phase == gpShowingFeedback && FKeyStateAt == 0) {
        FKeyStateAt = entered;
        FKeyRefreshedAt = refreshed;
      }
      return;
    }
    if (FAwaitingCard) {
      PaintNow(FWindow);
      const double painted = NowMs();
      FAwaitingCard = false;
      FNextMs.push_back(painted - FFeedbackEndAt);
      FWorkerWaitMs.push_back(FWorkerReachedAt.load() - FFeedbackEndAt);
      FFetchMs.push_back(entered - FWorkerReachedAt.load());
      FNextRefreshMs.push_back(refreshed - entered);
      FNextPaintMs.push_back(painted - refreshed);
      Progress();
    }
    if (static_cast<int>(FNextMs.size()) >= FAnswers) return FRuntime->RequestQuit();
    if (!FKeyPending && !FInKey) {
      FKeyPending = true;
      FAnswerTimer->Enabled(true);
    }
  }

  // The answer timer's tick: the right answer's key, as the window receives it.
  void Answer() {
    KOVA_TRACK();
    FAnswerTimer->Enabled(false);
    FKeyPending = false;
    if (!IsQuestionPhase(FAdapter->GetGamePhase())) return;
    const int correct = FAdapter->GetCurrentCard().CorrectIndex;
    if (correct < 1 || correct > TFlashcardScreen::AnswerCount) return Fail("a card without its right answer");
    const WPARAM key = '0' + correct;
    FKeyStateAt = 0;
    FInKey = true;
    const double sent = NowMs();
    SendMessageW(FWindow, WM_KEYDOWN, key, 0x00020001);
    const double handled = NowMs();
    PaintNow(FWindow);
    const double painted = NowMs();
    FInKey = false;
    SendMessageW(FWindow, WM_KEYUP, key, 0xC0020001);
    if (!FScreen->IsOverlayVisible() || FKeyStateAt == 0) return Fail("the answer key showed no feedback");
    FKeyMs.push_back(painted - sent);
    FKeyToStateMs.push_back(FKeyStateAt - sent);
    FKeyRefreshMs.push_back(FKeyRefreshedAt - FKeyStateAt);
    FKeyRestMs.push_back(handled - FKeyRefreshedAt);
    FKeyPaintMs.push_back(painted - handled);
    Progress();
  }

  void FeedbackComplete(const TNotifyEvent& APrior, TCoreObject* Sender) {
    KOVA_TRACK();
    FFeedbackEndAt = NowMs();
    FAwaitingCard = true;
    // Reached once the worker has finished what was queued before the next card (the answer's write).
    FAdapter->RunInBackground([reached = &FWorkerReachedAt] { reached->store(NowMs()); }, "Bench.Marker");
    if (APrior) APrior(Sender);
  }

  int FAnswers;
  TQuilloRuntime* FRuntime = nullptr;
  TQuilloSRSAdapter* FAdapter = nullptr;
  TFlashcardScreen* FScreen = nullptr;
  HWND FWindow = nullptr;
  TKovaTimer* FAnswerTimer = nullptr;
  TKovaTimer* FStallTimer = nullptr;
  std::string FError;
  bool FKeyPending = false;
  bool FInKey = false;
  bool FAwaitingCard = false;
  double FKeyStateAt = 0;
  double FKeyRefreshedAt = 0;
  double FFeedbackEndAt = 0;
  std::atomic<double> FWorkerReachedAt{0};
  std::vector<double> FKeyMs, FKeyToStateMs, FKeyRefreshMs, FKeyRestMs, FKeyPaintMs;
  std::vector<double> FNextMs, FWorkerWaitMs, FFetchMs, FNextRefreshMs, FNextPaintMs;
};

int Run(int AAnswers, bool AProfile) {
  KOVA_TRACK();
  const fs::path folder = fs::temp_directory_path() / ("pellu-latency-bench-" + std::to_string(std::random_device()()));
  fs::create_directories(folder / "decks");
  TLatencyDriver driver(AAnswers);
  try {
    auto* runtime = TKovaRuntime::Start<TQuilloRuntime>();
    ConfigureAsPellu(runtime, folder);
    TBenchDeck::Build(runtime, kCards, TBenchDeck::DeckPath(folder.string(), kCards));
    runtime->OnTheaterReady = [&driver](TKovaRuntime* ARuntime) {
      driver.Attach(static_cast<TQuilloRuntime*>(ARuntime));
    };
    runtime->Run();
    runtime->Free();
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    throw;
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  if (driver.Failed()) throw EKovaException(driver.Error());
  // The whole run's methods, start-up included, by their own time and by their time with callees.
  if (AProfile)
    std::cout << Zorit::TZorit::GetTimingTable(kProfileRows, Zorit::tsExclusive)
              << Zorit::TZorit::GetTimingTable(kProfileRows, Zorit::tsInclusive);
  driver.Report();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  InitializeUnits({LoggerUnit, RuntimeUnit, Quillo::ScreensUnit});
  int exitCode = 1;
  try {
    int answers = kDefaultAnswers;
    bool profile = false;
    for (int i = 1; i < argc; ++i) {
      const std::string argument = argv[i];
      if (argument == "--answers" && i + 1 < argc)
        answers = std::stoi(argv[++i]);
      else if (argument == "--profile")
        profile = true;
      else
        throw EKovaException("usage: PelluLatencyBench [--answers <count>] [--profile]");
    }
    exitCode = Run(answers, profile);
  } catch (const std::exception& e) {
    std::cerr << "PelluLatencyBench: " << e.what() << std::endl;
  }
  FinalizeUnits();
  return exitCode;
}
