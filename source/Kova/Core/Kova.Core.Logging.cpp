/*
 * Defines the log switches, which start off, and the empty slot LogText calls through. LogText
 * passes its text and switch to whatever procedure the slot holds at that moment.
 */
#include "Kova.Core.Logging.h"

namespace Kova {

TLogSwitch LogGeneral{false};
TLogSwitch LogExceptionReports{false};
TLogSwitch LogRender{false};
TLogSwitch LogCompression{false};
TLogSwitch LogPlatform{false};
TLogSwitch LogRuntime{false};
TLogSwitch LogNotifications{false};
TLogSwitch LogThreadedServices{false};
TLogSwitch LogThreads{false};
TLogSwitch LogFileStore{false};
TLogSwitch LogHotkeys{false};
TLogSwitch LogControlPositions{false};
TLogSwitch LogDataStores{false};
TLogSwitch LogDailyActivity{false};
TLogSwitch LogSRS{false};
TLogSwitch LogSRSAdapter{false};
TLogSwitch LogHeatmap{false};
TLogSwitch LogScreens{false};
TLogSwitch LogSpeech{false};
TLogSwitch LogLeakWatch{false};
TLogSwitch LogMainBlockA{false};
TLogSwitch LogMainBlockB{false};

std::atomic<TLogTextProc> LogTextProc{nullptr};

void LogText(std::string_view AText, bool LogThis) {
  // One load serves both the null test and the call, so a change of the slot in between cannot
  // matter. LogThis is handed on untested.
  if (const TLogTextProc proc = LogTextProc.load(std::memory_order_acquire)) proc(AText, LogThis);
}

}  // namespace Kova
