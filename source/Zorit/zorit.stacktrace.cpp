/*
 * Copies the method stack when an exception passes and turns the stack or that copy into text.
 */
#include "zorit.stacktrace.h"

#include <cstring>

namespace Zorit {

namespace {
// C linkage makes this the C++ runtime's own function, despite the unnamed namespace.
extern "C" TCxaEhGlobals* __cxa_get_globals() noexcept;
}  // namespace

const TCxaEhGlobals* AskExceptionGlobals() noexcept { return __cxa_get_globals(); }

void TakeExceptionSnapshot(TZoritThreadState& s, const void* exception) noexcept {
  s.SnapshotDepth = s.Depth;
  // Only the first Depth names are copied; SnapshotDepth bounds what may be read.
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
  // A held snapshot wins: unwinding has since popped names from Stack that were running when the
  // exception passed.
  const TTrackedName* names = s.SnapshotHeld ? s.Snapshot : s.Stack;
  const int32_t depth = s.SnapshotHeld ? s.SnapshotDepth : s.Depth;
  std::string text;
  if (depth <= 0) return text;
  text.reserve(static_cast<size_t>(depth) * 64);
  for (int32_t i = 0; i < depth; ++i) AppendTrackedName(text, names[i]);
  return text;
}

}  // namespace Zorit
