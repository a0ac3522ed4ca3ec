#pragma once
// TKovaTrayIcon: the icon a program running in background mode shows in the
// system's notification area, platform-neutral: the five requests of its
// menu (restore, pause all, resume all, open the log folder, exit) and two
// flags, the icon's data prepared and the icon shown. Show, Hide and
// UpdateTooltip only log here; a platform subclass shows the icon. The
// runtime that makes it frees it. Main thread only.
#include <string>

#include "Kova.Core.ObjectUnit.h"
#include "Kova.Core.Types.h"

namespace Kova {

class TKovaTrayIcon : public TCoreObject {
public:
  TNotifyEvent OnRestoreClick;
  TNotifyEvent OnPauseAllClick;
  TNotifyEvent OnResumeAllClick;
  TNotifyEvent OnOpenLogFolderClick;
  TNotifyEvent OnExitClick;

  bool Created() const { return FCreated; }
  bool Visible() const { return FVisible; }

  virtual void Show();
  virtual void Hide();
  virtual void UpdateTooltip(const std::string& AText);

protected:
  bool FVisible = false;
  bool FCreated = false;
};

}  // namespace Kova
