// An intent's extras: made on first read, then the same bundle.
#include <gtest/gtest.h>

#include "Kova.Navigation.Intent.h"

namespace Kova {
namespace {

TEST(Intent, ItsExtrasAreMadeEmptyOnFirstReadAndKeptFromThen) {
  TKovaIntent intent;
  TKovaStateBundle& extras = intent.Extras();
  EXPECT_TRUE(extras.Data.empty());
  EXPECT_EQ(extras.Version, 1);
  extras.Data["path"] = std::string("deck.db");
  EXPECT_EQ(&intent.Extras(), &extras);
  EXPECT_EQ(std::get<std::string>(intent.Extras().Data.at("path")), "deck.db");
}

}  // namespace
}  // namespace Kova
