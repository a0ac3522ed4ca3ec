#pragma once
// Pellu.exe as a learner runs it: its own process under Wine, its data under a
// root of the test's (PELLU_DATA_ROOT), driven from outside with key messages
// or keys typed on the keyboard, and read back from its windows, its message
// boxes and its files.
//  - DeployPellu copies the built program with its assets, for a test that
//    damages what the program ships.
//  - The card on screen is read from the labels of the window, as a person
//    reads it, and checked against the shipped deck's prompts and answers.
// Win32 only.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Windows.h"
#include "Kova.Storage.Data.Database.h"
#include "WinTestWindows.h"

namespace Quillo::Testing {

using namespace Kova;

// Polls ACondition every 20 ms for up to ATimeoutMs.
inline bool WaitFor(const std::function<bool()>& ACondition, int ATimeoutMs = 30000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
  while (!ACondition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A copy of the built program and its assets in AFolder; answers the copy's path.
inline std::string DeployPellu(const std::string& AFolder) {
  namespace fs = std::filesystem;
  const fs::path built(PELLU_EXE);
  fs::copy_file(built, fs::path(AFolder) / built.filename());
  fs::copy(built.parent_path() / "assets", fs::path(AFolder) / "assets", fs::copy_options::recursive);
  return (fs::path(AFolder) / built.filename()).string();
}

// The shipped deck's answers by prompt, as the program shows them (no answer
// of the deck holds variants).
inline std::map<std::string, std::string> ShippedDeckAnswers() {
  TDatabaseConnection deck;
  deck.Params.Database =
      (std::filesystem::path(PELLU_EXE).parent_path() / "assets" / "internal" / "decks" / "es-nl_no-conjugations.db")
          .string();
  deck.Params.ReadOnly = true;
  deck.Open();
  TDatabaseQuery query(deck,
                       "SELECT p.value, a.value FROM card_media p JOIN card_media a"
                       " ON a.card_uuid = p.card_uuid AND a.role = 'answer' WHERE p.role = 'prompt'");
  std::map<std::string, std::string> answers;
  while (query.Next()) answers[query.Value(0).AsText()] = query.Value(1).AsText();
  return answers;
}

// The child windows of AWindow, at any depth, of the class AClass, in window order.
inline std::vector<HWND> ChildWindowsOfClass(HWND AWindow, const wchar_t* AClass) {
  struct TSearch {
    const wchar_t* Class;
    std::vector<HWND> Found;
  } search{AClass, {}};
  EnumChildWindows(
      AWindow,
      [](HWND AChild, LPARAM AParam) -> BOOL {
        auto* search = reinterpret_cast<TSearch*>(AParam);
        wchar_t className[32] = {};
        GetClassNameW(AChild, className, 32);
        if (lstrcmpiW(className, search->Class) == 0) search->Found.push_back(AChild);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

// A visible label of the window, where it stands on the screen and the
// windows it sits in.
struct TShownLabel {
  std::string Text;
  RECT Rect;
  HWND Parent;
  HWND GrandParent;
};

// The visible labels of AWindow, top to bottom.
inline std::vector<TShownLabel> VisibleLabels(HWND AWindow) {
  std::vector<TShownLabel> labels;
  for (HWND label : ChildWindowsOfClass(AWindow, L"Static")) {
    if (!IsWindowVisible(label)) continue;
    wchar_t text[256] = {};
    GetWindowTextW(label, text, 256);
    RECT rect{};
    GetWindowRect(label, &rect);
    const HWND parent = GetParent(label);
    labels.push_back({FromWide(text), rect, parent, GetParent(parent)});
  }
  std::stable_sort(labels.begin(), labels.end(),
                   [](const TShownLabel& A, const TShownLabel& B) { return A.Rect.top < B.Rect.top; });
  return labels;
}

// The screens of AWindow that are shown, each with the number of labels it
// holds, shown or not.
inline std::vector<std::pair<HWND, int>> ShownScreens(HWND AWindow) {
  std::vector<std::pair<HWND, int>> screens;
  for (HWND screen : ChildWindowsOfClass(AWindow, L"KovaScreen"))
    if (IsWindowVisible(screen))
      screens.push_back({screen, static_cast<int>(ChildWindowsOfClass(screen, L"Static").size())});
  return screens;
}

// The one screen of AWindow that is shown; nullptr when there is none or more.
inline HWND FindShown(HWND AWindow) {
  const auto screens = ShownScreens(AWindow);
  return screens.size() == 1 ? screens[0].first : nullptr;
}

// What the play screen shows, read from where its labels sit: the question
// on the card and one caption in each of the card's three answer buttons, or
// the feedback overlay, one panel holding the question and its answer (the
// buttons are hidden under it).
struct TPlayView {
  std::string Question;
  std::vector<std::string> Answers;  // top to bottom: answer 1, 2, 3
  bool Feedback = false;

  bool IsQuestion() const { return !Question.empty() && !Feedback && Answers.size() == 3; }
};

inline TPlayView ReadPlayView(HWND AWindow, const std::map<std::string, std::string>& ADeck) {
  const std::vector<TShownLabel> labels = VisibleLabels(AWindow);
  const auto inside = [&](HWND AParent) {
    return std::count_if(labels.begin(), labels.end(), [&](const TShownLabel& L) { return L.Parent == AParent; });
  };
  TPlayView view;
  for (const TShownLabel& label : labels) {
    if (!ADeck.count(label.Text)) continue;
    if (inside(label.Parent) == 2) {
      view.Question = label.Text;
      view.Feedback = true;
      return view;
    }
    std::vector<std::string> answers;
    for (const TShownLabel& caption : labels)
      if (caption.GrandParent == label.Parent && inside(caption.Parent) == 1) answers.push_back(caption.Text);
    if (answers.size() != 3) continue;
    view.Question = label.Text;
    view.Answers = answers;
  }
  return view;
}

// The 1-based position of the question's right answer on screen; 0 when none.
inline int RightAnswer(const TPlayView& AView, const std::map<std::string, std::string>& ADeck) {
  const auto right = ADeck.find(AView.Question);
  if (right == ADeck.end()) return 0;
  const auto at = std::find(AView.Answers.begin(), AView.Answers.end(), right->second);
  return at == AView.Answers.end() ? 0 : static_cast<int>(at - AView.Answers.begin()) + 1;
}

// A key pressed as a message to AWindow; no modifier reads as held.
inline void PostKey(HWND AWindow, WORD AKey) {
  PostMessageW(AWindow, WM_KEYDOWN, AKey, 0x00020001);
  PostMessageW(AWindow, WM_KEYUP, AKey, 0xC0020001);
}

// AKey typed on the keyboard into AWindow, which takes the focus; with
// AShifted, while Shift is held.
inline void TypeKey(HWND AWindow, WORD AKey, bool AShifted = false) {
  if (AShifted)
    Kova::Testing::TypeOnKeyboard(AWindow, AKey, {VK_SHIFT}, true);
  else
    Kova::Testing::TypeOnKeyboard(AWindow, AKey, {}, true);
}

// AKey typed on the keyboard while AWindow is in front, AModifiers held: it
// goes where the program itself put the keyboard focus.
inline void PressKey(HWND AWindow, WORD AKey, std::initializer_list<WORD> AModifiers = {}) {
  Kova::Testing::TypeOnKeyboard(AWindow, AKey, AModifiers);
}

// A click of the left mouse button on AWindow, on the screen (SendInput),
// after its top window was brought to the foreground: AAt pixels from its
// top-left corner, or in its middle.
inline void ClickWithMouse(HWND AWindow, const POINT* AAt = nullptr) {
  SetForegroundWindow(GetAncestor(AWindow, GA_ROOT));
  RECT rect{};
  GetWindowRect(AWindow, &rect);
  if (AAt)
    SetCursorPos(rect.left + AAt->x, rect.top + AAt->y);
  else
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  INPUT inputs[2] = {};
  inputs[0].type = inputs[1].type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, inputs, sizeof(INPUT));
}

// The window of AWindow's thread that has the keyboard focus; nullptr when none.
inline HWND FocusOf(HWND AWindow) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  return GetGUIThreadInfo(GetWindowThreadProcessId(AWindow, nullptr), &info) ? info.hwndFocus : nullptr;
}

// The texts of the crash reports the program wrote in AFolder.
inline std::string CrashReports(const std::string& AFolder) {
  std::string texts;
  for (const auto& entry : std::filesystem::directory_iterator(AFolder)) {
    if (entry.path().filename().string().find("zorit-crashreport") == std::string::npos) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    texts.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return texts;
}

// The program started with its data under ADataRoot; the process goes when the object does.
class TPelluProcess {
public:
  explicit TPelluProcess(const std::string& ADataRoot, const std::string& AExe = PELLU_EXE) {
    SetEnvironmentVariableW(L"PELLU_DATA_ROOT", ToWide(ADataRoot).c_str());
    std::wstring command = L"\"" + ToWide(AExe) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    FStarted = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &FProcess);
    SetEnvironmentVariableW(L"PELLU_DATA_ROOT", nullptr);
  }
  ~TPelluProcess() {
    if (!FStarted) return;
    if (WaitForSingleObject(FProcess.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(FProcess.hProcess, 1);
    CloseHandle(FProcess.hThread);
    CloseHandle(FProcess.hProcess);
  }
  TPelluProcess(const TPelluProcess&) = delete;
  TPelluProcess& operator=(const TPelluProcess&) = delete;

  bool Started() const { return FStarted; }
  // Its visible top-level window captioned ACaption, waited for up to 30 s; nullptr when none came.
  HWND WaitForWindow(const std::wstring& ACaption) const {
    HWND found = nullptr;
    WaitFor([&] { return (found = FindTopWindow([&](HWND, const std::wstring& AText) { return AText == ACaption; })); });
    return found;
  }
  // Its visible main window, whatever its caption, waited for up to 30 s; nullptr when none came.
  HWND WaitForMainWindow() const {
    HWND found = nullptr;
    WaitFor([&] {
      return (found = FindTopWindow([](HWND AWindow, const std::wstring&) {
                wchar_t className[32] = {};
                GetClassNameW(AWindow, className, 32);
                return std::wstring(className) == L"KovaTheaterWnd";
              }));
    });
    return found;
  }
  // Its visible message boxes.
  std::vector<HWND> MessageBoxes() const {
    std::vector<HWND> boxes;
    FindTopWindow([&](HWND AWindow, const std::wstring&) {
      wchar_t className[16] = {};
      GetClassNameW(AWindow, className, 16);
      if (std::wstring(className) == L"#32770") boxes.push_back(AWindow);
      return false;
    });
    return boxes;
  }
  // Its next message box, waited for up to 30 s; nullptr when none came.
  HWND WaitForMessageBox() const {
    std::vector<HWND> boxes;
    return WaitFor([&] { return !(boxes = MessageBoxes()).empty(); }) ? boxes[0] : nullptr;
  }
  // The text of its next message box, waited for up to 30 s, and the box
  // closed; "" when none came. With AByKeyboard, Enter typed on the keyboard
  // presses the box's button, as a learner does.
  std::string CloseMessageBox(bool AByKeyboard = false) const {
    const HWND box = WaitForMessageBox();
    if (!box) return "";
    wchar_t text[1024] = {};
    GetDlgItemTextW(box, MessageTextId, text, 1024);
    if (AByKeyboard)
      Kova::Testing::TypeOnKeyboard(box, VK_RETURN);
    else
      PostMessageW(box, WM_CLOSE, 0, 0);
    WaitFor([&] { return !IsWindow(box); });
    return FromWide(text);
  }
  // What a failed wait saw: whether it still runs, its visible windows'
  // captions and its message boxes' texts.
  std::string Describe() const {
    DWORD code = 0;
    if (WaitForSingleObject(FProcess.hProcess, 0) == WAIT_OBJECT_0 && GetExitCodeProcess(FProcess.hProcess, &code))
      return "ended with exit code " + std::to_string(code);
    std::string text = "running; windows:";
    FindTopWindow([&](HWND AWindow, const std::wstring& ACaption) {
      wchar_t message[1024] = {};
      GetDlgItemTextW(AWindow, MessageTextId, message, 1024);
      text += " \"" + FromWide(ACaption.c_str()) + "\"" + (message[0] ? " (" + FromWide(message) + ")" : "");
      return false;
    });
    return text;
  }
  // The exit code once it ended within 30 s; -1 otherwise.
  DWORD WaitForExit() const {
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(FProcess.hProcess, 30000) == WAIT_OBJECT_0) GetExitCodeProcess(FProcess.hProcess, &code);
    return code;
  }

private:
  static constexpr int MessageTextId = 0xFFFF;  // the text control of a message box

  using TWindowTest = std::function<bool(HWND, const std::wstring& ACaption)>;
  struct TSearch {
    DWORD ProcessId;
    const TWindowTest* Test;
    HWND Found;
    std::exception_ptr Failure;
  };
  // The first visible top-level window of the process that ATest accepts. A
  // failure of ATest ends the search and is raised here, not inside the
  // system's enumeration.
  HWND FindTopWindow(const TWindowTest& ATest) const {
    TSearch search{FProcess.dwProcessId, &ATest, nullptr, nullptr};
    EnumWindows(
        [](HWND AWindow, LPARAM AParam) -> BOOL {
          auto* s = reinterpret_cast<TSearch*>(AParam);
          DWORD owner = 0;
          GetWindowThreadProcessId(AWindow, &owner);
          if (owner != s->ProcessId || !IsWindowVisible(AWindow)) return TRUE;
          wchar_t caption[64] = {};
          GetWindowTextW(AWindow, caption, 64);
          try {
            if (!(*s->Test)(AWindow, caption)) return TRUE;
          } catch (...) {
            s->Failure = std::current_exception();
            return FALSE;
          }
          s->Found = AWindow;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.Failure) std::rethrow_exception(search.Failure);
    return search.Found;
  }

  PROCESS_INFORMATION FProcess{};
  bool FStarted = false;
};

}  // namespace Quillo::Testing
