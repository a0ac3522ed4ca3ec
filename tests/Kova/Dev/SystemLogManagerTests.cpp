// The system sink through the debugger-output seam: which prefix it cuts off.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Kova.Dev.LogManager.System.h"
#include "Kova.Platform.DebugOutput.h"
#include "TestRoot.h"

namespace Kova {
namespace {

using Lines = std::vector<std::string>;
using Testing::TTestRoot;

// Global because the override lambda captures nothing; cleared before each test.
Lines gSent;

class SystemLogManagerTest : public testing::Test {
protected:
  void SetUp() override {
    gSent.clear();
    // Stores a copy of the text, as the view need not stay valid after the call.
    DebugOutputOverride = [](std::string_view AText) { gSent.emplace_back(AText); };
  }
  void TearDown() override { DebugOutputOverride = nullptr; }

  TOwnedPtr<TTestRoot> Root{New<TTestRoot>()};
};

TEST_F(SystemLogManagerTest, APrefixOf20To28CharactersBeforeTheFirstSeparatorIsCutOff) {
  // The date and time prefix has 23 characters, so it is cut. Lengths 20 and 28 are the outermost
  // that still are, while 19 and 29 stay. The separator is a colon with a space, so the colons
  // within the time do not count, and in the last case only the first separator does, which keeps
  // "Error: disk" whole.
  const struct {
    std::string Message;
    std::string Sent;
  } cases[] = {
      {"2026-03-01 14:05:09.042: text", "text"},
      {"Note: text", "Note: text"},
      {"no separator at all, however long it is", "no separator at all, however long it is"},
      {std::string(19, 'p') + ": text", std::string(19, 'p') + ": text"},
      {std::string(20, 'p') + ": text", "text"},
      {std::string(28, 'p') + ": text", "text"},
      {std::string(29, 'p') + ": text", std::string(29, 'p') + ": text"},
      {"2026-03-01 14:05:09.042: Error: disk", "Error: disk"},
  };
  auto* sink = New<TSystemLogManager>(Root.get(), "Pellu");
  for (const auto& c : cases) sink->ProcessMessage(c.Message);
  // The same message sent through the queue must lose its prefix in the same way.
  sink->UseQueue(true);
  sink->Log(cases[0].Message);
  sink->FlushQueue();
  Lines expected;
  for (const auto& c : cases) expected.push_back(c.Sent);
  expected.push_back(cases[0].Sent);
  EXPECT_EQ(gSent, expected);
}

}  // namespace
}  // namespace Kova
