/*
 * Turns a failed check into a call of the installed procedure; the default one raises, so control
 * then leaves the check by exception.
 */
#include "Kova.Platform.Assert.h"

#include <string_view>

#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Tracking.h"

namespace Kova {

std::atomic<TAssertErrorProc> AssertErrorProc{&DefaultAssertErrorProc};

void DefaultAssertErrorProc(const std::string& message, const std::string& fileName, int lineNumber, void*) {
  KOVA_PLATFORM_TRACK();
  throw EAssertionFailed(Format("%s (%s, line %d)", message, fileName, lineNumber));
}

// Not inlined, so that its return address is the failing check.
[[gnu::noinline]] void AssertionFailure(const std::string& message, const char* file, int line) {
  KOVA_PLATFORM_TRACK();
  void* const address = __builtin_return_address(0);
  const std::string_view path(file);
  // Either separator ends the folder part: "source/Kova/a.cpp" gives "a.cpp".
  const auto slash = path.find_last_of("/\\");
  const std::string fileName(slash == std::string_view::npos ? path : path.substr(slash + 1));
  // Loaded once, so the null test and the call see the same procedure even if another thread
  // replaces it.
  const TAssertErrorProc proc = AssertErrorProc.load();
  (proc ? proc : &DefaultAssertErrorProc)(message, fileName, line, address);
}

}  // namespace Kova
