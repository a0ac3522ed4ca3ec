#include "zorit.stacktrace.h"

#include <cstring>

namespace Zorit {

namespace {
// The per-thread exception globals of the Itanium C++ ABI, which both
// toolchains use: the innermost caught exception and the count of exceptions
// thrown but not yet caught.
struct TCxaEhGlobals {
  void* CaughtExceptions;
  unsigned int UncaughtExceptions;
};
extern "C" TCxaEhGlobals* __cxa_get_globals() noexcept;

// Stands for an exception in flight, whose object the ABI does not expose.
const char kExceptionInFlight = 0;

// The thread's globals stay where they are for the thread's life; asking the
// runtime again on every tracked return would cost a call into it each time.
thread_local const TCxaEhGlobals* gEhGlobals = nullptr;
}  // namespace

const void* CurrentExceptionIdentity() noexcept {
  if (!gEhGlobals) gEhGlobals = __cxa_get_globals();
  const TCxaEhGlobals* globals = gEhGlobals;
  if (globals->UncaughtExceptions > 0) return &kExceptionInFlight;
  return globals->CaughtExceptions;
}

void TakeExceptionSnapshot(TZoritThreadState& s, const void* exception) noexcept {
  s.SnapshotDepth = s.Depth;
  std::memcpy(s.Snapshot, s.Stack, sizeof(TTrackedName) * static_cast<size_t>(s.Depth));
  s.SnapshotHeld = true;
  s.SnapshotException = exception;
}

void PushTrackedMethod(TTrackedName name) noexcept { PushTrackedMethod(ZoritThreadState(), name); }

void PopTrackedMethod() noexcept { PopTrackedMethod(ZoritThreadState()); }

void AppendTrackedName(std::string& text, TTrackedName name) {
  if (!name || !*name) return;
  if (!text.empty()) text += "\r\n";
  text += name;
}

std::string GetStackTraceText() {
  const TZoritThreadState& s = ZoritThreadState();
  const TTrackedName* names = s.SnapshotHeld ? s.Snapshot : s.Stack;
  const int32_t depth = s.SnapshotHeld ? s.SnapshotDepth : s.Depth;
  std::string text;
  if (depth <= 0) return text;
  text.reserve(static_cast<size_t>(depth) * 64);
  for (int32_t i = 0; i < depth; ++i) AppendTrackedName(text, names[i]);
  return text;
}

}  // namespace Zorit
