// The flashcard controller's two timings, in Pellu's runtime over a bench deck
// of 10000 cards: the runtime opens the learner's stores as the program does
// and makes the study-session adapter over the real engine; the flashcard
// screen is built on the neutral controls. Natively nothing is heard or
// spoken: the sound bank has no audio engine and the controller no speaker.
//  - AnswerToOverlay: the click on the right answer, until the overlay shows
//    (the adapter raises its state change inside the click).
//  - OverlayEndToNextCard: the overlay's timer firing, until the next card is
//    shown; the engine's work for it runs on the adapter's worker, and the
//    main thread's loop is pumped meanwhile. The answer's own engine work is
//    done first, as it is during the overlay's 500 ms.
// Each reports the median and the slowest of its iterations (median_ms,
// max_ms); the time shown is their mean.
#include <benchmark/benchmark.h>

#include "BenchMain.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "BenchDeck.h"
#include "Kova.Core.Units.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Host.h"
#include "Kova.Storage.FileSystem.h"
#include "Kova.Storage.h"
#include "Kova.View.Layout.h"
#include "Kova.View.Screen.h"
#include "Quillo.Controllers.Flashcard.h"
#include "Quillo.Globals.h"
#include "QuilloRuntime.h"

namespace {

using namespace Kova;
using namespace Quillo;
using TClock = std::chrono::steady_clock;

constexpr int32_t kCards = 10000;
constexpr uint32_t kOverlayMs = 500;

// Pellu's runtime with its services made by hand: no start-up tick natively.
class TBenchRuntime : public TQuilloRuntime {
public:
  using TQuilloRuntime::PrepareServices;
};

TQuilloSRSAdapter* gAdapter = nullptr;
TFlashcardScreen* gScreen = nullptr;
TFlashcardController* gController = nullptr;

// Runs the main thread's loop until the condition holds; no sleep, so the
// time measured is the work's. A study that stopped (the session ended)
// ends the run after 10 s.
void PumpUntil(const std::function<bool()>& ACondition) {
  const TClock::time_point deadline = TClock::now() + std::chrono::seconds(10);
  while (!ACondition()) {
    TApplication::Instance().ProcessMessages();
    if (TClock::now() > deadline) {
      std::fprintf(stderr, "FlashcardBench: no card came within 10 s\n");
      std::exit(1);
    }
    std::this_thread::yield();
  }
}

bool CardOnShow() {
  const TQuilloGamePhase phase = gAdapter->GetGamePhase();
  return (phase == gpShowingQuestion || phase == gpCalibrating) && !gScreen->IsOverlayVisible();
}

// Everything queued on the adapter's worker has run and its results are applied.
void DrainWorker() {
  std::atomic<bool> reached{false};
  gAdapter->RunInBackground([&] { reached = true; }, "Bench.Drain");
  PumpUntil([&] { return reached.load(); });
  TApplication::Instance().ProcessMessages();
}

void ClickRightAnswer() {
  gController->HandleButtonClick(gScreen->AnswerButton(gAdapter->GetCurrentCard().CorrectIndex));
}

// The overlay's time passes: its timer fires on the next turn of the loop.
void EndOverlay() { TApplication::Instance().AdvanceTime(kOverlayMs); }

double MillisecondsSince(TClock::time_point AStart) {
  return std::chrono::duration<double, std::milli>(TClock::now() - AStart).count();
}

void Report(benchmark::State& AState, std::vector<double> ASamples) {
  if (ASamples.empty()) return;
  std::sort(ASamples.begin(), ASamples.end());
  AState.counters["median_ms"] = ASamples[ASamples.size() / 2];
  AState.counters["max_ms"] = ASamples.back();
}

void AnswerToOverlay(benchmark::State& AState) {
  std::vector<double> samples;
  for (auto _ : AState) {
    const TClock::time_point start = TClock::now();
    ClickRightAnswer();
    const bool shown = gScreen->IsOverlayVisible();
    const double ms = MillisecondsSince(start);
    if (!shown) AState.SkipWithError("the overlay did not show inside the click");
    AState.SetIterationTime(ms / 1000);
    samples.push_back(ms);
    DrainWorker();
    EndOverlay();
    PumpUntil(CardOnShow);
  }
  Report(AState, samples);
}

void OverlayEndToNextCard(benchmark::State& AState) {
  std::vector<double> samples;
  for (auto _ : AState) {
    ClickRightAnswer();
    DrainWorker();
    EndOverlay();
    const TClock::time_point start = TClock::now();
    PumpUntil(CardOnShow);
    const double ms = MillisecondsSince(start);
    AState.SetIterationTime(ms / 1000);
    samples.push_back(ms);
  }
  Report(AState, samples);
}

BENCHMARK(AnswerToOverlay)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OverlayEndToNextCard)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  InitializeUnits({LoggerUnit, RuntimeUnit});
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kova-flashcard-bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "decks");
  {
    auto* runtime = TKovaRuntime::Start<TBenchRuntime>();
    runtime->AppName = "Pellu";
    Storage().SetAppSupportPath((folder / "support").string(), false);
    runtime->PrepareServices();
    TKovaFileSystem* files = Storage().GetFileSystem();
    UsersFolder = files->CreateSmartFolder(runtime, (folder / "users").string());
    DeckDatabaseFolder = files->CreateSmartFolder(runtime, (folder / "decks").string());
    ActiveDeckId = TBenchDeck::DeckId(kCards);
    TBenchDeck::Build(runtime, kCards, TBenchDeck::DeckPath(folder.string(), kCards));
    runtime->LoadDatabaseServices();
    gAdapter = runtime->SRSAdapter();
    auto* play = New<TKovaScreen>(runtime);
    play->SetBounds(0, 0, 375, 700);
    gScreen = New<TFlashcardScreen>(play, play, false);
    gScreen->UpdateFlashcardSizes();
    gController = New<TFlashcardController>(play, gScreen, gAdapter, runtime->SoundBank(), nullptr,
                                            runtime->TargetLanguage());
    gController->Start();
    PumpUntil(CardOnShow);
    RunRegisteredBenchmarks(argc, argv);
    // The controller lets go of the adapter, which the runtime frees first.
    play->Free();
    runtime->Free();
  }
  UsersFolder = nullptr;
  DeckDatabaseFolder = nullptr;
  std::filesystem::remove_all(folder);
  FinalizeUnits();
  return 0;
}
