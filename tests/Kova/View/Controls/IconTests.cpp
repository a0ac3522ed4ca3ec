#include <gtest/gtest.h>

#include <string>

#include "Kova.View.Win.Icon.h"

namespace Kova {
namespace {

TEST(IconCodepoints, NamesMapExactlyAndOthersGiveZero) {
  const struct {
    std::string Name;
    int Codepoint;
  } cases[] = {{"flame", 0xEF55}, {"arrow.back", 0xE5C4}, {"heart", 0xE87E}, {"edit", 0xF097}, {"home", 0xE9B2},
               {"Flame", 0},      {"flame ", 0},          {"arrow", 0},      {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(TWinIcon::GetMaterialCodepoint(c.Name), c.Codepoint) << "\"" << c.Name << "\"";
}

}  // namespace
}  // namespace Kova
