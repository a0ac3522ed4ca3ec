#include <gtest/gtest.h>

#include <string>

#include "Kova.View.Win.ControlHelper.h"

namespace Kova {
namespace {

TEST(AcceleratorKeys, TheCharacterAfterTheFirstSingleAmpersand) {
  struct Case {
    std::string Caption;
    char16_t Key;
  };
  for (const Case& c : {Case{"&File", u'F'}, Case{"Save && &quit", u'Q'}, Case{"a&&b", 0}, Case{"Exit&", 0},
                        Case{"&\xC3\xA9", u'\u00E9'}, Case{"&7", u'7'}, Case{"No key", 0}, Case{"", 0},
                        Case{"&&&x", u'X'}, Case{"a&b&c", u'B'}}) {
    SCOPED_TRACE(c.Caption);
    EXPECT_EQ(TWinControlHelper::ExtractAcceleratorKey(c.Caption), c.Key);
  }
}

}  // namespace
}  // namespace Kova
