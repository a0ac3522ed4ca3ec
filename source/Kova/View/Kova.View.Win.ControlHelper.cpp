/*
 * Finds a caption's shortcut character in one left-to-right scan of its UTF-16 text.
 */
#include "Kova.View.Win.ControlHelper.h"

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

char16_t TWinControlHelper::ExtractAcceleratorKey(const std::string& ACaption) {
  KOVA_TRACK();
  const std::u16string text = Utf8ToUtf16(ACaption);
  // Written as i + 1 because size() - 1 would wrap around for an empty text.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] == u'&') {
      // "A&&B&c" gives C.
      ++i;  // a literal ampersand
      continue;
    }
    const char16_t key = text[i + 1];
    return (key >= u'a' && key <= u'z') ? static_cast<char16_t>(key - u'a' + u'A') : key;
  }
  return 0;
}

}  // namespace Kova
