#include <cstdio>

#include "Kova.Storage.Recent.h"
#include "zorit.tracking.h"

namespace Kova {

// No user locale of the program's own here: the invariant forms.
std::string RegionalDateTimeText(TDateTime AValue) {
  KOVA_TRACK();
  const TDateTimeParts parts = DecodeDateTime(AValue);
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", parts.Month, parts.Day, parts.Year);
  std::string result = text;
  if (AValue == DateOf(AValue)) return result;
  std::snprintf(text, sizeof text, " %02d:%02d:%02d", parts.Hour, parts.Minute, parts.Second);
  return result + text;
}

}  // namespace Kova
