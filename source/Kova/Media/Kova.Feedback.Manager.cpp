/*
 * Logs each request for user feedback and passes it to a virtual Do operation, whose versions here
 * show nothing and answer at once. The public methods add only the log line, so a derived class
 * that overrides a Do operation keeps the logging. Because the answers come before the public call
 * returns, a caller must have its own state ready before it asks.
 */
#include "Kova.Feedback.Manager.h"

#include "Kova.Dev.Logger.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// Uses DevLogger unchecked: the logger unit must have started before a feedback object is made,
// and the logger must still exist when that object goes.
void LogFeedback(const std::string& AText) { DevLogger->Log(AText, LogGeneral); }

}  // namespace

TKovaFeedback::TKovaFeedback() {
  KOVA_TRACK();
  LogFeedback("TKovaFeedback: created");
}

void TKovaFeedback::BeforeDestruction() {
  KOVA_TRACK();
  LogFeedback("TKovaFeedback: destroyed");
  TCoreObject::BeforeDestruction();
}

void TKovaFeedback::ShowToast(const std::string& AMessage, TToastType AType, TToastDuration ADuration) {
  KOVA_TRACK();
  // Logged before the hand-over, so this line precedes whatever the Do operation writes.
  LogFeedback("TKovaFeedback.ShowToast: " + AMessage);
  DoShowToast(AMessage, AType, ADuration);
}

void TKovaFeedback::ShowSnackbar(const std::string& AMessage, const std::string& AActionText,
                                 const TSnackbarActionProc& AOnAction) {
  KOVA_TRACK();
  LogFeedback("TKovaFeedback.ShowSnackbar: " + AMessage);
  DoShowSnackbar(AMessage, AActionText, AOnAction);
}

void TKovaFeedback::ShowAlert(const std::string& ATitle, const std::string& AMessage, TAlertButtons AButtons,
                              const TAlertResultProc& AOnResult) {
  KOVA_TRACK();
  LogFeedback("TKovaFeedback.ShowAlert: " + ATitle);
  DoShowAlert(ATitle, AMessage, AButtons, AOnResult);
}

void TKovaFeedback::ShowActionSheet(const std::string& ATitle, const std::vector<TActionSheetItem>& AActions,
                                    const TActionSheetResultProc& AOnResult,
                                    const TActionSheetCancelProc& AOnCancel) {
  KOVA_TRACK();
  LogFeedback("TKovaFeedback.ShowActionSheet: " + ATitle);
  // AActions is copied here, as the Do operation takes its list by value.
  DoShowActionSheet(ATitle, AActions, AOnResult, AOnCancel);
}

void TKovaFeedback::ShowShareSheet(const TKovaShareContent& AContent, const TShareCompletionProc& AOnCompletion) {
  KOVA_TRACK();
  LogFeedback("TKovaFeedback.ShowShareSheet");
  DoShowShareSheet(AContent, AOnCompletion);
}

void TKovaFeedback::ShowSuccess(const std::string& AMessage) {
  KOVA_TRACK();
  // Goes through ShowToast, so it is logged and reaches an overridden DoShowToast like other
  // toasts.
  ShowToast(AMessage, ttSuccess, tdShort);
}

// ---- Nothing is shown ----

void TKovaFeedback::DoShowToast(const std::string& AMessage, TToastType, TToastDuration) {
  KOVA_TRACK();
  LogFeedback("TKovaFeedback: toast not shown: " + AMessage);
}

void TKovaFeedback::DoShowSnackbar(const std::string& AMessage, const std::string&, const TSnackbarActionProc&) {
  KOVA_TRACK();
  LogFeedback("TKovaFeedback: snack bar not shown: " + AMessage);
}

void TKovaFeedback::DoShowAlert(const std::string& ATitle, const std::string&, TAlertButtons,
                                const TAlertResultProc& AOnResult) {
  KOVA_TRACK();
  LogFeedback("TKovaFeedback: alert not shown, answered OK: " + ATitle);
  // Calling an empty std::function would throw, hence the test. The offered buttons are not looked
  // at.
  if (AOnResult) AOnResult(abOK);
}

void TKovaFeedback::DoShowActionSheet(const std::string& ATitle, std::vector<TActionSheetItem>,
                                      const TActionSheetResultProc&, const TActionSheetCancelProc& AOnCancel) {
  KOVA_TRACK();
  LogFeedback("TKovaFeedback: action sheet not shown, answered cancel: " + ATitle);
  // AOnResult is left uncalled, so the caller gets one answer and not two.
  if (AOnCancel) AOnCancel();
}

void TKovaFeedback::DoShowShareSheet(const TKovaShareContent&, const TShareCompletionProc& AOnCompletion) {
  KOVA_TRACK();
  LogFeedback("TKovaFeedback: share sheet not shown, answered not completed");
  // False with a null error reads as not shared, though nothing failed.
  if (AOnCompletion) AOnCompletion(false, nullptr);
}

}  // namespace Kova
