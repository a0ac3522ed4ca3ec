/*
 * Asks the quit question through the application host, waits for the answer, translates it into a
 * modal result and passes that to the callback if one was given.
 */
#include "Kova.View.Dialogs.h"

#include "Kova.Platform.Host.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
TModalResult ModalResultOf(TConfirmResult AAnswer) {
  KOVA_TRACK();
  switch (AAnswer) {
    case crYes:
      return mrYes;
    case crNo:
      return mrNo;
    case crCancel:
      break;
  }
  // crCancel and a value outside the listed cases both end here.
  return mrCancel;
}
}  // namespace

void TKovaDialogs::ShowQuitDialog(const std::string& AAppName, const TQuitDialogResultProc& AResultProc) {
  KOVA_TRACK();
  const std::string text =
      "Quit " + AAppName + "?\r\n\r\nYes: Exit\r\nNo: Hide to task area\r\nCancel: Keep running";
  const TConfirmResult answer = TApplication::Instance().ShowConfirmation(text, crCancel);
  if (AResultProc) AResultProc(ModalResultOf(answer));
}

}  // namespace Kova
