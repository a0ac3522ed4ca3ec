/*
 * Picks the recent response times that set a session's pace, and keeps the events behind them in
 * memory. Paces finds or opens the window of a learner and deck, moves its first day to fit the
 * day asked for, then walks back from that day through TakePace. Read fills windows from the
 * repository and Add puts in answers given later; both filter with MayTellPace. The walk and the
 * trimming rely on each window staying sorted by time.
 */
#include "Kova.SRS.PaceWindow.h"

#include <algorithm>

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

bool TSRSPaceWindow::MayTellPace(const TSRSEventOutline& AEvent, const std::string& ADeckId) {
  KOVA_TRACK();
  // The flags go first, as they turn most events away for less.
  return AEvent.IsFirstShowingToday && !AEvent.IsDopamineCard && AEvent.TotalExposuresBefore != 0 &&
         SameText(AEvent.DeckId, ADeckId);
}

bool TSRSPaceWindow::TakePace(int32_t AResponseTimeMs, int32_t AMinMs, int32_t ACeilingMs,
                              std::deque<int32_t>& ATimes) {
  KOVA_TRACK();
  // A time outside the limits is passed over, but true keeps the caller walking to older ones.
  // Both limits themselves count as inside.
  if (AResponseTimeMs < AMinMs || AResponseTimeMs > ACeilingMs) return true;
  ATimes.push_front(AResponseTimeMs);
  // The 100th time taken gives false, so the walk stops with exactly kPaces times.
  return ATimes.size() < kPaces;
}

std::deque<int32_t> TSRSPaceWindow::Paces(ISRSRepository& ARepository, const std::string& AUserId,
                                          const std::string& ADeckId, TDate AToday, int32_t AMinMs,
                                          int32_t ACeilingMs) {
  KOVA_TRACK();
  const TDate from = AToday - kDays;
  TDeckWindow* window = Find(AUserId, ADeckId);
  if (!window) {
    // Growing the vector can move the windows, so a pointer from Find holds only until the next
    // window is added.
    window = &FWindows.emplace_back(TDeckWindow{AUserId, ADeckId, from, {}});
    window->Paces = Read(ARepository, *window, from, 0);
  } else if (from < window->From) {
    // With From at day 120 and day 110 asked for, this reads days 110 to 119 only, so no event
    // comes in twice.
    std::deque<TPace> earlier = Read(ARepository, *window, from, window->From);
    window->Paces.insert(window->Paces.begin(), earlier.begin(), earlier.end());
    window->From = from;
  } else {
    while (!window->Paces.empty() && window->Paces.front().Time < from) window->Paces.pop_front();
    window->From = from;
  }
  std::deque<int32_t> times;
  // The last ones, oldest first: from the newest of the day back until there are enough.
  const auto end = std::partition_point(window->Paces.begin(), window->Paces.end(),
                                        [&](const TPace& A) { return A.Time < AToday + 1; });
  // The walk starts just before end, so events later than AToday stay in the window but are not
  // used.
  for (auto pace = std::make_reverse_iterator(end); pace != window->Paces.rend(); ++pace)
    if (!TakePace(pace->ResponseTimeMs, AMinMs, ACeilingMs, times)) break;
  return times;
}

void TSRSPaceWindow::Add(const TSRSAnswerEvent& AEvent) {
  KOVA_TRACK();
  const TSRSEventOutline outline = AnswerEventOutline(AEvent);
  // Find compares deck ids exactly but MayTellPace ignores case, so one answer can belong in
  // several windows.
  for (TDeckWindow& window : FWindows) {
    // Days before the window are read again when asked for: its row is there by then.
    if (window.UserId != AEvent.UserId || AEvent.TimestampUTC < window.From || !MayTellPace(outline, window.DeckId))
      continue;
    // upper_bound places the answer behind those of equal time, which keeps the order of arrival.
    const auto place = std::upper_bound(window.Paces.begin(), window.Paces.end(), AEvent.TimestampUTC,
                                        [](TDateTime ATime, const TPace& A) { return ATime < A.Time; });
    window.Paces.insert(place, {AEvent.TimestampUTC, AEvent.ResponseTimeMs});
  }
}

TSRSPaceWindow::TDeckWindow* TSRSPaceWindow::Find(const std::string& AUserId, const std::string& ADeckId) {
  KOVA_TRACK();
  for (TDeckWindow& window : FWindows)
    if (window.UserId == AUserId && window.DeckId == ADeckId) return &window;
  return nullptr;
}

std::deque<TSRSPaceWindow::TPace> TSRSPaceWindow::Read(ISRSRepository& ARepository, const TDeckWindow& AWindow,
                                                       TDate AFrom, TDate ABefore) {
  KOVA_TRACK();
  std::deque<TPace> paces;
  // The repository's last day is a whole one.
  const TSRSEventOutlineSpan outlines = ARepository.GetEventOutlines(AWindow.UserId, AFrom, ABefore > 0 ? ABefore - 1 : 0);
  for (const TSRSEventOutline& outline : outlines.Outlines)
    if (MayTellPace(outline, AWindow.DeckId)) paces.push_back({outline.TimestampUTC, outline.ResponseTimeMs});
  return paces;
}

}  // namespace Kova
