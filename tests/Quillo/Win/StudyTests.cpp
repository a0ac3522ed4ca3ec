// A learner studying in Pellu.exe, from the first start to closing the window:
// keys answer the cards on screen, and every answer the program took is in the
// learner's files afterwards. KOVA_SCREENSHOT names a folder to keep pictures
// of a question and of the feedback in.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "Kova.Platform.Files.h"
#include "Kova.SRS.Storage.EventLines.h"
#include "Kova.Storage.Data.Database.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.JSONL.h"
#include "OlderLearnerDatabase.h"
#include "PelluProcess.h"
#include "QueryText.h"
#include "Quillo.UI.Controls.h"
#include "QuilloRuntime.h"
#include "StudyRuntime.h"
#include "TempFolder.h"
#include "TestRoot.h"
#include "WinTestWindows.h"

namespace {

using namespace Quillo::Testing;
using Kova::TDatabaseConnection;
using Kova::Testing::QueryText;
using Kova::Testing::TCapture;
using Kova::Testing::TTempFolder;

std::string ReadText(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Today as the program keys its daily activity: the local date, "yyyy-mm-dd".
std::string TodayKey() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char key[16];
  snprintf(key, sizeof key, "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
  return key;
}

void Keep(const TCapture& AShot, const std::string& AName) {
  if (const char* folder = std::getenv("KOVA_SCREENSHOT")) AShot.Save(std::string(folder) + "\\" + AName + ".bmp");
}

// After a moment, so that the window has painted what it shows.
void Screenshot(HWND AWindow, const std::string& AName) {
  if (!std::getenv("KOVA_SCREENSHOT")) return;
  Sleep(250);
  Keep(TCapture::Frame(AWindow), AName);
}

class PelluStudy : public ::testing::Test {
protected:
  std::string Users(const std::string& AName = {}) const {
    return AName.empty() ? Root.At({"Pellu", "users"}) : Root.At({"Pellu", "users", AName});
  }
  // The card on screen once a question is shown, waited for up to 30 s.
  TPlayView WaitForQuestion(HWND AWindow) const {
    TPlayView view;
    EXPECT_TRUE(WaitFor([&] { return (view = ReadPlayView(AWindow, Deck)).IsQuestion(); }))
        << "no question on screen";
    return view;
  }
  bool WaitForFeedback(HWND AWindow) const {
    return WaitFor([&] { return ReadPlayView(AWindow, Deck).Feedback; }, 5000);
  }
  // Answers the card on screen with its right answer, and waits for the feedback.
  void AnswerRight(HWND AWindow) {
    const TPlayView view = WaitForQuestion(AWindow);
    const int right = RightAnswer(view, Deck);
    ASSERT_NE(right, 0) << view.Question;
    PostKey(AWindow, static_cast<WORD>('0' + right));
    ASSERT_TRUE(WaitForFeedback(AWindow));
  }
  // Answers the card on screen rightly by a key typed on the keyboard, where
  // the program put the focus; answers whether the feedback came and the
  // learner's database then holds AAnswers answers.
  bool TypeRightAnswer(HWND AWindow, int AAnswers) {
    const TPlayView view = WaitForQuestion(AWindow);
    const int right = RightAnswer(view, Deck);
    EXPECT_NE(right, 0) << view.Question;
    PressKey(AWindow, static_cast<WORD>('0' + right));
    if (!WaitForFeedback(AWindow)) return false;
    return WaitFor([&] { return QueryLearner("SELECT count(*) FROM srs_answer_events") == std::to_string(AAnswers); },
                   10000);
  }
  // Where the label reading AText stands on the screen; empty when none is shown.
  static RECT PlaceOf(HWND AWindow, const std::string& AText) {
    for (const TShownLabel& shown : VisibleLabels(AWindow))
      if (shown.Text == AText) return shown.Rect;
    return RECT{};
  }
  // Home's "Play" button, while home's screen is shown; nullptr otherwise.
  static HWND HomesPlay(HWND AWindow) { return FindWindowExW(FindShown(AWindow), nullptr, L"Button", L"Play"); }
  // Home's "Play" button, waited for up to 5 s.
  static HWND WaitForHomesPlay(HWND AWindow) {
    HWND play = nullptr;
    WaitFor([&] { return (play = HomesPlay(AWindow)) != nullptr; }, 5000);
    return play;
  }
  // Closes the window as a learner does; the program ends by itself.
  static void Close(TPelluProcess& APellu, HWND AWindow) {
    PostMessageW(AWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(APellu.WaitForExit(), 0u);
  }
  std::string QueryLearner(const std::string& ASQL) const {
    TDatabaseConnection learner;
    learner.Params.Database = Users("QuilloSRS.db");
    learner.Params.ReadOnly = true;
    learner.Open();
    return QueryText(learner, ASQL);
  }
  std::vector<std::string> EventLogLines() const {
    std::vector<std::string> lines;
    std::istringstream log(ReadText(Users("srs.events.jsonl")));
    for (std::string line; std::getline(log, line);)
      if (!line.empty() && line != "\r") lines.push_back(line);
    return lines;
  }

  // AAnswers answers of a learner that only the journal holds (see
  // AnswerThenPutBackAnOlderDatabase), over the shipped deck.
  void StudyAndPutBackAnOlderDatabase(int32_t AAnswers) {
    // Pellu's own folder: the journal's lines name this installation's device.
    Kova::TStudyRuntime runtime(Root.At({"Pellu"}));
    const std::string decks =
        (std::filesystem::path(PELLU_EXE).parent_path() / "assets" / "internal" / "decks").string();
    Kova::Testing::AnswerThenPutBackAnOlderDatabase(runtime.Runtime(), decks, "es-nl_no-conjugations", Users(),
                                                    AAnswers);
  }
  // The event ids of every line of the journal, its older parts too.
  std::set<std::string> JournalEventIds() const {
    using namespace Kova;
    TOwnedPtr<Kova::Testing::TTestRoot> root(New<Kova::Testing::TTestRoot>());
    TSmartFolder* users = New<TSmartFolder>(root.get(), nullptr, Users());
    IStorageLineLog* log = TStorageJSONL::CreateRotatingLineLog(
        root.get(), users->GetFile(Quillo::TQuilloRuntime::EventLogName), "AAAAAAAAAAAAAAAAAAAAAA",
        Quillo::TQuilloRuntime::EventLogMaxLines);
    std::set<std::string> ids;
    log->ProcessLines([&](const std::string& ALine, int32_t) { ids.insert(TSRSEventLines::EventIdOfLine(ALine)); },
                      4096);
    return ids;
  }

  // The text a long bring-back shows, when it shows one.
  static bool BringBackNotice(HWND AWindow, TShownLabel& AFound) {
    for (const TShownLabel& label : VisibleLabels(AWindow))
      if (label.Text.starts_with("Bringing back ")) return AFound = label, true;
    return false;
  }
  // Pellu started in APellu over a database put back LongBringBack answers
  // behind its journal: its main window once it says that it brings them
  // back; nullptr when it never did.
  static constexpr int LongBringBack = 3000;
  HWND StartALongBringBack(std::optional<TPelluProcess>& APellu) {
    StudyAndPutBackAnOlderDatabase(LongBringBack);
    if (HasFatalFailure()) return nullptr;
    APellu.emplace(Root.Path() + "\\");
    const HWND window = APellu->WaitForMainWindow();
    TShownLabel shown;
    return window && WaitFor([&] { return BringBackNotice(window, shown); }) ? window : nullptr;
  }
  // The learner's database holds every answer of the journal, AAnswers in
  // all, each once, and none more.
  void ExpectEveryAnswerOfTheJournal(int AAnswers) const {
    const std::set<std::string> logged = JournalEventIds();
    EXPECT_EQ(logged.size(), static_cast<size_t>(AAnswers));
    EXPECT_EQ(QueryLearner("SELECT uuid FROM srs_answer_events ORDER BY uuid"),
              Kova::JoinText(std::vector<std::string>(logged.begin(), logged.end()), "; "));
  }
  // Another program's window brought to the front, then a second start of
  // Pellu, which ends as a second start does; answers the other window.
  HWND StartASecondPelluBehindAnotherWindow() const {
    const HWND other = CreateWindowExW(0, L"STATIC", L"Another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                                       100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(other);
    EXPECT_EQ(GetForegroundWindow(), other);
    TPelluProcess second(Root.Path() + "\\");
    EXPECT_TRUE(second.Started());
    EXPECT_EQ(second.WaitForExit(), 0u) << second.Describe();
    return other;
  }
  // Why StartALongBringBack gave no window.
  static std::string Describe(const std::optional<TPelluProcess>& APellu) {
    return APellu ? APellu->Describe() : "not started";
  }

  TTempFolder Root;
  const std::map<std::string, std::string> Deck = ShippedDeckAnswers();
};

// A menu of AWindow's process shown on the screen (the window's system menu
// among them); nullptr when none is.
HWND ShownMenu(HWND AWindow) {
  struct TSearch {
    DWORD Process;
    HWND Found;
  } search{0, nullptr};
  GetWindowThreadProcessId(AWindow, &search.Process);
  EnumWindows(
      [](HWND ATop, LPARAM AParam) -> BOOL {
        auto* s = reinterpret_cast<TSearch*>(AParam);
        DWORD process = 0;
        GetWindowThreadProcessId(ATop, &process);
        wchar_t className[16] = {};
        GetClassNameW(ATop, className, 16);
        if (process != s->Process || !IsWindowVisible(ATop) || std::wstring(className) != L"#32768") return TRUE;
        s->Found = ATop;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

// The number in a bring-back's text ("Bringing back 1,280 answers from the
// journal"); -1 for any other text.
int BroughtBack(const std::string& AText) {
  static const std::string head = "Bringing back ", tail = " answers from the journal";
  if (!AText.starts_with(head) || !AText.ends_with(tail) || AText.size() <= head.size() + tail.size()) return -1;
  std::string digits;
  for (char c : AText.substr(head.size(), AText.size() - head.size() - tail.size()))
    if (c != ',') digits += c;
  return digits.find_first_not_of("0123456789") == std::string::npos ? std::stoi(digits) : -1;
}

// Whether AShot of AWindow shows text drawn on the window's cream in ARect
// (screen pixels): dark ink beside the cream.
bool ShowsTextOnCream(HWND AWindow, const TCapture& AShot, const RECT& ARect) {
  RECT frame{};
  GetWindowRect(AWindow, &frame);
  const uint32_t creamRgb = Quillo::TQuilloControls::BackgroundColor & 0xFFFFFF;
  int ink = 0, cream = 0;
  for (LONG y = std::max(ARect.top, frame.top); y < std::min(ARect.bottom, frame.bottom); ++y)
    for (LONG x = std::max(ARect.left, frame.left); x < std::min(ARect.right, frame.right); ++x) {
      const uint32_t pixel = AShot.Rgb(x - frame.left, y - frame.top);
      if (pixel == creamRgb) ++cream;
      else if (((pixel >> 16) & 0xFF) < 0x80 && ((pixel >> 8) & 0xFF) < 0x80 && (pixel & 0xFF) < 0x80) ++ink;
    }
  return ink >= 50 && cream > ink;
}

TEST_F(PelluStudy, KeysAnswerCardsAndEveryAnswerTakenIsKept) {
  TPelluProcess pellu(Root.Path() + "\\");
  const HWND window = pellu.WaitForWindow(L"Pellu v142");
  ASSERT_NE(window, nullptr) << pellu.Describe();
  TPlayView view = WaitForQuestion(window);
  Screenshot(window, "pellu-question");

  // The first start made the learner, his database and today's backup of it.
  const nlohmann::json learners = nlohmann::json::parse(ReadText(Users("quillo.srs.users.json")));
  const std::string learner = learners.at("currentUserId");
  ASSERT_EQ(learner.size(), 22u);
  EXPECT_EQ(learners.at("users"), nlohmann::json::array({learner}));
  EXPECT_TRUE(std::filesystem::exists(Users("QuilloSRS.db")));
  EXPECT_TRUE(WaitFor([&] {
    return std::filesystem::exists(Users("Backups\\" + TodayKey() + "-pellu-user-" + learner + ".db"));
  }));

  // Card 1. Shift+right answers nothing; a wrong answer typed the same way is
  // greyed out and shrinks; the right one then counts as the second attempt.
  const int right = RightAnswer(view, Deck);
  ASSERT_NE(right, 0) << view.Question;
  const int wrong = right == 1 ? 2 : 1;
  const auto place = [&](int AAnswer) {
    for (const TShownLabel& label : VisibleLabels(window))
      if (label.Text == view.Answers[AAnswer - 1]) return label.Rect;
    return RECT{};
  };
  const RECT wrongPlace = place(wrong);
  TypeKey(window, static_cast<WORD>('0' + right), true);
  Sleep(400);
  EXPECT_TRUE(ReadPlayView(window, Deck).IsQuestion()) << "Shift+" << right << " answered";
  TypeKey(window, static_cast<WORD>('0' + wrong));
  EXPECT_TRUE(WaitFor([&] { return place(wrong).top > wrongPlace.top; }, 5000)) << "the wrong answer did not shrink";
  Screenshot(window, "pellu-eliminated");
  EXPECT_TRUE(ReadPlayView(window, Deck).IsQuestion());
  PostKey(window, static_cast<WORD>('0' + right));
  ASSERT_TRUE(WaitForFeedback(window));
  Screenshot(window, "pellu-feedback");
  // A key during the feedback answers nothing, neither this card nor the next.
  PostKey(window, '1');

  // Cards 2 to 6, each answered right at once.
  constexpr int Cards = 6;
  for (int card = 2; card <= Cards; ++card) AnswerRight(window);
  const TPlayView last = WaitForQuestion(window);

  // Go > Home, then its "Play" button: the same card is still waiting, the
  // session goes on.
  PostMessageW(window, WM_COMMAND, 1007, 0);
  HWND playButton = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (playButton = FindWindowExW(FindShown(window), nullptr, L"Button", L"Play")); }, 5000));
  EXPECT_TRUE(WaitFor([&] {
    const auto labels = VisibleLabels(window);
    return labels.size() == 1 && labels[0].Text == "Language Learning Flashcards";
  }, 5000));
  Screenshot(window, "pellu-home");
  PostMessageW(playButton, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageW(playButton, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(WaitForQuestion(window).Question, last.Question);
  Close(pellu, window);

  // One row per card shown, each also a line of the event log, in order.
  EXPECT_EQ(QueryLearner("SELECT count(*) FROM srs_answer_events"), std::to_string(Cards));
  EXPECT_EQ(QueryLearner("SELECT count(*) FROM srs_answer_events WHERE correct = 0"), "1");
  const std::vector<std::string> lines = EventLogLines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(Cards));
  const std::string cards = QueryLearner("SELECT card_uuid FROM srs_answer_events ORDER BY id");
  std::vector<std::string> logged;
  for (const std::string& line : lines) logged.push_back(nlohmann::json::parse(line).at("card_uuid"));
  EXPECT_EQ(cards, Kova::JoinText(logged, "; "));

  // The day's activity (yesterday's in the first hours after midnight): six
  // cards, five right at the first attempt for 5 points each and one at the
  // second for 1.
  const nlohmann::json activity =
      nlohmann::json::parse(ReadText(Users("quillo.daily-activity." + learner + ".json")));
  ASSERT_EQ(activity.at("entries").size(), 1u);
  EXPECT_EQ(activity["entries"][0].at("activityCount"), Cards);
  EXPECT_EQ(activity["entries"][0].at("pointsEarned"), 26);
}

// Keys typed on the keyboard go where the program puts the focus itself: they
// answer right after the start, after the overlay, after Ctrl+3 then Ctrl+2,
// and after Ctrl+1 and a click on Home's "Play"; each answer is a row.
TEST_F(PelluStudy, TypedKeysAnswerAfterTheStartAndEveryChangeOfTab) {
  TPelluProcess pellu(Root.Path() + "\\");
  const HWND window = pellu.WaitForWindow(L"Pellu v142");
  ASSERT_NE(window, nullptr) << pellu.Describe();
  int answers = 0;
  EXPECT_TRUE(TypeRightAnswer(window, ++answers)) << "right after the start";
  EXPECT_TRUE(TypeRightAnswer(window, ++answers)) << "after the overlay";

  PressKey(window, '3', {VK_CONTROL});
  EXPECT_TRUE(WaitFor([&] { return ReadPlayView(window, Deck).Question.empty(); }, 5000)) << "Ctrl+3 left play";
  PressKey(window, '2', {VK_CONTROL});
  EXPECT_TRUE(TypeRightAnswer(window, ++answers)) << "after Ctrl+3 then Ctrl+2";

  PressKey(window, '1', {VK_CONTROL});
  const HWND play = WaitForHomesPlay(window);
  ASSERT_NE(play, nullptr) << "Ctrl+1 showed no home";
  ClickWithMouse(play);
  EXPECT_TRUE(TypeRightAnswer(window, ++answers)) << "after Home's Play";
  Close(pellu, window);
  EXPECT_EQ(QueryLearner("SELECT count(*), sum(correct) FROM srs_answer_events"),
            std::to_string(answers) + "|" + std::to_string(answers));
}

// Ctrl+2 typed where a click put the keyboard focus, or the program itself,
// shows the play screen, whose card then answers to the digit keys: from
// each control of the screens that takes the focus (each screen is shown
// through the menu first); each answer is a row.
TEST_F(PelluStudy, CtrlTwoFromEveryControlThatHasTheFocusShowsPlayForTheKeys) {
  TPelluProcess pellu(Root.Path() + "\\");
  const HWND window = pellu.WaitForWindow(L"Pellu v142");
  ASSERT_NE(window, nullptr) << pellu.Describe();
  WaitForQuestion(window);
  constexpr UINT Home = 1007, Developer = 1010;  // Go's menu commands
  const POINT firstTab{20, 10};
  struct TControl {
    const char* Name;
    UINT Screen;
    const wchar_t* Class;
    const wchar_t* Caption;  // nullptr: any
    // A click gives the focus, in the middle unless At says where; without
    // one (the click would act) the focus is put there.
    bool Clicked;
    const POINT* At;
  };
  const TControl controls[] = {
      {"a tab of the developer screen's strip", Developer, L"SysTabControl32", nullptr, true, &firstTab},
      {"the developer screen's Copy All", Developer, L"Button", L"Copy All", true, nullptr},
      {"a developer page's Copy", Developer, L"Button", L"Copy", true, nullptr},
      {"a developer page's text", Developer, L"Edit", nullptr, true, nullptr},
      {"home's Play", Home, L"Button", L"Play", false, nullptr}};
  const auto shownControl = [&](const TControl& AControl) -> HWND {
    const HWND screen = FindShown(window);
    if (!screen) return nullptr;
    for (HWND child : ChildWindowsOfClass(screen, AControl.Class)) {
      wchar_t caption[64] = {};
      GetWindowTextW(child, caption, 64);
      if (IsWindowVisible(child) && (!AControl.Caption || std::wstring(caption) == AControl.Caption)) return child;
    }
    return nullptr;
  };
  int answers = 0;
  for (const TControl& control : controls) {
    SCOPED_TRACE(control.Name);
    PostMessageW(window, WM_COMMAND, control.Screen, 0);
    HWND target = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (target = shownControl(control)) != nullptr; }, 5000));
    if (control.Clicked) {
      ClickWithMouse(target, control.At);
    } else {
      const DWORD self = GetCurrentThreadId(), program = GetWindowThreadProcessId(window, nullptr);
      AttachThreadInput(self, program, TRUE);
      SetFocus(target);
      AttachThreadInput(self, program, FALSE);
    }
    ASSERT_TRUE(WaitFor([&] { return FocusOf(window) == target; }, 5000));
    if (&control == controls) Screenshot(window, "pellu-tab-strip-focused");
    PressKey(window, '2', {VK_CONTROL});
    if (!WaitFor([&] { return ReadPlayView(window, Deck).IsQuestion(); }, 5000)) {
      ADD_FAILURE() << "Ctrl+2 showed no card";
      continue;
    }
    EXPECT_TRUE(TypeRightAnswer(window, ++answers));
  }
  Close(pellu, window);
}

// The number pad's 1, 2 and 3, typed on the keyboard, answer as the digit
// keys do: a wrong pick is greyed out and kept, the right one brings the
// feedback.
TEST_F(PelluStudy, NumberPadKeysAnswerAsTheDigitKeysDo) {
  TPelluProcess pellu(Root.Path() + "\\");
  const HWND window = pellu.WaitForWindow(L"Pellu v142");
  ASSERT_NE(window, nullptr) << pellu.Describe();
  const TPlayView view = WaitForQuestion(window);
  const int right = RightAnswer(view, Deck), wrong = right == 1 ? 2 : 1;
  ASSERT_NE(right, 0) << view.Question;
  const std::string& wrongAnswer = view.Answers[wrong - 1];
  const LONG shownTop = PlaceOf(window, wrongAnswer).top;
  PressKey(window, static_cast<WORD>(VK_NUMPAD1 + wrong - 1));
  EXPECT_TRUE(WaitFor([&] { return PlaceOf(window, wrongAnswer).top > shownTop; }, 5000))
      << "the wrong pick was not taken";
  PressKey(window, static_cast<WORD>(VK_NUMPAD1 + right - 1));
  EXPECT_TRUE(WaitForFeedback(window)) << "the right pick was not taken";
  Close(pellu, window);
  EXPECT_EQ(QueryLearner("SELECT count(*), sum(correct) FROM srs_answer_events"), "1|0");
}

// A session answered to its end leads to the home tab; its "Play" starts the
// next session, whose card answers to the keys, each answer a row.
TEST_F(PelluStudy, AfterASessionsEndHomesPlayGivesTheNextSessionsCardToTheKeys) {
  TPelluProcess pellu(Root.Path() + "\\");
  const HWND window = pellu.WaitForWindow(L"Pellu v142");
  ASSERT_NE(window, nullptr) << pellu.Describe();
  constexpr int MostAnswers = 300;
  int answers = 0;
  HWND play = nullptr;
  while (answers < MostAnswers && !play) {
    ASSERT_TRUE(TypeRightAnswer(window, ++answers)) << "answer " << answers;
    // The next card, or the home tab at the session's end (which saves the
    // session first: slow on a busy machine).
    WaitFor([&] { return ReadPlayView(window, Deck).IsQuestion() || HomesPlay(window); });
    play = HomesPlay(window);
  }
  ASSERT_NE(play, nullptr) << "no session's end within " << MostAnswers << " answers";
  ClickWithMouse(play);
  for (int card = 1; card <= 2; ++card)
    EXPECT_TRUE(TypeRightAnswer(window, ++answers)) << "card " << card << " of the next session";
  Close(pellu, window);
  EXPECT_EQ(QueryLearner("SELECT count(DISTINCT session_uuid) FROM srs_answer_events"), "2");
}

// A second start while the first runs brings the first one's window to the
// front and ends at once, leaving one Pellu window and the learner's files as
// the first one left them.
TEST_F(PelluStudy, ASecondStartLeavesOneWindowAndTheLearnersFiles) {
  TPelluProcess first(Root.Path() + "\\");
  const HWND window = first.WaitForWindow(L"Pellu v142");
  ASSERT_NE(window, nullptr) << first.Describe();
  const auto answered = [&](int AAnswers) {
    return WaitFor([&] { return QueryLearner("SELECT count(*) FROM srs_answer_events") == std::to_string(AAnswers); },
                   10000);
  };
  AnswerRight(window);
  ASSERT_TRUE(answered(1));
  WaitForQuestion(window);
  // Each file the first start wrote, by its size and a digest of its bytes.
  const auto learnerFiles = [&] {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Users())) {
      if (!entry.is_regular_file()) continue;
      const std::string bytes = ReadText(entry.path().string());
      files[entry.path().filename().string()] =
          std::to_string(bytes.size()) + " bytes, " + std::to_string(std::hash<std::string>{}(bytes));
    }
    return files;
  };
  const auto before = learnerFiles();
  ASSERT_FALSE(before.empty());
  // Another window in front, which the second start must not leave there.
  const HWND other = StartASecondPelluBehindAnotherWindow();
  EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == window; }, 5000)) << "the first window stayed behind";
  DestroyWindow(other);
  int pelluWindows = 0;
  EnumWindows(
      [](HWND AWindow, LPARAM ACount) -> BOOL {
        wchar_t caption[64] = {};
        GetWindowTextW(AWindow, caption, 64);
        if (IsWindowVisible(AWindow) && std::wstring(caption).rfind(L"Pellu", 0) == 0)
          ++*reinterpret_cast<int*>(ACount);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&pelluWindows));
  EXPECT_EQ(pelluWindows, 1);
  EXPECT_EQ(learnerFiles(), before);
  // The first one goes on as before.
  AnswerRight(window);
  EXPECT_TRUE(answered(2));
  Close(first, window);
}

// An answer the program cannot write (another program holds the event log
// shut) is reported, and its card stays answerable: the wrong pick comes back
// as it was, and once the log is free the same pick, the right answer and the
// next card are each taken from the keyboard and kept.
TEST_F(PelluStudy, AnAnswerThatCannotBeWrittenLeavesItsCardAnswerable) {
  TPelluProcess pellu(Root.Path() + "\\");
  const HWND window = pellu.WaitForWindow(L"Pellu v142");
  ASSERT_NE(window, nullptr) << pellu.Describe();
  const TPlayView view = WaitForQuestion(window);
  const int right = RightAnswer(view, Deck);
  ASSERT_NE(right, 0) << view.Question;
  const int wrong = right == 1 ? 2 : 1;
  const auto wrongPlace = [&] { return PlaceOf(window, view.Answers[wrong - 1]); };
  const RECT shownPlace = wrongPlace();
  const auto shrunk = [&] { return wrongPlace().top > shownPlace.top; };
  const auto answers = [&] { return QueryLearner("SELECT count(*), coalesce(sum(correct), '') FROM srs_answer_events"); };
  const auto press = [&](int AAnswer) { PressKey(window, static_cast<WORD>('0' + AAnswer)); };

  const HANDLE held = CreateFileW(Kova::ToWide(Users("srs.events.jsonl")).c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  press(wrong);
  const std::string error = pellu.CloseMessageBox();
  CloseHandle(held);
  EXPECT_NE(error.find("srs.events.jsonl"), std::string::npos) << error;
  Screenshot(window, "pellu-not-written");
  EXPECT_TRUE(WaitFor([&] { return !shrunk(); }, 5000)) << "the wrong pick that was not written stayed greyed";
  EXPECT_EQ(answers(), "0|");

  press(wrong);
  EXPECT_TRUE(WaitFor(shrunk, 5000)) << "the wrong pick was not taken again";
  EXPECT_TRUE(WaitFor([&] { return answers() == "1|0"; }, 10000)) << answers();
  press(right);
  ASSERT_TRUE(WaitForFeedback(window));
  EXPECT_TRUE(TypeRightAnswer(window, 2));
  EXPECT_EQ(answers(), "2|1");
  EXPECT_TRUE(pellu.MessageBoxes().empty());
  Close(pellu, window);
  EXPECT_EQ(EventLogLines().size(), 2u);
}

// A start that cannot open the learner's database (an older log of his put
// back beside it) says so once, in its own words, and ends with its crash
// report once OK is typed, freeing the instance mutex: with the log moved
// away, as the message advises, the next start shows a card and holds every
// answer.
TEST_F(PelluStudy, ARefusedLearnerDatabaseEndsTheStartAndTheNextStartKeepsEveryAnswer) {
  const auto study = [&](int AFirst, int ALast) {
    TPelluProcess pellu(Root.Path() + "\\");
    const HWND window = pellu.WaitForWindow(L"Pellu v142");
    ASSERT_NE(window, nullptr) << pellu.Describe();
    for (int answer = AFirst; answer <= ALast; ++answer) ASSERT_TRUE(TypeRightAnswer(window, answer));
    Close(pellu, window);
  };
  study(1, 2);
  // The database as it is now, all in a log, as the engine leaves it before a checkpoint.
  const std::string learner = Users("QuilloSRS.db");
  std::string olderLog;
  {
    TDatabaseConnection writer;
    writer.Params.Database = learner;
    writer.Params.Pragmas = {{"journal_mode", "WAL"}, {"wal_autocheckpoint", "0"}};
    writer.Open();
    writer.Execute("VACUUM");
    olderLog = ReadText(learner + "-wal");
  }
  ASSERT_FALSE(olderLog.empty());
  study(3, 3);
  TTempFolder::WriteBytes(learner + "-wal", olderLog);

  TPelluProcess refused(Root.Path() + "\\");
  const HWND box = refused.WaitForMessageBox();
  ASSERT_NE(box, nullptr) << refused.Describe();
  Screenshot(box, "pellu-refused-learner-database");
  const std::string text = refused.CloseMessageBox(true);
  EXPECT_EQ(text.rfind("Startup Error\r\n\r\nLearner database " + learner + ": ", 0), 0u) << text;
  EXPECT_NE(text.find(learner + "-wal"), std::string::npos) << text;
  EXPECT_EQ(refused.WaitForExit(), 1u) << refused.Describe();
  EXPECT_NE(CrashReports(Root.At({"Pellu"})).find("ESRSLearnerDatabaseDamaged"), std::string::npos);

  std::filesystem::rename(learner + "-wal", Root.At({"moved-away.db-wal"}));
  TPelluProcess next(Root.Path() + "\\");
  const HWND window = next.WaitForWindow(L"Pellu v142");
  ASSERT_NE(window, nullptr) << next.Describe();
  WaitForQuestion(window);
  EXPECT_TRUE(next.MessageBoxes().empty());
  Close(next, window);
  EXPECT_EQ(QueryLearner("SELECT count(*), sum(correct) FROM srs_answer_events"), "3|3");
}

TEST_F(PelluStudy, ADamagedAnswerSoundLosesNoAnswer) {
  TTempFolder app;
  const std::string exe = DeployPellu(app.Path());
  std::filesystem::resize_file(app.At({"assets", "internal", "success.wav"}), 30);
  TPelluProcess pellu(Root.Path() + "\\", exe);
  const HWND window = pellu.WaitForWindow(L"Pellu v142");
  ASSERT_NE(window, nullptr) << pellu.Describe();
  constexpr int Cards = 3;
  for (int card = 1; card <= Cards; ++card) {
    AnswerRight(window);
    EXPECT_TRUE(pellu.MessageBoxes().empty()) << "a message box after answer " << card;
  }
  WaitForQuestion(window);
  EXPECT_TRUE(pellu.MessageBoxes().empty());
  Close(pellu, window);
  EXPECT_EQ(QueryLearner("SELECT count(*), sum(correct) FROM srs_answer_events"), "3|3");
  EXPECT_EQ(EventLogLines().size(), static_cast<size_t>(Cards));
}

// A start that brings thousands of answers back from the journal (the
// learner's database put back from a copy made before them) says so in the
// play area while it works, painted on the screen, with the number so far;
// then the text goes, the card shows and a key typed answers it, and after
// Alt+F4 the learner's database holds every answer of the journal.
TEST_F(PelluStudy, ALongBringBackSaysSoOnThePaintedWindowThenTheCardAnswers) {
  // Seconds of work under Wine, well past the second after which the start says so.
  constexpr int Answers = LongBringBack;
  ASSERT_NO_FATAL_FAILURE(StudyAndPutBackAnOlderDatabase(Answers));
  ASSERT_EQ(JournalEventIds().size(), static_cast<size_t>(Answers));
  ASSERT_EQ(QueryLearner("SELECT count(*) FROM srs_answer_events"), "0");

  TPelluProcess pellu(Root.Path() + "\\");
  const HWND window = pellu.WaitForMainWindow();
  ASSERT_NE(window, nullptr) << pellu.Describe();
  const auto notice = [&](TShownLabel& AFound) { return BringBackNotice(window, AFound); };
  // Looked at until the text is seen painted, or the card came.
  std::vector<std::string> texts;
  bool painted = false;
  WaitFor([&] {
    TShownLabel shown;
    if (!notice(shown)) return ReadPlayView(window, Deck).IsQuestion();
    if (texts.empty() || texts.back() != shown.Text) texts.push_back(shown.Text);
    const TCapture shot = TCapture::Frame(window);
    painted = ShowsTextOnCream(window, shot, shown.Rect);
    if (painted) Keep(shot, "pellu-bringing-back");
    return painted;
  });
  ASSERT_FALSE(texts.empty()) << "nothing said while the start brought answers back";
  EXPECT_TRUE(painted) << "the text \"" << texts.back() << "\" was not painted on the screen";
  int last = -1;
  for (const std::string& text : texts) {
    const int count = BroughtBack(text);
    EXPECT_TRUE(count > last && count <= Answers) << text;
    last = count;
  }

  WaitForQuestion(window);
  TShownLabel left;
  EXPECT_FALSE(notice(left)) << "\"" << left.Text << "\" stayed beside the card";
  Screenshot(window, "pellu-after-bringing-back");
  EXPECT_TRUE(TypeRightAnswer(window, Answers + 1));
  PressKey(window, VK_F4, {VK_MENU});
  EXPECT_EQ(pellu.WaitForExit(), 0u) << pellu.Describe();
  ExpectEveryAnswerOfTheJournal(Answers + 1);
}

// Keys typed and clicks made while a long start brings answers back were
// meant for no card: the first card shows its three answers and waits,
// nothing is answered, and the click on the window's icon opens no menu.
TEST_F(PelluStudy, KeysAndClicksDuringALongBringBackAnswerNothing) {
  std::optional<TPelluProcess> pellu;
  const HWND window = StartALongBringBack(pellu);
  ASSERT_NE(window, nullptr) << Describe(pellu);

  for (const WORD key : {'1', '2', '3'}) PressKey(window, key);
  // Down the middle of the window, where the answers come, and on its icon.
  RECT frame{};
  GetWindowRect(window, &frame);
  for (int tenth = 4; tenth <= 9; ++tenth) {
    const POINT at{(frame.right - frame.left) / 2, (frame.bottom - frame.top) * tenth / 10};
    ClickWithMouse(window, &at);
  }
  const int border = GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
  const POINT icon{border + GetSystemMetrics(SM_CXSMICON) / 2, border + GetSystemMetrics(SM_CYCAPTION) / 2};
  ClickWithMouse(window, &icon);
  TShownLabel shown;
  ASSERT_TRUE(BringBackNotice(window, shown)) << "the answers were back before the input was made";

  EXPECT_TRUE(WaitForQuestion(window).IsQuestion());
  Sleep(1000);
  EXPECT_TRUE(ReadPlayView(window, Deck).IsQuestion()) << "the first card was answered";
  EXPECT_EQ(ShownMenu(window), nullptr) << "a menu opened";
  Screenshot(window, "pellu-after-input-during-bringing-back");
  // The click went where the window's icon is.
  EXPECT_EQ(SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(frame.left + icon.x, frame.top + icon.y)), HTSYSMENU);
  Close(*pellu, window);
  ExpectEveryAnswerOfTheJournal(LongBringBack);
}

// A second start while the first brings answers back ends as a second start
// does; the first one's window comes to the front only once its answers are
// back (nothing but painting runs meanwhile) and holds every one of them.
TEST_F(PelluStudy, ASecondStartDuringALongBringBackIsHandledOnceTheAnswersAreBack) {
  std::optional<TPelluProcess> first;
  const HWND window = StartALongBringBack(first);
  ASSERT_NE(window, nullptr) << Describe(first);
  const HWND other = StartASecondPelluBehindAnotherWindow();
  TShownLabel shown;
  ASSERT_TRUE(BringBackNotice(window, shown)) << "the answers were back before the second start asked";
  EXPECT_EQ(GetForegroundWindow(), other) << "the first window came forward during the bring-back";

  WaitForQuestion(window);
  EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == window; }, 5000)) << "the first window stayed behind";
  DestroyWindow(other);
  EXPECT_TRUE(TypeRightAnswer(window, LongBringBack + 1));
  Close(*first, window);
  ExpectEveryAnswerOfTheJournal(LongBringBack + 1);
}

// A folder put back with the daily file of an older copy, which counts fewer
// of the day's answers than the learner's database holds: the next start's
// bar counts every answer of the day, once.
TEST_F(PelluStudy, AfterAnOlderDailyFileIsPutBackTheBarCountsEveryAnswerOfTheDay) {
  constexpr int Answers = 6;
  std::string older, daily;
  {
    TPelluProcess pellu(Root.Path() + "\\");
    const HWND window = pellu.WaitForWindow(L"Pellu v142");
    ASSERT_NE(window, nullptr) << pellu.Describe();
    // The window shows under its title before the learner list is written.
    WaitForQuestion(window);
    const std::string learner = nlohmann::json::parse(ReadText(Users("quillo.srs.users.json"))).at("currentUserId");
    daily = Users("quillo.daily-activity." + learner + ".json");
    for (int answer = 1; answer <= Answers; ++answer) {
      ASSERT_TRUE(TypeRightAnswer(window, answer));
      if (answer == 2) older = ReadText(daily);
    }
    Close(pellu, window);
  }
  ASSERT_EQ(nlohmann::json::parse(older)["entries"][0].at("activityCount"), 2);
  TTempFolder::WriteBytes(daily, older);

  TPelluProcess pellu(Root.Path() + "\\");
  const HWND window = pellu.WaitForWindow(L"Pellu v142");
  ASSERT_NE(window, nullptr) << pellu.Describe();
  WaitForQuestion(window);
  const std::string bar = std::to_string(Answers) + "/100";
  EXPECT_TRUE(WaitFor([&] { return PlaceOf(window, bar).bottom > 0; }, 5000)) << "the bar does not read " << bar;
  Screenshot(window, "pellu-bar-after-restore");
  Close(pellu, window);
  EXPECT_EQ(nlohmann::json::parse(ReadText(daily))["entries"][0].at("activityCount"), Answers);
}

// Without its deck the start can do nothing for the learner: it says so
// once, naming the deck's file, and ends with exit code 1 once OK is typed.
TEST_F(PelluStudy, WithoutItsDeckTheStartSaysSoOnceAndEnds) {
  TTempFolder app;
  const std::string exe = DeployPellu(app.Path());
  const std::string deck = app.At({"assets", "internal", "decks", "es-nl_no-conjugations.db"});
  std::filesystem::remove(deck);
  TPelluProcess pellu(Root.Path() + "\\", exe);
  EXPECT_EQ(pellu.CloseMessageBox(true),
            "Startup Error\r\n\r\nDeck " + deck + ": missing (unable to open database file)");
  EXPECT_EQ(pellu.WaitForExit(), 1u) << pellu.Describe();
}

}  // namespace
