#pragma once
// Context tags: per thread, named texts that say what the thread is working
// on, for crash reports and exception logs. Only the owning thread reads,
// replaces or frees its set; another thread's tags cannot be read.
#include <string>
#include <unordered_map>

namespace Zorit {

class TZoritContextTags {
public:
  std::unordered_map<std::string, std::string> Tags;

  // One "name=value" line per tag in the dictionary's order, CR LF between,
  // none at the end; empty without tags.
  std::string ToText() const;
};

// The calling thread's tags as text; empty when it has none.
std::string GetContextTagsText();
// Drops the calling thread's tags.
void ClearContextTags();

}  // namespace Zorit
