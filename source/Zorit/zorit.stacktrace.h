#pragma once
// The calling thread's stack of running tracked methods, with the copy taken
// when an exception passes, and its text (outermost first, CR LF between).
#include <string>

#include "zorit.threadstate.h"

namespace Zorit {

// Identity of the exception raised or being handled on this thread, or nullptr.
const void* CurrentExceptionIdentity() noexcept;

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
    const void* exception = CurrentExceptionIdentity();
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
