#pragma once
// TSRSPaceWindow: the response times that seed a session's pace, kept per
// learner and deck while a replay of logged answers goes on, so that each new
// session of the replay seeds from memory instead of reading the learner's
// months of events again. It holds, in time order, the events of the last
// kDays that may tell the pace (MayTellPace), as the repository's outlines
// give them and as the replay adds them; days before the window of the
// latest seeding are let go, days asked for again are read again. Paces
// gives what a read of the learner's outlines at that moment gives.
// The rules of which response times seed a session live here for both.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "Kova.SRS.Interfaces.h"

namespace Kova {

class TSRSPaceWindow {
public:
  // The days before a session's that seed it, and how many times at most.
  static constexpr int32_t kDays = 90;
  static constexpr size_t kPaces = 100;

  // A first showing that day of a card seen before, no encouragement card,
  // in ADeckId (any case): its response time may tell the learner's pace.
  static bool MayTellPace(const TSRSEventOutline& AEvent, const std::string& ADeckId);
  // Takes a time visited newest first to the front of ATimes when it lies in
  // AMinMs .. ACeilingMs; false once ATimes holds kPaces.
  static bool TakePace(int32_t AResponseTimeMs, int32_t AMinMs, int32_t ACeilingMs, std::deque<int32_t>& ATimes);

  // The last kPaces telling times of the learner's events in the deck of
  // days AToday - kDays to AToday, oldest first: the events the repository
  // held when the learner was first asked for, and those added since.
  std::deque<int32_t> Paces(ISRSRepository& ARepository, const std::string& AUserId, const std::string& ADeckId,
                            TDate AToday, int32_t AMinMs, int32_t ACeilingMs);
  // An answer whose row goes in next, after the events of the same time.
  void Add(const TSRSAnswerEvent& AEvent);

private:
  struct TPace {
    TDateTime Time;
    int32_t ResponseTimeMs;
  };
  struct TDeckWindow {
    std::string UserId;
    std::string DeckId;
    // The first day held; later days are all held.
    TDate From = 0;
    std::deque<TPace> Paces;
  };

  TDeckWindow* Find(const std::string& AUserId, const std::string& ADeckId);
  // The telling events of days AFrom to before ABefore (0: no end), in time order.
  static std::deque<TPace> Read(ISRSRepository& ARepository, const TDeckWindow& AWindow, TDate AFrom, TDate ABefore);

  std::vector<TDeckWindow> FWindows;
};

}  // namespace Kova
