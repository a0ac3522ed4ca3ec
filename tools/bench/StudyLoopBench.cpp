// The study loop as a learner meets it, for decks of 1,000, 10,000 and 50,000
// cards: GetNextCard and RecordAnswer (median, 99th percentile, maximum,
// statements each), the time from opening the stores to the first card, the
// peak memory of a process that studies that deck alone, and the floor of
// plain SQLite statements doing the same reads and writes. Each size studies
// twice, each time in a child process (this program with --child): alone,
// then again from the start with the floor timed after each call on the files
// the first study left (--floor), so that a change in the machine's speed
// cannot fall between an answer and its floor. Decks and learner folders
// live in a temporary folder, removed at the end. Writes a Markdown report and
// prints, as its last line, one JSON object with the figures. See README.md.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "BenchDeck.h"
#include "DeckBuilder.h"
#include "Kova.Core.Units.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Files.h"
#include "Kova.Runtime.h"
#include "StudyLoopFloor.h"
#include "StudyLoopProcess.h"
#include "StudyLoopReport.h"
#include "StudyLoopStudy.h"

namespace {

using namespace Kova;
namespace fs = std::filesystem;

constexpr int32_t kFullAnswers = 3000;
constexpr int32_t kQuickAnswers = 300;
// A new learner's start is timed this many times, each in a fresh folder.
constexpr int32_t kNewLearnerRuns = 7;
const char* const kShippedDeckId = "es-nl_no-conjugations";

struct TOptions {
  bool Quick = false;
  std::vector<int32_t> Sizes{1000, 10000, 50000};
  int32_t Answers = 0;  // 0: by --quick
  std::string Report;
  int32_t ChildCards = 0;
  std::string ChildFolder;
  std::string ChildFloor;
};

std::vector<int32_t> ParseSizes(const std::string& AText) {
  std::vector<int32_t> sizes;
  size_t start = 0;
  while (start <= AText.size()) {
    const size_t comma = std::min(AText.find(',', start), AText.size());
    sizes.push_back(std::stoi(AText.substr(start, comma - start)));
    start = comma + 1;
  }
  return sizes;
}

TOptions ParseOptions(int argc, char** argv) {
  TOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw EKovaException(argument + " needs a value");
      return argv[++i];
    };
    if (argument == "--quick")
      options.Quick = true;
    else if (argument == "--report")
      options.Report = value();
    else if (argument == "--sizes")
      options.Sizes = ParseSizes(value());
    else if (argument == "--answers")
      options.Answers = std::stoi(value());
    else if (argument == "--child")
      options.ChildCards = std::stoi(value());
    else if (argument == "--folder")
      options.ChildFolder = value();
    else if (argument == "--floor")
      options.ChildFloor = value();
    else
      throw EKovaException("Unknown argument " + argument +
                           "; usage: StudyLoopBench [--quick] [--report <file.md>] [--sizes 1000,10000,50000] "
                           "[--answers <count>]");
  }
  return options;
}

// Studies the deck at AFolder/decks in a child process; returns its result.
TBenchStudyResult StudyInChild(const fs::path& AFolder, int32_t ACards, int32_t AAnswers,
                               const std::string& AFloorFolder = "") {
  std::vector<std::string> arguments{"--child", std::to_string(ACards), "--folder", AFolder.string(), "--answers",
                                     std::to_string(AAnswers)};
  if (!AFloorFolder.empty()) arguments.insert(arguments.end(), {"--floor", AFloorFolder});
  const int exitCode = TBenchProcess::RunSelf(arguments);
  if (exitCode != 0)
    throw EKovaException("The study of " + std::to_string(ACards) + " cards failed (" + std::to_string(exitCode) + ")");
  return TBenchStudy::Load((AFolder / "study.txt").string());
}

TBenchSizeFigures MeasureSize(const fs::path& AFolder, int32_t ACards, int32_t AAnswers) {
  const fs::path alone = AFolder / "alone";
  const fs::path beside = AFolder / "beside";
  const std::string aloneDeck = TBenchDeck::DeckPath(alone.string(), ACards);
  const std::string besideDeck = TBenchDeck::DeckPath(beside.string(), ACards);
  fs::create_directories(fs::path(aloneDeck).parent_path());
  fs::create_directories(fs::path(besideDeck).parent_path());
  {
    TOwnedPtr<TKovaRuntime> root(New<TKovaRuntime>());
    TBenchDeck::Build(root.get(), ACards, aloneDeck);
  }
  fs::copy_file(aloneDeck, besideDeck);
  // On the disk before the studies start, so that their commits do not wait for the decks' write-back.
  for (const std::string& deck : {aloneDeck, besideDeck}) TFileStream::OpenForAppend(deck)->FlushToDisk();
  const TBenchStudyResult study = StudyInChild(alone, ACards, AAnswers);
  const TBenchStudyResult besideFloor = StudyInChild(beside, ACards, AAnswers, alone.string());
  return TBenchReport::Figures(study, besideFloor);
}

// A new learner's start as the program StudyLoop makes it: the shipped deck
// built into AFolder once, then StudyLoop run on it in a fresh learner folder
// each time, from its exec to the line of its first card.
TBenchNewLearner MeasureNewLearner(const fs::path& AFolder) {
  const fs::path decks = AFolder / "decks";
  fs::create_directories(decks);
  const std::string deck = (decks / (std::string(kShippedDeckId) + ".db")).string();
  {
    TOwnedPtr<TKovaRuntime> root(New<TKovaRuntime>());
    TSRSDeckBuilder::Build(root.get(), PlatformFiles::ReadFile(KOVA_SHIPPED_DECK_SOURCE), deck);
  }
  TFileStream::OpenForAppend(deck)->FlushToDisk();
  std::vector<double> times;
  for (int32_t run = 0; run < kNewLearnerRuns; ++run) {
    const fs::path users = AFolder / ("learner-" + std::to_string(run));
    fs::create_directories(users);
    int exitCode = -1;
    const double ms = TBenchProcess::TimeToFirstLine(
        KOVA_STUDY_LOOP, {decks.string(), kShippedDeckId, users.string(), "answers=0"}, exitCode);
    if (exitCode != 0 || ms < 0)
      throw EKovaException("StudyLoop did not serve a first card (" + std::to_string(exitCode) + ")");
    times.push_back(ms);
  }
  return {kNewLearnerRuns, TBenchReport::Rank(times, 0.5), TBenchReport::Rank(times, 1.0)};
}

int RunParent(const TOptions& AOptions) {
  const int32_t answers = AOptions.Answers > 0 ? AOptions.Answers : AOptions.Quick ? kQuickAnswers : kFullAnswers;
  const fs::path folder =
      fs::temp_directory_path() / ("kova-study-loop-bench-" + std::to_string(std::random_device()()));
  std::vector<TBenchSizeFigures> figures;
  TBenchNewLearner newLearner;
  try {
    newLearner = MeasureNewLearner(folder / "new-learner");
    std::cout << "new learner: StudyLoop's exec to first card " << TBenchReport::Fixed(newLearner.MedianMs, 1)
              << " ms (median), " << TBenchReport::Fixed(newLearner.MaxMs, 1) << " ms (max)" << std::endl;
    for (const int32_t cards : AOptions.Sizes) {
      const TBenchSizeFigures f = MeasureSize(folder / std::to_string(cards), cards, answers);
      const auto ms = [](const TBenchLatency& A) {
        return TBenchReport::Fixed(A.MedianMs) + "/" + TBenchReport::Fixed(A.P99Ms) + "/" + TBenchReport::Fixed(A.MaxMs);
      };
      std::cout << f.Cards << " cards: next " << ms(f.NextCard) << " ms, answer " << ms(f.RecordAnswer)
                << " ms; beside the floor " << TBenchReport::Fixed(f.AnswerBesideFloorMs)
                << " ms (floor " << TBenchReport::Fixed(f.FloorAnswerMs) << ", NORMAL "
                << TBenchReport::Fixed(f.FloorAnswerNormalMs) << ", answer writes "
                << TBenchReport::Fixed(f.FloorAnswerWritesMs) << "), first card "
                << TBenchReport::Fixed(f.FirstCardMs, 1) << " ms, peak " << TBenchReport::Fixed(f.PeakMiB, 1)
                << " MiB" << std::endl;
      figures.push_back(f);
    }
  } catch (...) {
    fs::remove_all(folder);
    throw;
  }
  fs::remove_all(folder);
  const fs::path report = AOptions.Report.empty()
                              ? fs::path(TBenchProcess::SelfPath()).parent_path() / "StudyLoopBench.md"
                              : fs::path(AOptions.Report);
  const std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  std::ofstream(report) << TBenchReport::Markdown(
      figures, std::string(stamp) + (AOptions.Quick ? ", quick run: " : ", full run: ") + std::to_string(answers) +
                   " answers a deck.",
      newLearner);
  for (const std::string& line : TBenchReport::Checks(figures, newLearner)) std::cout << line << "\n";
  std::cout << "Report: " << report.string() << "\n" << TBenchReport::Json(figures, newLearner) << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Kova::InitializeUnits({Kova::LoggerUnit, Kova::RuntimeUnit});
  int exitCode = 0;
  try {
    const TOptions options = ParseOptions(argc, argv);
    if (options.ChildCards > 0) {
      const int32_t answers = options.Answers > 0 ? options.Answers : kFullAnswers;
      TBenchStudyResult result =
          TBenchStudy::RunAndReturn(options.ChildFolder, options.ChildCards, answers, options.ChildFloor);
      result.PeakMiB = TBenchProcess::OwnPeakMiB();
      TBenchStudy::Save(result, (fs::path(options.ChildFolder) / "study.txt").string());
    } else {
      exitCode = RunParent(options);
    }
  } catch (const std::exception& e) {
    std::cerr << "StudyLoopBench: " << e.what() << std::endl;
    exitCode = 1;
  }
  Kova::FinalizeUnits();
  return exitCode;
}
