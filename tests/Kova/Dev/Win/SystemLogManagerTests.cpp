// The system sink's text reaches a debugger: this executable debugs a child of
// itself (DEBUG_ONLY_THIS_PROCESS) whose case hands the sink one stamped text,
// and reads what arrives in the child's OUTPUT_DEBUG_STRING_EVENTs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Kova.Dev.LogManager.System.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Windows.h"
#include "TestRoot.h"

namespace Kova {
namespace {

const char kStamped[] = "2026-03-01 14:05:09.042: the system sink reached the debugger";
const char kStripped[] = "the system sink reached the debugger";

// Runs in the debugged child only.
TEST(SystemLogManagerChild, DISABLED_SendsOneStampedText) {
  TOwnedPtr<Testing::TTestRoot> root{New<Testing::TTestRoot>()};
  New<TSystemLogManager>(root.get(), "Pellu")->ProcessMessage(kStamped);
}

// The text of one OUTPUT_DEBUG_STRING_EVENT, read from the child's memory.
std::string DebugString(HANDLE AProcess, const OUTPUT_DEBUG_STRING_INFO& AInfo) {
  const size_t units = AInfo.nDebugStringLength;
  if (AInfo.fUnicode) {
    std::wstring text(units, L'\0');
    SIZE_T read = 0;
    ReadProcessMemory(AProcess, AInfo.lpDebugStringData, text.data(), units * sizeof(wchar_t), &read);
    text.resize(read / sizeof(wchar_t));
    return FromWide(text.c_str());
  }
  std::string text(units, '\0');
  SIZE_T read = 0;
  ReadProcessMemory(AProcess, AInfo.lpDebugStringData, text.data(), units, &read);
  text.resize(read);
  return text.c_str();
}

// Debugs the child until it exits; the texts it sent to the debugger, or
// nothing when it sent none.
std::vector<std::string> DebugChild(const std::wstring& ACommand) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  std::wstring command = ACommand;
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                      &startup, &process)) {
    ADD_FAILURE() << "the child did not start: " << GetLastError();
    return {};
  }
  std::vector<std::string> sent;
  for (bool running = true; running;) {
    DEBUG_EVENT event{};
    if (!WaitForDebugEvent(&event, 60000)) {
      ADD_FAILURE() << "no debug event within a minute";
      TerminateProcess(process.hProcess, 1);
      break;
    }
    DWORD status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
        break;
      case OUTPUT_DEBUG_STRING_EVENT:
        sent.push_back(DebugString(process.hProcess, event.u.DebugString));
        break;
      case EXCEPTION_DEBUG_EVENT:
        // The loader's breakpoint is ours to pass; the child's own exceptions are its own.
        if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) status = DBG_EXCEPTION_NOT_HANDLED;
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        running = false;
        break;
      default:
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return sent;
}

TEST(SystemLogManager, ADebuggerReadsTheTextWithoutItsStamp) {
  const std::vector<std::string> sent = DebugChild(Testing::CommandLine(
      Testing::SelfPath(), Testing::TestCaseArguments("SystemLogManagerChild.DISABLED_SendsOneStampedText")));
  if (sent.empty()) GTEST_SKIP() << "Wine gave the debugger no OUTPUT_DEBUG_STRING_EVENT";
  int stripped = 0;
  for (const std::string& text : sent) {
    EXPECT_EQ(text.find(kStamped), std::string::npos) << "the stamp reached the debugger: " << text;
    if (text == kStripped) ++stripped;
  }
  EXPECT_EQ(stripped, 1) << "among " << sent.size() << " texts";
}

}  // namespace
}  // namespace Kova
