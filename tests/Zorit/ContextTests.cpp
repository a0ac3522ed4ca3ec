/*
 * Checks the text form of context tags: one name=value line per tag, joined by CR LF with no break
 * at the end. A fresh thread stands in for one without tags.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "zorit.context.h"

namespace {

TEST(ContextTags, AThreadWithoutTagsHasAnEmptyTextAndClearsQuietly) {
  std::thread([] {
    EXPECT_EQ(Zorit::GetContextTagsText(), "");
    Zorit::ClearContextTags();
    Zorit::ClearContextTags();
    EXPECT_EQ(Zorit::GetContextTagsText(), "");
  }).join();
}

TEST(ContextTags, TextHasOneNameEqualsValueLinePerTag) {
  Zorit::TZoritContextTags tags;
  EXPECT_EQ(tags.ToText(), "");
  tags.Tags["deck"] = "es-nl";
  EXPECT_EQ(tags.ToText(), "deck=es-nl");
  tags.Tags["card"] = "42";
  const std::string text = tags.ToText();
  // Either order passes, as the text promises none.
  EXPECT_TRUE(text == "deck=es-nl\r\ncard=42" || text == "card=42\r\ndeck=es-nl") << text;
}

}  // namespace
