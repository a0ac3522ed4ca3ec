/*
 * Drives a streak tracker through right and wrong answers on a clock the tests set, and checks the
 * run length and the pitch derived from it. Each UpdateStreak call returns a new tracker from the
 * old one and the current time, so the clock must be advanced between calls to create a pause. The
 * tracker's Current and LastCorrectTime are then what GetStreakPitch takes. A pause above 4000 ms
 * breaks the run for both functions.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "SRSTestSupport.h"

#include "Kova.Games.Streaks.h"

namespace Kova {
namespace {

using Testing::TLocalDayClock;

constexpr TDateTime kDay = 46000;
constexpr double kStep = 0.03;
constexpr double kMaxPitch = 1.5;

TEST(Streaks, RunsBuildAndBreakAfterAPause) {
  TLocalDayClock clock(kDay);
  TStreakTracker t = CreateStreakTracker();
  EXPECT_EQ(t.Current, 0);
  EXPECT_EQ(t.LastCorrectTime, 0);
  EXPECT_DOUBLE_EQ(GetStreakPitch(t.Current, t.LastCorrectTime, kStep, kMaxPitch), 0.8);

  for (const int32_t expected : {1, 2, 3}) {
    t = UpdateStreak(t, true);
    EXPECT_EQ(t.Current, expected);
    EXPECT_EQ(t.LastCorrectTime, Now());
    clock.Advance(2000);
  }
  clock.Advance(3000);  // 5 seconds since the last correct answer
  // The loop's last pass had already advanced 2000 ms, so the pause is 2000 + 3000. The answer is
  // correct, hence a new run of 1 and not 0, while Best keeps the 3.
  t = UpdateStreak(t, true);
  EXPECT_EQ(t.Current, 1);
  EXPECT_EQ(t.Best, 3);

  clock.Advance(4000);  // exactly the idle limit: the run goes on
  t = UpdateStreak(t, true);
  EXPECT_EQ(t.Current, 2);
  clock.Advance(4001);
  t = UpdateStreak(t, true);
  EXPECT_EQ(t.Current, 1);
  EXPECT_TRUE(t.LastCorrect);
  EXPECT_EQ(t.TotalCorrect, 6);
  EXPECT_EQ(t.TotalAttempts, 6);
  EXPECT_EQ(t.Best, 3);
}

TEST(Streaks, AWrongAnswerEndsTheRunButKeepsTheLastCorrectTime) {
  TLocalDayClock clock(kDay);
  TStreakTracker t = UpdateStreak(UpdateStreak(CreateStreakTracker(), true), true);
  const TDateTime lastCorrect = t.LastCorrectTime;
  clock.Advance(1000);
  t = UpdateStreak(t, false);
  EXPECT_EQ(t.Current, 0);
  EXPECT_EQ(t.Best, 2);
  EXPECT_FALSE(t.LastCorrect);
  EXPECT_EQ(t.TotalCorrect, 2);
  EXPECT_EQ(t.TotalAttempts, 3);
  EXPECT_EQ(t.LastCorrectTime, lastCorrect);

  // The pause counts from the last correct answer, not from the wrong one.
  clock.Advance(3500);
  // 1000 + 3500 = 4500 ms have passed since the last correct answer. Run 1 is passed because the
  // tracker's own 0 would give 0.8 without any pause.
  EXPECT_DOUBLE_EQ(GetStreakPitch(1, t.LastCorrectTime, kStep, kMaxPitch), 0.8);
  EXPECT_EQ(UpdateStreak(t, true).Current, 1);
}

TEST(Streaks, PitchRisesWithTheRunUpToTheMaximum) {
  TLocalDayClock clock(kDay);
  const TDateTime now = Now();
  const auto secondsAgo = [&](int64_t millis) { return now - static_cast<double>(millis) / kMillisPerDay; };
  // The pitch is 0.8 plus 0.03 per answer: run 23 gives 0.8 + 0.69 = 1.49, and run 24 would give
  // 1.52 but is held at 1.5.
  const struct { int32_t run; TDateTime lastCorrect; double pitch; } cases[] = {
      {0, 0, 0.8},
      {5, 0, 0.95},  // no correct answer yet: no pause to break the run
      {1, secondsAgo(1000), 0.83},
      {10, secondsAgo(1000), 1.1},
      {23, secondsAgo(1000), 1.49},
      {24, secondsAgo(1000), 1.5},
      {30, secondsAgo(1000), 1.5},
      {10, secondsAgo(4000), 1.1},
      {10, secondsAgo(5000), 0.8},
      {30, secondsAgo(4001), 0.8},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(GetStreakPitch(c.run, c.lastCorrect, kStep, kMaxPitch), c.pitch, 1e-9) << c.run;
}

}  // namespace
}  // namespace Kova
