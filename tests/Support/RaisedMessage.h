#pragma once
// The message of the exception of class E that an action raises, or
// "(nothing raised)" — so a test can compare the exact text in one line.
#include <functional>
#include <string>

#include "Kova.Platform.Exception.h"

namespace Kova::Testing {

template <class E = Exception>
std::string RaisedMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.Message;
  }
  return "(nothing raised)";
}

}  // namespace Kova::Testing
