// The study loop as a learner meets it, for decks of 1,000, 10,000 and 50,000
// cards: GetNextCard and RecordAnswer (median, 99th percentile, maximum,
// statements each), the time from opening the stores to the first card, the
// peak memory of a process that studies that deck alone, and the floor of
// plain SQLite statements doing the same reads and writes. Each size studies
// in a child process (this program with --child); decks and learner folders
// live in a temporary folder, removed at the end. Writes a Markdown report and
// prints, as its last line, one JSON object with the figures. See README.md.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "BenchDeck.h"
#include "Kova.Core.Units.h"
#include "Kova.Runtime.h"
#include "StudyLoopFloor.h"
#include "StudyLoopProcess.h"
#include "StudyLoopStudy.h"

namespace {

using namespace Kova;
namespace fs = std::filesystem;

constexpr int32_t kFullAnswers = 3000;
constexpr int32_t kQuickAnswers = 300;

struct TOptions {
  bool Quick = false;
  std::vector<int32_t> Sizes{1000, 10000, 50000};
  int32_t Answers = 0;  // 0: by --quick
  std::string Report;
  int32_t ChildCards = 0;
  std::string ChildFolder;
};

struct TLatency {
  double Median = 0, P99 = 0, Max = 0, Statements = 0;
};

struct TSizeFigures {
  int32_t Cards = 0;
  TLatency NextCard, RecordAnswer;
  double FloorNext = 0, FloorAnswer = 0, FirstCard = 0, PeakMiB = 0;
};

// The value at fraction AAt of the sorted values (nearest rank).
double Rank(std::vector<double> AValues, double AAt) {
  if (AValues.empty()) return 0;
  std::sort(AValues.begin(), AValues.end());
  const size_t rank = static_cast<size_t>(std::max(1.0, std::ceil(AAt * static_cast<double>(AValues.size()))));
  return AValues[std::min(rank, AValues.size()) - 1];
}

TLatency Summarise(const std::vector<TBenchOperation>& AOperations) {
  TLatency latency;
  std::vector<double> times;
  double statements = 0;
  for (const TBenchOperation& o : AOperations) {
    times.push_back(o.Ms);
    statements += static_cast<double>(o.Counts.Statements);
  }
  latency.Median = Rank(times, 0.5);
  latency.P99 = Rank(times, 0.99);
  latency.Max = Rank(times, 1.0);
  latency.Statements = AOperations.empty() ? 0 : statements / static_cast<double>(AOperations.size());
  return latency;
}

std::string Fixed(double AValue, int APlaces = 3) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.*f", APlaces, AValue);
  return text;
}

std::string LatencyJson(const TLatency& A) {
  return "{\"median_ms\": " + Fixed(A.Median) + ", \"p99_ms\": " + Fixed(A.P99) + ", \"max_ms\": " + Fixed(A.Max) +
         ", \"statements\": " + Fixed(A.Statements, 2) + "}";
}

std::string Json(const std::vector<TSizeFigures>& AFigures) {
  std::string json = "{\"sizes\": {";
  for (size_t i = 0; i < AFigures.size(); ++i) {
    const TSizeFigures& f = AFigures[i];
    json += (i ? ", \"" : "\"") + std::to_string(f.Cards) + "\": {\"next_card\": " + LatencyJson(f.NextCard) +
            ", \"record_answer\": " + LatencyJson(f.RecordAnswer) + ", \"floor_answer_ms\": " + Fixed(f.FloorAnswer) +
            ", \"floor_next_ms\": " + Fixed(f.FloorNext) + ", \"first_card_ms\": " + Fixed(f.FirstCard) +
            ", \"peak_rss_mib\": " + Fixed(f.PeakMiB, 1) + "}";
  }
  return json + "}}";
}

double Ratio(double AValue, double AFloor) { return AFloor > 0 ? AValue / AFloor : 0; }

std::string Check(bool AMet) { return AMet ? "met" : "**missed**"; }

std::string Report(const std::vector<TSizeFigures>& AFigures, const TOptions& AOptions, int32_t AAnswers) {
  const std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  std::string md = "# Study-loop benchmark\n\n" + std::string(stamp) + (AOptions.Quick ? ", quick run" : ", full run") +
                   ": " + std::to_string(AAnswers) +
                   " answers per deck over 5 simulated days; times in milliseconds; statements are the mean per "
                   "call; the floor is the median of plain SQLite statements doing the same reads and writes in one "
                   "transaction.\n\n";
  md += "| cards | next median | next p99 | next max | statements/next | answer median | answer p99 | answer max | "
        "statements/answer | floor next | floor answer | answer/floor | first card | peak MiB |\n";
  md += "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (const TSizeFigures& f : AFigures)
    md += "| " + std::to_string(f.Cards) + " | " + Fixed(f.NextCard.Median) + " | " + Fixed(f.NextCard.P99) + " | " +
          Fixed(f.NextCard.Max) + " | " + Fixed(f.NextCard.Statements, 1) + " | " + Fixed(f.RecordAnswer.Median) +
          " | " + Fixed(f.RecordAnswer.P99) + " | " + Fixed(f.RecordAnswer.Max) + " | " +
          Fixed(f.RecordAnswer.Statements, 1) + " | " + Fixed(f.FloorNext) + " | " + Fixed(f.FloorAnswer) + " | " +
          Fixed(Ratio(f.RecordAnswer.Median, f.FloorAnswer), 1) + "x | " + Fixed(f.FirstCard, 1) + " | " +
          Fixed(f.PeakMiB, 1) + " |\n";
  const auto largest = std::max_element(AFigures.begin(), AFigures.end(),
                                        [](const TSizeFigures& A, const TSizeFigures& B) { return A.Cards < B.Cards; });
  const auto smallest = std::min_element(
      AFigures.begin(), AFigures.end(), [](const TSizeFigures& A, const TSizeFigures& B) { return A.Cards < B.Cards; });
  if (largest == AFigures.end()) return md;
  const TSizeFigures& big = *largest;
  const std::string at = " at " + std::to_string(big.Cards) + " cards";
  const double growth = Ratio(big.NextCard.P99, smallest->NextCard.P99);
  md += "\n## Targets\n\n| target | figure | |\n|---|---|---|\n";
  md += "| GetNextCard median <= 1 ms" + at + " | " + Fixed(big.NextCard.Median) + " | " +
        Check(big.NextCard.Median <= 1) + " |\n";
  md += "| GetNextCard p99 <= 5 ms" + at + " | " + Fixed(big.NextCard.P99) + " | " + Check(big.NextCard.P99 <= 5) + " |\n";
  md += "| GetNextCard max <= 20 ms" + at + " | " + Fixed(big.NextCard.Max) + " | " + Check(big.NextCard.Max <= 20) +
        " |\n";
  md += "| GetNextCard p99 growth from " + std::to_string(smallest->Cards) + " cards <= 3x | " + Fixed(growth, 1) +
        "x | " + Check(growth <= 3) + " |\n";
  for (const TSizeFigures& f : AFigures) {
    const std::string here = " at " + std::to_string(f.Cards) + " cards";
    const double ratio = Ratio(f.RecordAnswer.Median, f.FloorAnswer);
    md += "| RecordAnswer median <= 1 ms" + here + " | " + Fixed(f.RecordAnswer.Median) + " | " +
          Check(f.RecordAnswer.Median <= 1) + " |\n";
    md += "| RecordAnswer p99 <= 5 ms" + here + " | " + Fixed(f.RecordAnswer.P99) + " | " +
          Check(f.RecordAnswer.P99 <= 5) + " |\n";
    md += "| RecordAnswer <= 3x the floor" + here + " | " + Fixed(ratio, 1) + "x | " + Check(ratio <= 3) + " |\n";
  }
  md += "| stores opened to first card <= 150 ms" + at + " | " + Fixed(big.FirstCard, 1) + " | " +
        Check(big.FirstCard <= 150) + " |\n";
  md += "| peak memory <= 27 MiB" + at + " | " + Fixed(big.PeakMiB, 1) + " | " + Check(big.PeakMiB <= 27) + " |\n";
  return md;
}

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
    else
      throw EKovaException("Unknown argument " + argument +
                           "; usage: StudyLoopBench [--quick] [--report <file.md>] [--sizes 1000,10000,50000] "
                           "[--answers <count>]");
  }
  return options;
}

TSizeFigures MeasureSize(const fs::path& AFolder, int32_t ACards, int32_t AAnswers) {
  const fs::path decks = AFolder / "decks";
  fs::create_directories(decks);
  const fs::path deckPath = decks / (TBenchDeck::DeckId(ACards) + ".db");
  {
    TOwnedPtr<TKovaRuntime> root(New<TKovaRuntime>());
    TBenchDeck::Build(root.get(), ACards, deckPath.string());
  }
  const TBenchChildRun run = TBenchProcess::RunSelf(
      {"--child", std::to_string(ACards), "--folder", AFolder.string(), "--answers", std::to_string(AAnswers)});
  if (run.ExitCode != 0)
    throw EKovaException("The study of " + std::to_string(ACards) + " cards failed (" + std::to_string(run.ExitCode) +
                         ")");
  const TBenchStudyResult study = TBenchStudy::Load((AFolder / "study.txt").string());
  TSizeFigures figures;
  figures.Cards = ACards;
  figures.NextCard = Summarise(study.NextCards);
  figures.RecordAnswer = Summarise(study.Answers);
  figures.FirstCard = study.FirstCardMs;
  figures.PeakMiB = run.PeakMiB;
  const std::string learner = (AFolder / "learner" / "QuilloSRS.db").string();
  figures.FloorNext = Rank(TBenchFloor::Run(learner, deckPath.string(), study.NextCards), 0.5);
  figures.FloorAnswer = Rank(TBenchFloor::Run(learner, deckPath.string(), study.Answers), 0.5);
  return figures;
}

int RunParent(const TOptions& AOptions) {
  const int32_t answers = AOptions.Answers > 0 ? AOptions.Answers : AOptions.Quick ? kQuickAnswers : kFullAnswers;
  const fs::path folder =
      fs::temp_directory_path() / ("kova-study-loop-bench-" + std::to_string(std::random_device()()));
  std::vector<TSizeFigures> figures;
  try {
    for (const int32_t cards : AOptions.Sizes) {
      const TSizeFigures f = MeasureSize(folder / std::to_string(cards), cards, answers);
      std::cout << f.Cards << " cards: next " << Fixed(f.NextCard.Median) << "/" << Fixed(f.NextCard.P99) << "/"
                << Fixed(f.NextCard.Max) << " ms, answer " << Fixed(f.RecordAnswer.Median) << "/"
                << Fixed(f.RecordAnswer.P99) << "/" << Fixed(f.RecordAnswer.Max) << " ms (floor "
                << Fixed(f.FloorAnswer) << "), first card " << Fixed(f.FirstCard, 1) << " ms, peak "
                << Fixed(f.PeakMiB, 1) << " MiB" << std::endl;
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
  std::ofstream(report) << Report(figures, AOptions, answers);
  std::cout << "Report: " << report.string() << "\n" << Json(figures) << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Kova::InitializeUnits();
  int exitCode = 0;
  try {
    const TOptions options = ParseOptions(argc, argv);
    if (options.ChildCards > 0) {
      const int32_t answers = options.Answers > 0 ? options.Answers : kFullAnswers;
      const TBenchStudyResult result = TBenchStudy::Run(options.ChildFolder, options.ChildCards, answers);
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
