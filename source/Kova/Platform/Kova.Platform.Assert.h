#pragma once
// The class library's assertion mechanism. Assertions are behaviour, not debug
// aids, so they stay on in every build. A failed KOVA_ASSERT hands the message,
// the source file's name (without folders), the line and the address of the
// failing check to the process-wide AssertErrorProc. The default procedure
// raises EAssertionFailed "<message> (<file>, line <n>)"; so does a failure
// while no procedure is set. Execution goes on after the check only if the
// procedure returns.
#include <atomic>
#include <string>

namespace Kova {

using TAssertErrorProc = void (*)(const std::string& message, const std::string& fileName, int lineNumber,
                                  void* errorAddress);

// Raises EAssertionFailed "%s (%s, line %d)".
[[noreturn]] void DefaultAssertErrorProc(const std::string& message, const std::string& fileName, int lineNumber,
                                         void* errorAddress);

// The current assertion-failure procedure; DefaultAssertErrorProc at start.
extern std::atomic<TAssertErrorProc> AssertErrorProc;

// Reports a failed check to AssertErrorProc.
void AssertionFailure(const std::string& message, const char* file, int line);

}  // namespace Kova

// The message is evaluated only when the condition is false.
#define KOVA_ASSERT(condition, message)                                          \
  do {                                                                           \
    if (!(condition)) ::Kova::AssertionFailure((message), __FILE__, __LINE__);   \
  } while (0)
