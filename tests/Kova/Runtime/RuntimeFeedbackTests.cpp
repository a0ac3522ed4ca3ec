// The runtime's feedback service: made on first use, the same on every call,
// freed by the runtime's destructor after the product's shutdown step and
// before the owner tree; a failure there is logged and the shutdown goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kova.Dev.Logger.h"
#include "Kova.Feedback.Manager.h"
#include "Kova.Runtime.h"
#include "Kova.Storage.h"
#include "TempFolder.h"

namespace Kova {
namespace {

using Trace = std::vector<std::string>;

// Notes its end in the trace; the first free of a failing one raises instead.
class TTracedFeedback : public TKovaFeedback {
public:
  TTracedFeedback(Trace& ATrace, bool AFailing) : FTrace(ATrace), FFailing(AFailing) {}

protected:
  void BeforeDestruction() override {
    FTrace.push_back("feedback freed");
    if (FFailing) {
      FFailing = false;
      throw Exception("feedback stuck");
    }
    TKovaFeedback::BeforeDestruction();
  }

private:
  Trace& FTrace;
  bool FFailing;
};

class TFeedbackRuntime : public TKovaRuntime {
public:
  static inline Trace* Steps = nullptr;
  static inline bool FailingFeedback = false;
  int Created = 0;
  TTracedFeedback* Made = nullptr;

protected:
  TKovaFeedback* CreateFeedback() override {
    ++Created;
    Made = New<TTracedFeedback>(*Steps, FailingFeedback);
    return Made;
  }
  void ShutdownApplication() override { Steps->push_back("ShutdownApplication"); }
};

// Owned by the runtime: notes when the owner tree goes.
class TOwnedWitness : public TKovaComponent {
public:
  TOwnedWitness(TKovaObject* AOwner, Trace& ATrace) : TKovaComponent(AOwner), FTrace(ATrace) {}

protected:
  void BeforeDestruction() override {
    FTrace.push_back("owner tree");
    TKovaComponent::BeforeDestruction();
  }

private:
  Trace& FTrace;
};

class RuntimeFeedback : public testing::Test {
protected:
  void SetUp() override {
    TFeedbackRuntime::Steps = &steps;
    runtime = TKovaRuntime::Start<TFeedbackRuntime>();
    runtime->AppName = "Pellu";
    Storage().SetAppSupportPath(support.Path(), false);
    New<TOwnedWitness>(runtime, steps);
  }
  void TearDown() override { TFeedbackRuntime::FailingFeedback = false; }

  Trace steps;
  Testing::TTempFolder support;
  TFeedbackRuntime* runtime = nullptr;
};

TEST_F(RuntimeFeedback, OneServiceOnEveryCallFreedBetweenTheProductsStepAndTheOwnerTree) {
  TKovaFeedback* first = runtime->GetFeedback();
  EXPECT_EQ(runtime->GetFeedback(), first);
  EXPECT_EQ(first, runtime->Made);
  EXPECT_EQ(runtime->Created, 1);
  runtime->Free();
  EXPECT_EQ(steps, (Trace{"ShutdownApplication", "feedback freed", "owner tree"}));
}

TEST_F(RuntimeFeedback, ARuntimeThatNeverAskedMakesNone) {
  runtime->Free();
  EXPECT_EQ(steps, (Trace{"ShutdownApplication", "owner tree"}));
}

TEST_F(RuntimeFeedback, AFailingFreeIsLoggedAndTheShutdownGoesOn) {
  TFeedbackRuntime::FailingFeedback = true;
  runtime->GetFeedback();
  TTracedFeedback* stuck = runtime->Made;
  TLogCapture log;
  runtime->Free();
  EXPECT_TRUE(log.Contains("ACCESS VIOLATION in feedback cleanup: Exception: feedback stuck"));
  EXPECT_EQ(steps, (Trace{"ShutdownApplication", "feedback freed", "owner tree"}));
  EXPECT_FALSE(RuntimeStarted());
  stuck->Free();  // the runtime let go of it before it failed
}

TEST(RuntimeFeedbackService, ThePlainRuntimeMakesAPlainFeedbackService) {
  TKovaRuntime* runtime = TKovaRuntime::Start<TKovaRuntime>();
  TKovaFeedback* feedback = runtime->GetFeedback();
  ASSERT_NE(feedback, nullptr);
  EXPECT_EQ(feedback->ClassName(), "TKovaFeedback");
  EXPECT_EQ(runtime->GetFeedback(), feedback);
  TLogCapture log;
  runtime->Free();
  EXPECT_TRUE(log.Contains("TKovaFeedback: destroyed"));
}

}  // namespace
}  // namespace Kova
