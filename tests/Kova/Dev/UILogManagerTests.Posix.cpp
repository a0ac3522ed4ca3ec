// The on-screen sink with the model memo, and the logger facade's references
// to the sinks.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Kova.Dev.LogManager.Local.h"
#include "Kova.Dev.LogManager.Remote.h"
#include "Kova.Dev.LogManager.System.h"
#include "Kova.Dev.LogManager.UI.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Host.h"
#include "Kova.Storage.Folder.h"
#include "Kova.View.ModelMemo.h"
#include "TempFolder.h"
#include "TestRoot.h"

namespace Kova {
namespace {

using Lines = std::vector<std::string>;
using Testing::TTempFolder;
using Testing::TTestRoot;

class UILogManagerTest : public testing::Test {
protected:
  TOwnedPtr<TTestRoot> Root{New<TTestRoot>()};
  TKovaModelMemo* Memo = New<TKovaModelMemo>(Root.get());
};

// Each case runs on the same memo, with a sink of its own that is freed at the end of the round.
// In the first one a, b and c already fill the limit of 3, so adding d drops a and leaves b, c, d.
TEST_F(UILogManagerTest, NewLinesFollowTheMemosLinesTrimmedToMaxLinesWithTheCaretAtTheEnd) {
  // A limit of 0 keeps every line. In the fourth case three lines remain under a limit of 2,
  // because a message that holds a line break counts as one entry, not as two lines.
  const struct {
    int32_t MaxLines;
    const char* Shown;
    Lines Messages;
    const char* Text;
  } cases[] = {
      {3, "a\r\nb\r\nc", {"d"}, "b\r\nc\r\nd\r\n"},
      {3, "a\nb\nc\n", {"d", "e"}, "c\r\nd\r\ne\r\n"},
      {0, "a\r\nb\r\nc\r\n", {"d"}, "a\r\nb\r\nc\r\nd\r\n"},
      {2, "", {"one\r\ntwo", "three"}, "one\r\ntwo\r\nthree\r\n"},
      {1, "a", {"añejo"}, "añejo\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    auto* sink = New<TUILogManager>(Root.get(), c.MaxLines);
    sink->SetDebugMemo(Memo);
    // Replaces whatever the previous case left in the memo, and does so after the sink knows the
    // memo, so the sink has to work from the lines it finds when a message arrives.
    Memo->SetText(c.Shown);
    // A lone message takes the direct path and several take the batch path, so both are held to
    // the same trimming and caret rules.
    if (c.Messages.size() == 1)
      sink->ProcessMessage(c.Messages[0]);
    else
      sink->ProcessQueuedMessages(c.Messages);
    EXPECT_EQ(Memo->GetText(), c.Text);
    // The expected caret comes from the control's own length function, because the ñ of the last
    // case takes two bytes in UTF-8 and a byte count need not match the control's positions.
    EXPECT_EQ(Memo->GetSelStart(), TKovaTextControl::TextLength(c.Text));
    EXPECT_EQ(Memo->GetSelLength(), 0);
    sink->Free();
  }
}

TEST_F(UILogManagerTest, TextsWithoutAMemoAreLostAndQueuedOnesShowWhenAMemoIsSet) {
  auto* sink = New<TUILogManager>(Root.get(), 0);
  auto* notAMemo = New<TKovaObject>(Root.get());
  sink->ProcessMessage("no memo");
  // Any object can be handed over, but one that is not a memo shows nothing and the message is
  // dropped.
  sink->SetDebugMemo(notAMemo);
  sink->ProcessMessage("not a memo");
  sink->UseQueue(true);
  sink->Log("gathered");
  sink->Log("before");
  EXPECT_EQ(Memo->GetText(), "");
  // Setting the memo is enough to show the queue, with no FlushQueue call. The two messages sent
  // directly before it do not come back.
  sink->SetDebugMemo(Memo);
  EXPECT_EQ(Memo->GetText(), "gathered\r\nbefore\r\n");
  sink->SetDebugMemo(nullptr);
  sink->Log("after");
  // With the memo taken away, flushing must not reach the old one, so its text stays as it was.
  sink->FlushQueue();
  EXPECT_EQ(Memo->GetText(), "gathered\r\nbefore\r\n");
}

TEST_F(UILogManagerTest, ATextFromAnotherThreadReachesTheMemoOnTheMainThread) {
  auto* sink = New<TUILogManager>(Root.get(), 0);
  sink->SetDebugMemo(Memo);
  // The join ends the worker before the first check, so an empty memo there means the text is
  // waiting for the main thread's pump, not that the worker is late.
  std::thread([&] { sink->ProcessMessage("from a worker"); }).join();
  EXPECT_EQ(Memo->GetText(), "") << "the worker leaves the memo alone";
  TApplication::Instance().ProcessMessages();
  EXPECT_EQ(Memo->GetText(), "from a worker\r\n");
}

TEST(LoggerSinks, TheFacadeHandsItsMemoToTheOnScreenSinkAndFlushesTheQueuedSinks) {
  TTempFolder temp;
  TOwnedPtr<TTestRoot> root{New<TTestRoot>()};
  auto* memo = New<TKovaModelMemo>(root.get());
  auto* folder = New<TSmartFolder>(root.get(), nullptr, temp / "logs");
  auto* screen = New<TUILogManager>(root.get(), 0);
  auto* local = New<TLocalLogManager>(root.get(), folder, "app.log", "Pellu", "", "Win64", 0);
  for (TLogManager* sink : {static_cast<TLogManager*>(screen), static_cast<TLogManager*>(local)}) {
    sink->UseQueue(true);
    sink->Log("queued");
  }
  DevLogger->UILogManager = screen;
  DevLogger->LocalLogManager = local;
  DevLogger->SetDebugMemo(memo);
  EXPECT_EQ(memo->GetText(), "queued\r\n");
  screen->Log("pending");
  DevLogger->FlushPendingLogs();
  // DevLogger outlives the test while root takes the sinks with it, so the pointers are cleared
  // before root goes.
  DevLogger->UILogManager = nullptr;
  DevLogger->LocalLogManager = nullptr;
  EXPECT_EQ(memo->GetText(), "queued\r\npending\r\n");
  // The file holds only the first line, since "pending" was logged to the on-screen sink alone.
  EXPECT_EQ(TTempFolder::ReadBytes(temp / "logs" + "/app.log"), "queued\r\n");
}

// A sink that notes its name in Flushed when a batch reaches it.
std::vector<std::string> Flushed;
template <class TSink>
class TNotingSink : public TSink {
public:
  // The name comes first and the rest is forwarded to the sink's own constructor, so one template
  // wraps sinks with different parameters.
  template <class... Args>
  explicit TNotingSink(const char* AName, Args&&... AArgs) : TSink(std::forward<Args>(AArgs)...), FName(AName) {}
  void ProcessQueuedMessages(const std::vector<std::string>& AMessages) override {
    Flushed.push_back(FName);
    TSink::ProcessQueuedMessages(AMessages);
  }

private:
  const char* FName;
};

TEST(LoggerSinks, FlushingGoesToTheOnScreenTheLocalAndTheRemoteSinkInThatOrderNotToTheSystemSink) {
  TTempFolder temp;
  TOwnedPtr<TTestRoot> root{New<TTestRoot>()};
  auto* folder = New<TSmartFolder>(root.get(), nullptr, temp / "logs");
  // Listed in the reverse of the expected flush order, with the system sink first, so the result
  // cannot come from the order of creation.
  TLogManager* sinks[] = {
      New<TNotingSink<TSystemLogManager>>("system", root.get(), "Pellu"),
      New<TNotingSink<TRemoteLogManager>>("remote", root.get(), std::vector<std::string>{}, 7070),
      New<TNotingSink<TLocalLogManager>>("local", root.get(), folder, "app.log", "Pellu", "", "Win64", 0),
      New<TNotingSink<TUILogManager>>("screen", root.get(), 0),
  };
  for (TLogManager* sink : sinks) {
    sink->UseQueue(true);
    sink->Log("queued");
  }
  Flushed.clear();
  DevLogger->FlushPendingLogs();
  EXPECT_EQ(Flushed, Lines{}) << "no sink is set";
  DevLogger->SystemLogManager = static_cast<TSystemLogManager*>(sinks[0]);
  DevLogger->RemoteLogManager = sinks[1];
  DevLogger->LocalLogManager = static_cast<TLocalLogManager*>(sinks[2]);
  DevLogger->UILogManager = static_cast<TUILogManager*>(sinks[3]);
  DevLogger->FlushPendingLogs();
  DevLogger->SystemLogManager = nullptr;
  DevLogger->RemoteLogManager = nullptr;
  DevLogger->LocalLogManager = nullptr;
  DevLogger->UILogManager = nullptr;
  // The system sink was set and had a queued line too, yet its name is absent.
  EXPECT_EQ(Flushed, (Lines{"screen", "local", "remote"}));
}

}  // namespace
}  // namespace Kova
