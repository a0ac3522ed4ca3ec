#pragma once
// The play screen of Pellu's runtime on this thread's message loop, studied
// through the shipped deck by input a learner gives (SendInput), and found
// again by its controls' names. Win32 only.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "Kova.View.Control.h"
#include "Kova.View.Win.ControlHelper.h"
#include "PelluOnTheLoop.h"
#include "Quillo.Globals.h"
#include "Quillo.Services.SRS.Adapter.h"
#include "QuilloRuntime.h"

namespace Quillo::Testing {

constexpr int CardChanges = 10;

// The shipped deck, whose session does not end within ten cards, as the active one.
inline void UseShippedDeck(const Kova::Testing::TTempFolder& ASupport) {
  const std::filesystem::path shipped =
      std::filesystem::path(PELLU_EXE).parent_path() / "assets" / "internal" / "decks" / "es-nl_no-conjugations.db";
  std::filesystem::copy_file(shipped, ASupport.At({"decks", "es-nl_no-conjugations.db"}));
  Quillo::ActiveDeckId = "es-nl_no-conjugations";
}

// The windows of AWindow's named controls, by name.
inline std::map<std::string, HWND> NamedWindows(HWND AWindow) {
  std::map<std::string, HWND> windows;
  EnumChildWindows(
      AWindow,
      [](HWND AChild, LPARAM AWindows) -> BOOL {
        auto* control = dynamic_cast<Kova::TKovaControl*>(Kova::TWinControlHelper::ControlFromHandle(AChild));
        if (control && !control->Name().empty())
          (*reinterpret_cast<std::map<std::string, HWND>*>(AWindows))[control->Name()] = AChild;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// Runs the thread's messages until ACondition holds; false after 10 s.
inline bool PumpFor(const std::function<bool()>& ACondition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ACondition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Kova::Testing::PumpMessages(5);
  }
  return true;
}

// Answers CardChanges cards rightly, each through AAnswer (card number from 1,
// right answer's index from 1), and waits for the card after them.
inline void StudyTenCards(TQuilloSRSAdapter* AAdapter, const std::function<void(int, int)>& AAnswer) {
  ASSERT_NE(AAdapter, nullptr);
  const auto phase = [&] { return AAdapter->GetGamePhase(); };
  for (int card = 1; card <= CardChanges; ++card) {
    ASSERT_TRUE(PumpFor([&] { return IsQuestionPhase(phase()); })) << "no question for card " << card;
    AAnswer(card, AAdapter->GetCurrentCard().CorrectIndex);
    ASSERT_TRUE(PumpFor([&] { return phase() == gpShowingFeedback; })) << "card " << card << " not answered";
  }
  EXPECT_TRUE(PumpFor([&] { return IsQuestionPhase(phase()); })) << "no card after the last answer";
  Kova::Testing::PumpMessages(300);
}

}  // namespace Quillo::Testing
