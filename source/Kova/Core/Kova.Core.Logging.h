#pragma once
// The log switches, one per topic, and the slot through which texts reach the
// logger. The logger (Kova.Dev.Logger) sits above Core and fills the slot in
// when its unit starts; Core's own units log through LogText, every other
// unit through DevLogger. Before the slot is filled, and in a program without
// the logger, LogText drops its text. Like the logger, LogText reports
// nothing to the tracking hooks.
#include <atomic>
#include <string_view>

namespace Kova {

// One switch per topic; each unit always passes its own.
using TLogSwitch = std::atomic<bool>;
extern TLogSwitch LogGeneral;
extern TLogSwitch LogExceptionReports;
extern TLogSwitch LogRender;
extern TLogSwitch LogCompression;
extern TLogSwitch LogPlatform;
extern TLogSwitch LogRuntime;
extern TLogSwitch LogNotifications;
extern TLogSwitch LogThreadedServices;
extern TLogSwitch LogThreads;
extern TLogSwitch LogFileStore;
extern TLogSwitch LogHotkeys;
extern TLogSwitch LogControlPositions;
extern TLogSwitch LogDataStores;
extern TLogSwitch LogDailyActivity;
extern TLogSwitch LogSRS;
extern TLogSwitch LogSRSAdapter;
extern TLogSwitch LogHeatmap;
extern TLogSwitch LogScreens;
extern TLogSwitch LogSpeech;
extern TLogSwitch LogLeakWatch;
extern TLogSwitch LogMainBlockA;
extern TLogSwitch LogMainBlockB;

using TLogTextProc = void (*)(std::string_view AText, bool LogThis);
extern std::atomic<TLogTextProc> LogTextProc;

// Hands the text and its switch to the slot, if it is filled.
void LogText(std::string_view AText, bool LogThis);

}  // namespace Kova
