/*
 * Checks when a timer ticks, what restarts its interval, what ends it and where an exception from
 * its handler goes. The exact counts need a virtual clock and are built only outside Windows: a
 * test moves the clock, lets the host process its messages and compares one running tick count.
 * The two delivery tests are built on either platform, so they pump until a condition holds
 * instead of counting milliseconds.
 */
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "Kova.Core.Timer.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Thread.h"

namespace HostTests {
namespace {

using Kova::New;
using Kova::TCoreObject;
using Kova::TKovaTimer;

#ifndef _WIN32
// The timer's rules on the virtual clock, where every tick can be counted.
class TimerRules : public HostTest {
protected:
  void CountTicks() {
    Timer->OnTimer([this](TCoreObject* sender) {
      ++Ticks;
      Sender = sender;
    });
  }
  // Advances the clock, lets the host handle what came due, and answers the tick count.
  int After(uint32_t milliseconds) {
    App.AdvanceTime(milliseconds);
    App.ProcessMessages();
    return Ticks;
  }

  TKovaTimer* Timer = New<TKovaTimer>(Root.get());
  int Ticks = 0;
  TCoreObject* Sender = nullptr;
};

TEST_F(TimerRules, NewTimerRunsAtItsDefaultsFromCreationButTicksReachNoOneUntilOnTimerIsSet) {
  EXPECT_TRUE(Timer->Enabled());
  EXPECT_EQ(Timer->Interval(), 1000u);
  After(1000);  // a tick without a handler
  // Attached at 1000 ms, just after the unheard tick, so the first counted one is due at 2000 ms.
  CountTicks();
  // Setting OnTimer does not restart the schedule begun at creation.
  EXPECT_EQ(After(999), 0);
  EXPECT_EQ(After(1), 1);
  EXPECT_EQ(Sender, Timer) << "the sender is the component, not the platform timer";
}

TEST_F(TimerRules, IntervalZeroStopsTicksWhileEnabledReadsTrueAndAPositiveIntervalRestarts) {
  CountTicks();
  Timer->Interval(100);
  EXPECT_EQ(After(100), 1);
  Timer->Interval(0);
  EXPECT_TRUE(Timer->Enabled());
  EXPECT_EQ(After(5000), 1);
  // The 50 ms count from this call; the 5000 ms spent at interval 0 are not made up for.
  Timer->Interval(50);
  EXPECT_EQ(After(49), 1);
  EXPECT_EQ(After(1), 2);
}

TEST_F(TimerRules, DisabledTimerDoesNotTickAndEnablingStartsAFullInterval) {
  CountTicks();
  Timer->Enabled(false);
  EXPECT_FALSE(Timer->Enabled());
  EXPECT_EQ(After(5000), 0);
  Timer->Enabled(true);
  EXPECT_EQ(After(999), 0);
  EXPECT_EQ(After(1), 1);
}

TEST_F(TimerRules, OnlyAChangeToADifferentValueRestartsTheInterval) {
  CountTicks();
  Timer->Interval(100);
  // Uses up 60 of the 100 ms. If either setter below restarted the interval, the tick would move
  // from 100 to 160 ms and the 40 ms wait would find none.
  After(60);
  Timer->Interval(100);
  Timer->Enabled(true);
  EXPECT_EQ(After(40), 1) << "setting the current values must not restart the timer";
  // 60 ms into the second interval the change to 200 starts over, so the tick comes 200 ms after
  // the change and not 140.
  After(60);
  Timer->Interval(200);
  EXPECT_EQ(After(199), 1);
  EXPECT_EQ(After(1), 2);
}

TEST_F(TimerRules, ALateTimerTicksOncePerPassAndCountsTheNextIntervalFromThen) {
  CountTicks();
  Timer->Interval(100);
  // One pass gives one tick although three intervals have gone by. The next is counted from 350,
  // so it falls at 450 and not at 400.
  EXPECT_EQ(After(350), 1);
  EXPECT_EQ(After(99), 1);
  EXPECT_EQ(After(1), 2);
}

TEST_F(TimerRules, FreeingTheTimerOrItsOwnerStopsIt) {
  auto* owner = New<Kova::TKovaComponent>(Root.get());
  auto* owned = New<TKovaTimer>(owner);
  for (TKovaTimer* timer : {Timer, owned}) {
    timer->Interval(10);
    // Both timers count into the same Ticks, so the single zero at the end covers both.
    timer->OnTimer([this](TCoreObject*) { ++Ticks; });
  }
  Timer->Free();
  owner->Free();
  EXPECT_EQ(After(1000), 0);
}
#endif

using TimerDelivery = HostTest;

TEST_F(TimerDelivery, AHandlerMayFreeItsOwnTimer) {
  // The runtime's start-up timer ends itself this way in its first tick.
  int ticks = 0;
  auto* timer = New<TKovaTimer>(Root.get());
  timer->Interval(10);
  timer->OnTimer([&ticks](TCoreObject* sender) {
    // Counted before Free, so that the handler touches none of its captures once its timer is
    // freed.
    ++ticks;
    sender->Free();
  });
  ASSERT_TRUE(PumpUntil([&] { return ticks > 0; }));
  EXPECT_EQ(Root->ComponentCount(), 0);
#ifndef _WIN32
  App.AdvanceTime(1000);
  App.ProcessMessages();
  EXPECT_EQ(ticks, 1);
#endif
}

TEST_F(TimerDelivery, AnExceptionFromOnTimerReachesOnExceptionOnTheMainThreadAndTheTimerGoesOn) {
  std::vector<std::string> messages;
  bool allOnMainThread = true;
  App.OnException = [&](TCoreObject* sender, const std::exception& e) {
    messages.push_back(Kova::ExceptionMessage(e));
    allOnMainThread = allOnMainThread && Kova::IsMainThread() && sender == nullptr;
  };
  auto* timer = New<TKovaTimer>(Root.get());
  timer->Interval(10);
  timer->OnTimer([](TCoreObject*) { throw Kova::Exception("tick failed"); });
  // The second message is the proof that the timer outlived its first exception.
  ASSERT_TRUE(PumpUntil([&] { return messages.size() >= 2; }));
  EXPECT_EQ(messages[0], "tick failed");
  EXPECT_TRUE(allOnMainThread);
}

}  // namespace
}  // namespace HostTests
