/*
 * Checks that a progress bar keeps its value between its two ends, which changes raise the change
 * event, and how the percentage and the log lines follow from that. Setting the value clamps it
 * and raises the event only if the stored value differs. Moving an end may push the other end and
 * the value along, but raises no event. The fixture counts events across a whole test, so tests
 * that need a fresh count reset it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kova.Dev.Logger.h"
#include "Kova.Runtime.h"
#include "Kova.View.ProgressBar.h"

namespace Kova {
namespace {

class ProgressBars : public testing::Test {
protected:
  // A bar whose change events are counted.
  TKovaProgressBar* Bar() {
    auto* bar = New<TKovaProgressBar>(root.get());
    bar->OnChange = [this](TCoreObject* sender) {
      ++changes;
      EXPECT_TRUE(dynamic_cast<TKovaProgressBar*>(sender));
    };
    return bar;
  }
  // Gives minimum, maximum and value in that order, so one comparison also catches a side effect
  // on the other two.
  static std::vector<double> State(const TKovaProgressBar* ABar) { return {ABar->Min(), ABar->Max(), ABar->Value()}; }

  TOwnedPtr<TKovaRuntime> root{New<TKovaRuntime>()};
  int changes = 0;
};

TEST_F(ProgressBars, ANewBarRunsFromZeroToAHundredAtZero) {
  EXPECT_EQ(State(New<TKovaProgressBar>(root.get())), (std::vector<double>{0, 100, 0}));
  auto* placed = New<TKovaProgressBar>(root.get(), 1, 2, 200, 20);
  EXPECT_EQ(State(placed), (std::vector<double>{0, 100, 0}));
  EXPECT_EQ(placed->Width(), 200);
  EXPECT_EQ(placed->Height(), 20);
}

TEST_F(ProgressBars, TheValueStaysInTheRangeAndRaisesOnlyWhenItChanges) {
  TKovaProgressBar* bar = Bar();
  const struct {
    double Set;
    double Value;
    // A running total, not a count for the step: 150 is clamped to 100 and counts once, and
    // setting 100 after that leaves the total at 1.
    int Changes;
  } steps[] = {{150, 100, 1}, {100, 100, 1}, {-5, 0, 2}, {42.5, 42.5, 3}, {42.5, 42.5, 3}};
  for (const auto& step : steps) {
    bar->Value(step.Set);
    EXPECT_EQ(bar->Value(), step.Value) << step.Set;
    EXPECT_EQ(changes, step.Changes) << step.Set;
  }
}

// The end set last wins. With 0..100 at 50, a minimum of 120 lifts both the maximum and the value
// to 120. Widening the range leaves the value alone.
TEST_F(ProgressBars, AnEndPastTheOtherMovesItAndTheValueWithoutAnEvent) {
  const struct {
    const char* Name;
    double Value;
    std::function<void(TKovaProgressBar*)> Change;
    std::vector<double> State;  // min, max, value
  } cases[] = {
      {"min above max", 50, [](TKovaProgressBar* b) { b->Min(120); }, {120, 120, 120}},
      {"max below min", 50, [](TKovaProgressBar* b) { b->Max(-10); }, {-10, -10, -10}},
      {"min above the value", 10, [](TKovaProgressBar* b) { b->Min(20); }, {20, 100, 20}},
      {"max below the value", 80, [](TKovaProgressBar* b) { b->Max(60); }, {0, 60, 60}},
      {"a range around the value", 50, [](TKovaProgressBar* b) { b->Min(-40); b->Max(400); }, {-40, 400, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TKovaProgressBar* bar = Bar();
    bar->Value(c.Value);
    // Setting the starting value has raised an event of its own, which must not count against the
    // change under test.
    changes = 0;
    c.Change(bar);
    EXPECT_EQ(State(bar), c.State);
    EXPECT_EQ(changes, 0);
  }
}

TEST_F(ProgressBars, PercentageIsWhereTheValueStandsInTheRange) {
  const struct {
    double Min, Max, Value, Percentage;
  } cases[] = {{0, 200, 25, 12.5}, {0, 100, 0, 0}, {-50, 50, 50, 100}, {10, 20, 15, 50}, {30, 30, 30, 0}};
  for (const auto& c : cases) {
    TKovaProgressBar* bar = Bar();
    // The range goes first because the value is clamped to whatever range stands when it is set.
    // 15 in 10..20 is 5 of 10, so 50 percent; the empty range 30..30 gives 0 instead of a division
    // by zero.
    bar->Max(c.Max);
    bar->Min(c.Min);
    bar->Value(c.Value);
    EXPECT_DOUBLE_EQ(bar->GetPercentage(), c.Percentage) << c.Min << ".." << c.Max << " at " << c.Value;
  }
}

// A repeated value logs nothing. The maximum is raised first, so 50 is logged as 25% of 200, and
// the later minimum of 12.5 leaves the value where it is and adds no value line.
TEST_F(ProgressBars, ChangesAreReportedAsStateChanges) {
  TKovaProgressBar* bar = Bar();
  TLogCapture capture;
  bar->Max(200);
  bar->Value(50);
  bar->Value(50);
  bar->Min(12.5);
  bar->Min(12.5);
  EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"ProgressBar max changed - 200.0",
                                                        "ProgressBar value changed - 50.0 (25%)",
                                                        "ProgressBar min changed - 12.5"}));
}

}  // namespace
}  // namespace Kova
