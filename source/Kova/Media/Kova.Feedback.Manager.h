#pragma once
// TKovaFeedback: the runtime's one place for transient user feedback (toasts,
// snack bars, alerts, action sheets, share sheets). Each showing logs a line
// and hands its arguments to a Do operation that a platform back end would
// override. This base shows nothing and answers every callback at once, on
// the calling thread and before the call returns, with a neutral result: an
// alert reports abOK whatever it offers, an action sheet a cancel, a share
// sheet "not completed"; a snack bar's action never comes. A nil callback is
// not called; what a callback raises passes to the caller. The runtime makes
// it on first request and frees it in its destructor. Main thread only.
#include <string>
#include <vector>

#include "Kova.Core.ObjectUnit.h"
#include "Kova.Feedback.Types.h"

namespace Kova {

class TKovaFeedback : public TCoreObject, public IKovaFeedback {
public:
  TKovaFeedback();

  void ShowToast(const std::string& AMessage, TToastType AType, TToastDuration ADuration) override;
  void ShowSnackbar(const std::string& AMessage, const std::string& AActionText,
                    const TSnackbarActionProc& AOnAction) override;
  void ShowAlert(const std::string& ATitle, const std::string& AMessage, TAlertButtons AButtons,
                 const TAlertResultProc& AOnResult) override;
  // The sheet gets its own copy of the actions.
  void ShowActionSheet(const std::string& ATitle, const std::vector<TActionSheetItem>& AActions,
                       const TActionSheetResultProc& AOnResult, const TActionSheetCancelProc& AOnCancel) override;
  void ShowShareSheet(const TKovaShareContent& AContent, const TShareCompletionProc& AOnCompletion) override;
  // A short success toast.
  void ShowSuccess(const std::string& AMessage);

protected:
  void BeforeDestruction() override;

  virtual void DoShowToast(const std::string& AMessage, TToastType AType, TToastDuration ADuration);
  virtual void DoShowSnackbar(const std::string& AMessage, const std::string& AActionText,
                              const TSnackbarActionProc& AOnAction);
  virtual void DoShowAlert(const std::string& ATitle, const std::string& AMessage, TAlertButtons AButtons,
                           const TAlertResultProc& AOnResult);
  virtual void DoShowActionSheet(const std::string& ATitle, std::vector<TActionSheetItem> AActions,
                                 const TActionSheetResultProc& AOnResult, const TActionSheetCancelProc& AOnCancel);
  virtual void DoShowShareSheet(const TKovaShareContent& AContent, const TShareCompletionProc& AOnCompletion);
};

}  // namespace Kova
