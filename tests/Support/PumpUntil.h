#pragma once
// Runs what was posted to the main thread until a condition holds, for tests
// whose work on other threads hands results to the main thread.
#include <chrono>
#include <functional>
#include <thread>

#include "Kova.Platform.Host.h"

namespace Kova::Testing {

// Runs posted procedures until the condition holds; false after 5 s.
inline bool PumpUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    TApplication::Instance().ProcessMessages();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace Kova::Testing
