/*
 * Checks the label that KOVA_TRACK() derives for the function it stands in, over many shapes of
 * C++ function. Each fixture tracks itself, reads the innermost entry of the tracked stack while
 * its scope is open, and either returns that text or leaves it in a shared string. The tests then
 * compare the labels with the expected ones, check that a site passes the same pointer on each
 * call, and check that a label written by hand is used as given.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Kova.Platform.Tracking.h"
#include "zorit.stacktrace.h"
#include "zorit.tracking.h"

// Each function below tracks with a derived label and reports the label on
// top of the tracked stack while it runs.
namespace TrackLabelFixtures {

// Carries the label out of functions that cannot return it, such as constructors and operators.
// The next such call overwrites it, so it has to be copied at once.
std::string gSeen;

// Entries are separated by CRLF with the innermost last, so "A\r\nB" gives "B"; a single entry has
// no separator and is returned whole. Top does not track itself, which leaves its caller on top.
std::string Top() {
  const std::string stack = Zorit::GetStackTraceText();
  const auto pos = stack.rfind("\r\n");
  return pos == std::string::npos ? stack : stack.substr(pos + 2);
}

std::string Free() {
  KOVA_TRACK();
  return Top();
}

class TOuter {
public:
  TOuter() {
    KOVA_TRACK();
    gSeen = Top();
  }
  ~TOuter() {
    KOVA_TRACK();
    gSeen = Top();
  }
  class TInner {
  public:
    std::string Run() const noexcept;
  };
  std::string Over(int) {
    KOVA_TRACK();
    return Top();
  }
  std::string Over(const std::string&) const {
    KOVA_TRACK();
    return Top();
  }
  template <class T>
  std::string Get(const std::vector<T>&) {
    KOVA_TRACK();
    return Top();
  }
  bool operator==(const TOuter&) const {
    KOVA_TRACK();
    gSeen = Top();
    return true;
  }
  TOuter& operator<<(int) {
    KOVA_TRACK();
    gSeen = Top();
    return *this;
  }
  std::string operator()(int, int) const {
    KOVA_TRACK();
    return Top();
  }
  explicit operator bool() const {
    KOVA_TRACK();
    gSeen = Top();
    return true;
  }
  // The lambda gets no label of its own: the enclosing method's name is expected.
  std::string InLambda() {
    return [](int depth) {
      KOVA_TRACK();
      return depth > 0 ? Top() : std::string();
    }(1);
  }
  // Here the class in the body gives the label, TLocal.Go, without the method around it.
  std::string InLocalClass() {
    struct TLocal {
      std::string Go() {
        KOVA_TRACK();
        return Top();
      }
    };
    return TLocal().Go();
  }
  // In this declarator the return type wraps around the function's name and parameters, so the
  // name stands in the middle of the signature.
  static std::string (*Proc(int))();
  std::string Platform() {
    KOVA_PLATFORM_TRACK();
    return Top();
  }
};

std::string TOuter::TInner::Run() const noexcept {
  KOVA_TRACK();
  return Top();
}

std::string (*TOuter::Proc(int))() {
  KOVA_TRACK();
  gSeen = Top();
  return &Free;
}

template <class T>
class TBox {
public:
  std::string Put(const std::pair<T, int>&) {
    KOVA_TRACK();
    return Top();
  }
};

}  // namespace TrackLabelFixtures

namespace {

using namespace TrackLabelFixtures;

class TAnonymous {
public:
  std::string Go() {
    KOVA_TRACK();
    return Top();
  }
};

const char* SameSiteLabel() {
  KOVA_TRACK();
  // Depth counts the open entries, so the last one is at Depth - 1. It must be read while the
  // scope is open; the returned pointer stays usable because the label is a constant.
  return Zorit::ZoritThreadState().Stack[Zorit::ZoritThreadState().Depth - 1];
}

TEST(TrackLabel, EachKindOfFunctionDerivesItsLabel) {
  TOuter outer;
  const std::string created = gSeen;
  (void)(outer == outer);
  const std::string compared = gSeen;
  outer << 1;
  const std::string shifted = gSeen;
  (void)static_cast<bool>(outer);
  const std::string converted = gSeen;
  TOuter::Proc(1);
  const std::string proc = gSeen;
  { TOuter gone; }
  // The block above ran the constructor and then, at its closing brace, the destructor, so the
  // destructor's label is the one left here.
  const std::string destroyed = gSeen;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"constructor", created},
      {"destructor", destroyed},
      {"nested class, out of line", TOuter::TInner().Run()},
      {"overload by value", outer.Over(1)},
      {"overload by const reference", outer.Over(std::string("x"))},
      {"template method", outer.Get(std::vector<double>{})},
      {"method of a class template", TBox<std::vector<int>>().Put({{}, 1})},
      {"free function in a named namespace", Free()},
      {"operator==", compared},
      {"operator<<", shifted},
      {"call operator", outer(1, 2)},
      {"conversion operator", converted},
      {"lambda inside a method", outer.InLambda()},
      {"class declared in a method body", outer.InLocalClass()},
      {"function returning a function pointer", proc},
      {"method of a class in an anonymous namespace", TAnonymous().Go()},
      {"the platform layer's macro", outer.Platform()},
  };
  // Matched with the cases by position, so a new case needs its label at the same index.
  // Namespaces, template arguments and parameter lists are left out, and constructors and
  // destructors read as Create and Destroy.
  const std::vector<std::string> expected = {
      "TOuter.Create", "TOuter.Destroy", "TOuter.TInner.Run", "TOuter.Over", "TOuter.Over", "TOuter.Get",
      "TBox.Put", "Free", "TOuter.operator==", "TOuter.operator<<", "TOuter.operator()",
      "TOuter.operator bool", "TOuter.InLambda", "TLocal.Go", "TOuter.Proc", "TAnonymous.Go",
      "TOuter.Platform",
  };
  // Must stop the test on a mismatch, because the loop indexes both lists with the same i.
  ASSERT_EQ(cases.size(), expected.size());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].second, expected[i]) << cases[i].first;
}

// A site's label is one constant: the hooks receive the same pointer each call.
TEST(TrackLabel, ASiteHandsTheHooksOneConstantPointer) {
  const char* first = SameSiteLabel();
  EXPECT_STREQ(first, "SameSiteLabel");
  // Compares the addresses, not the text.
  EXPECT_EQ(SameSiteLabel(), first);
}

TEST(TrackLabel, AWrittenLabelStillWins) {
  KOVA_TRACK("TOther.Name");
  EXPECT_EQ(Top(), "TOther.Name");
}

}  // namespace
