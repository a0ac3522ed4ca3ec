// StudyLoop: a headless learner for tests and benchmarks; see Usage below.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "Kova.Core.Units.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Runtime.h"
#include "Kova.SRS.Storage.EventLines.h"
#include "StudyLoop.h"
#include "StudyRuntime.h"
#include "StudyStores.h"

namespace {

const char* const Usage =
    "usage: StudyLoop <deck folder> <deck id> <users folder> [name=value ...]\n"
    "  answers=N           answers to record (100); 0: only the first card, printed as\n"
    "                      card <card id>\n"
    "  seed=N              seed of the scripted answers (1)\n"
    "  start=MS            clock start, milliseconds since 1970 UTC (2026-05-01 08:00)\n"
    "  per-session=N       answers per session before an idle gap (25)\n"
    "  sessions-per-day=N  sessions before the next morning (2)\n"
    "  correct=R           share of right answers, 0 to 1 (0.8)\n"
    "  user=ID             learner id\n"
    "  support=FOLDER      where the device id is kept (the users folder)\n"
    "Prints one line per recorded answer, once RecordAnswer has returned:\n"
    "  <card id> <timestamp_utc as the event log writes it> <right|wrong>\n";

// 2026-05-01 08:00 UTC.
constexpr long long kDefaultStartMs = 1777622400000LL;

// Returns 0 when the run ends, even with fewer answers than asked for, and 2 for an unknown
// option. Other failures leave as exceptions for main to report.
int Run(int argc, char** argv) {
  using namespace Kova;
  // Holds the defaults and also the list of accepted names, so a new option needs an entry here to
  // get past the check below.
  std::map<std::string, std::string> options{{"answers", "100"},     {"seed", "1"},
                                             {"start", std::to_string(kDefaultStartMs)},
                                             {"per-session", "25"},  {"sessions-per-day", "2"},
                                             {"correct", "0.8"},     {"user", TStudyLoop::DefaultUserId},
                                             {"support", argv[3]}};
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    if (eq == std::string::npos || !options.count(arg.substr(0, eq))) {
      std::fprintf(stderr, "StudyLoop: unknown option %s\n%s", arg.c_str(), Usage);
      return 2;
    }
    // The split is at the first '=', so a value may contain more of them; when a name is repeated,
    // the last value wins.
    options[arg.substr(0, eq)] = arg.substr(eq + 1);
  }
  TStudyPlan plan;
  // Text that does not start with a number makes these conversions raise, before any runtime or
  // store is opened.
  plan.Answers = std::stoi(options["answers"]);
  plan.AnswersPerSession = std::stoi(options["per-session"]);
  plan.SessionsPerDay = std::stoi(options["sessions-per-day"]);
  plan.CorrectRatio = std::stod(options["correct"]);
  // Declaration order matters: locals go in reverse, so the loop gives the clock back first, then
  // the stores close, and the runtime they were made under goes last.
  TStudyRuntime runtime(options["support"]);
  TOwnedPtr<TStudyStores> stores(New<TStudyStores>(runtime.Runtime(), argv[1], argv[2], argv[3]));
  TStudyLoop loop(*stores, options["user"], std::stoll(options["start"]), std::stoull(options["seed"]));
  if (plan.Answers == 0) {
    std::printf("card %s\n", loop.NextCard().CardId.c_str());
    std::fflush(stdout);
    return 0;
  }
  loop.Run(plan, [](const TStudyAnswer& AAnswer) {
    std::printf("%s %s %s\n", AAnswer.CardId.c_str(), TSRSEventLines::FormatDayNumber(AAnswer.TimestampUTC).c_str(),
                AAnswer.Correct ? "right" : "wrong");
    // Flushed per line, so a program reading through a pipe sees each answer as soon as it is
    // recorded.
    std::fflush(stdout);
  });
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Run reads argv[1] to argv[3] unchecked and relies on this test.
  if (argc < 4) {
    std::fputs(Usage, stderr);
    return 2;
  }
  Kova::InitializeUnits({Kova::LoggerUnit, Kova::RuntimeUnit});
  // Stays 1 when Run raises. Catching here lets FinalizeUnits run on that path too, after Run's
  // objects are gone.
  int code = 1;
  try {
    code = Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "StudyLoop: %s\n", e.what());
  }
  Kova::FinalizeUnits();
  return code;
}
