#pragma once
// TKovaDialogs: the runtime's dialogs, shown modally through the application
// host. Never instantiated. Main thread only.
#include <functional>
#include <string>

#include "Kova.View.Types.h"

namespace Kova {

// Receives the quit dialog's answer: mrYes, mrNo or mrCancel.
using TQuitDialogResultProc = std::function<void(TModalResult)>;

class TKovaDialogs {
public:
  TKovaDialogs() = delete;

  // Asks whether to quit AAppName: Yes exits, No hides to the task area,
  // Cancel (the default button) keeps running. AResultProc, when given, is
  // called once with the answer as the dialog closes (mrCancel also for a
  // dialog closed without a button); the host shows the dialog modally, so
  // that happens before this returns.
  static void ShowQuitDialog(const std::string& AAppName, const TQuitDialogResultProc& AResultProc);
};

}  // namespace Kova
