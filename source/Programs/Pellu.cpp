// Pellu's main block: the runtime, the application's name and version, the
// storage roots, the zoom, the log switches, the product's folders and deck,
// the fonts; then the message loop until the program quits, which a second
// start on the same data ends at once. The process answers the runtime's exit
// code. Configuration is by code alone; no file is read before the loop runs.
#include <cstdlib>
#include <string>

#include "Kova.Core.AppInfo.h"
#include "Kova.Core.Logging.h"
#include "Kova.Core.Units.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Host.h"
#include "Kova.Platform.Windows.h"
#include "Kova.Runtime.h"
#include "Kova.Storage.FileSystem.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.Paths.h"
#include "Kova.Storage.h"
#include "Kova.View.Points.h"
#include "Quillo.Globals.h"
#include "Quillo.Screens.h"
#include "Quillo.UI.Fonts.h"
#include "QuilloRuntime.h"
#include "zorit.sdk.h"

namespace {

using namespace Kova;

constexpr const char* AppName = "Pellu";
constexpr int32_t AppVersion = 142;
constexpr const char* DeckId = "es-nl_no-conjugations";
// The data root: one folder for the whole machine, so every learner of the
// installation finds the same learner list. It ends with a separator.
constexpr const char* DataRoot = "C:\\ProgramData\\";
// Where the test harness points the data root instead.
constexpr const char* DataRootVariable = "PELLU_DATA_ROOT";

std::string DataRootFolder() {
  const char* given = std::getenv(DataRootVariable);
  return given && *given ? given : DataRoot;
}

void SwitchOnLogTopics() {
  for (TLogSwitch* topic :
       {&LogControlPositions, &LogDailyActivity, &LogHeatmap, &LogSpeech, &LogSRS, &LogSRSAdapter, &LogDataStores})
    topic->store(true);
}

// One process per learner folder: two would each count the same learner's
// answers and overwrite each other's. A second start brings the first one's
// window to the front and ends before its window is ready, without opening
// the learner's files. When the first one shows no window (it may still be
// starting, or be stuck), the learner is told rather than left with nothing.
void KeepOneInstance() {
  TKovaRuntime& runtime = Runtime();
  if (!runtime.CheckForExistingInstance()) return;
  if (!runtime.ActivateOtherInstance()) {
    const std::string name = AppName;
    TApplication::Instance().ShowMessage(name + " is already running\r\n\r\nIts window cannot be found. If it does not "
                                         "show soon, end " + name + " in the Task Manager and start it again.");
  }
  runtime.Terminate();
}

// Answers the runtime's exit code.
int RunPellu() {
  auto* runtime = TKovaRuntime::Start<Quillo::TQuilloRuntime>();
  runtime->AppName = AppName;
  runtime->AppVersion = AppVersion;
  TAppInfo::Register(AppName, std::to_string(AppVersion));
  Zorit::TZorit::SetTimingEnabled(true);
  const std::string root = DataRootFolder();
  TKovaFileSystem* files = Storage().GetFileSystem();
  DevLogger->EnableLocalFileLogging(files->CreateSmartFolder(files, root + AppName + "\\DevLogs"));
  const std::string appFolder = root + AppName;
  Storage().SetAppSupportPath(appFolder, false);
  SwitchOnLogTopics();
  TZoomHelper::SetZoomFactor(1.0);
  TZoomHelper::SetZoomFactor(1.5);
  Storage().SetPathOverride(sptDocuments, appFolder, false);
  Storage().SetUserDataPath(appFolder, false);
  files = Storage().GetFileSystem();
  Quillo::UsersFolder = files->CreateSmartFolder(runtime, TPathBuilder::Combine({files->GetUserDataPath(), "users"}));
  Quillo::DeckDatabaseFolder =
      files->CreateSmartFolder(runtime, TPathBuilder::Combine({files->GetDeployedAssetsPath(), "decks"}));
  Quillo::ActiveDeckId = DeckId;
  Quillo::TQuilloFonts::LoadAll();
  StartupCallback = &KeepOneInstance;
  runtime->Run();
  const int exitCode = runtime->ExitCode();
  runtime->Free();
  return exitCode;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  InitializeUnits({LoggerUnit, StorageUnit, RuntimeUnit, Quillo::ScreensUnit});
  const int exitCode = RunPellu();
  FinalizeUnits();
  return exitCode;
}
