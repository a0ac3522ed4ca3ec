/*
 * Turns the calling thread's tag set into text and frees it, through one thread-local pointer.
 */
#include "zorit.context.h"

namespace Zorit {

namespace {
thread_local TZoritContextTags* gContextTags = nullptr;
}

std::string TZoritContextTags::ToText() const {
  std::string text;
  if (Tags.empty()) return text;
  text.reserve(Tags.size() * 32);
  for (const auto& [name, value] : Tags) {
    // Every line holds at least "=", so text is empty only before the first.
    if (!text.empty()) text += "\r\n";
    text += name + "=" + value;
  }
  return text;
}

std::string GetContextTagsText() { return gContextTags ? gContextTags->ToText() : std::string(); }

void ClearContextTags() {
  TZoritContextTags* tags = gContextTags;
  gContextTags = nullptr;
  delete tags;
}

}  // namespace Zorit
