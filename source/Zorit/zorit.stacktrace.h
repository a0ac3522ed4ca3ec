#pragma once
// The calling thread's stack of running tracked methods, with the copy taken
// when an exception passes, and its text (outermost first, CR LF between).
#include <string>

#include "zorit.threadstate.h"

namespace Zorit {

// The runtime's exception globals of the calling thread.
const TCxaEhGlobals* AskExceptionGlobals() noexcept;

// Stands for an exception in flight, whose object the ABI does not expose.
inline constexpr char kExceptionInFlight = 0;

// Identity of the exception raised or being handled on the thread of s, or nullptr.
inline const void* CurrentExceptionIdentity(TZoritThreadState& s) noexcept {
  if (!s.EhGlobals) s.EhGlobals = AskExceptionGlobals();
  if (s.EhGlobals->UncaughtExceptions > 0) return &kExceptionInFlight;
  return s.EhGlobals->CaughtExceptions;
}

inline void PushTrackedMethod(TZoritThreadState& s, TTrackedName name) noexcept {
  if (!name || s.Depth >= kMaxTrackedDepth) return;
  s.SnapshotHeld = false;
  s.SnapshotException = nullptr;
  s.Stack[s.Depth++] = name;
}

void TakeExceptionSnapshot(TZoritThreadState& s, const void* exception) noexcept;

inline void PopTrackedMethod(TZoritThreadState& s) noexcept {
  if (s.Depth <= 0) return;
  if (!s.SnapshotHeld) {
    const void* exception = CurrentExceptionIdentity(s);
    if (exception && exception != s.SnapshotException) TakeExceptionSnapshot(s, exception);
  }
  s.Stack[--s.Depth] = nullptr;
}

void PushTrackedMethod(TTrackedName name) noexcept;
void PopTrackedMethod() noexcept;
std::string GetStackTraceText();

// Joins names with CR LF, skipping nil and empty ones.
void AppendTrackedName(std::string& text, TTrackedName name);

}  // namespace Zorit
