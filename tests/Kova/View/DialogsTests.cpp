// The quit dialog through the host's confirmation recorder (native host): what
// it shows, and that each answer reaches the result procedure once.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <string>
#include <vector>

#include "Kova.Platform.Host.h"
#include "Kova.View.Dialogs.h"

namespace Kova {
namespace {

// The recorder belongs to the one application instance that the tests share, so it is cleared
// before and after each test to keep dialogs from being counted twice.
class QuitDialog : public testing::Test {
protected:
  void SetUp() override { App.ClearShownConfirmations(); }
  void TearDown() override { App.ClearShownConfirmations(); }

  TApplication& App = TApplication::Instance();
};

TEST_F(QuitDialog, AsksWithTheNameYesNoAndCancelWithCancelTheDefault) {
  const struct {
    std::string Name;
    // The name goes in as it is, so an empty one leaves the blank before the question mark.
    std::string FirstLine;
  } cases[] = {{"Pellu", "Quit Pellu?"}, {"", "Quit ?"}, {"Two Words", "Quit Two Words?"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    App.ClearShownConfirmations();
    TKovaDialogs::ShowQuitDialog(c.Name, [](TModalResult) {});
    const auto shown = App.ShownConfirmations();
    // Stops the test here on a wrong count, because the checks below read the first entry.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text,
              c.FirstLine + "\r\n\r\nYes: Exit\r\nNo: Hide to task area\r\nCancel: Keep running");
    EXPECT_EQ(shown[0].Buttons, (std::vector<TConfirmResult>{crYes, crNo, crCancel}));
    EXPECT_EQ(static_cast<int>(shown[0].Default), static_cast<int>(crCancel));
  }
}

TEST_F(QuitDialog, EachAnswerReachesTheResultProcedureOnce) {
  const struct {
    const char* Case;
    // Empty stands for a dialog closed without an answer, which must arrive as a cancel.
    std::vector<TConfirmResult> Queued;
    TModalResult Result;
  } cases[] = {
      {"Yes", {crYes}, mrYes},
      {"No", {crNo}, mrNo},
      {"Cancel", {crCancel}, mrCancel},
      {"closed without a button", {}, mrCancel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    App.ClearShownConfirmations();
    for (TConfirmResult answer : c.Queued) App.QueueConfirmationResult(answer);
    // A list rather than a single value, so that a procedure called twice, or not at all, fails
    // the comparison.
    std::vector<TModalResult> received;
    TKovaDialogs::ShowQuitDialog("Pellu", [&](TModalResult result) { received.push_back(result); });
    EXPECT_EQ(received, std::vector<TModalResult>{c.Result});
  }
}

// A null procedure is allowed: the dialog is still shown and its answer is dropped.
TEST_F(QuitDialog, ShowsWithoutAResultProcedure) {
  App.QueueConfirmationResult(crYes);
  TKovaDialogs::ShowQuitDialog("Pellu", nullptr);
  EXPECT_EQ(App.ShownConfirmations().size(), 1u);
  // The answer was taken by this dialog, not left for the next one.
  std::vector<TModalResult> next;
  // Nothing is queued for this second dialog, so it ends with mrCancel; a leftover crYes would
  // give mrYes.
  TKovaDialogs::ShowQuitDialog("Pellu", [&](TModalResult result) { next.push_back(result); });
  EXPECT_EQ(next, std::vector<TModalResult>{mrCancel});
}

}  // namespace
}  // namespace Kova
#endif
