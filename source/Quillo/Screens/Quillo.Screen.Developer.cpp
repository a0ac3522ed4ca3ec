/*
 * Puts together the diagnostics texts from the globals and the runtime's state as they are at the
 * moment of the call; nothing is cached, and none of the methods asks the runtime to load its
 * databases. The app and storage texts are added to the base screen's, while the other three stand
 * in place of the base's. Those three go through ProductRuntime, so they raise under any other
 * runtime.
 */
#include "Quillo.Screen.Developer.h"

#include "Kova.Platform.Assert.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Storage.File.h"
#include "Kova.Storage.Folder.h"
#include "Quillo.Globals.h"
#include "QuilloRuntime.h"
#include "zorit.tracking.h"

using namespace Kova;

namespace Quillo {

namespace {

constexpr const char* LineBreak = "\r\n";

// The runtime as Pellu's; a failed assertion otherwise, and no text.
TQuilloRuntime& ProductRuntime() {
  auto* runtime = dynamic_cast<TQuilloRuntime*>(&Runtime());
  KOVA_ASSERT(runtime, "Expected TQuilloRuntime");
  // An assertion handler that only reports returns here.
  if (!runtime) throw Exception("Expected TQuilloRuntime");
  return *runtime;
}

}  // namespace

std::string TQuilloDeveloperScreen::GetAppInfoText() {
  KOVA_TRACK();
  return TKovaDevScreen::GetAppInfoText() + LineBreak + "Debug Panel: " + BoolToStr(DisplayDevPanel);
}

std::string TQuilloDeveloperScreen::GetStoragePathsText() {
  KOVA_TRACK();
  std::string text = TKovaDevScreen::GetStoragePathsText();
  const std::string gap = std::string(LineBreak) + LineBreak;
  // GetFile serves only to form the path. A folder that is not set leaves out its entries instead
  // of failing.
  if (DeckDatabaseFolder) text += gap + "Deck DB: " + DeckDatabaseFolder->GetFile(ActiveDeckId + ".db")->GetPath();
  if (UsersFolder) {
    text += gap + "User DB: " + UsersFolder->GetFile(std::string(TQuilloRuntime::LearnerStoreName) + ".db")->GetPath();
    text += gap + "Event Log: " + UsersFolder->GetFile(TQuilloRuntime::EventLogName)->GetPath();
  }
  return text;
}

std::string TQuilloDeveloperScreen::GetAppStaticInfoText() {
  KOVA_TRACK();
  if (!ProductRuntime().DatabaseLoaded()) return "Database: Not loaded (loads on Play)";
  return JoinText({"Deck DB Mode: Read-only", "User DB Mode: Read-Write (WAL)"}, LineBreak);
}

std::string TQuilloDeveloperScreen::GetAppDynamicInfoText() {
  KOVA_TRACK();
  const TQuilloRuntime& runtime = ProductRuntime();
  const bool loaded = runtime.DatabaseLoaded();
  // The runtime fills these one by one while it loads: if the deck's info fails, UserId is already
  // set. Going by the loaded flag keeps such half-finished state off the screen.
  const auto value = [loaded](const std::string& AValue) { return loaded ? AValue : std::string("(not loaded)"); };
  return JoinText({"User ID: " + value(runtime.UserId()), "", "Deck: " + ActiveDeckId,
                   "Deck ID: " + value(runtime.DeckId()), "Domain Primary: " + value(runtime.TargetLanguage()),
                   "Domain Secondary: " + value(runtime.DomainSecondary())},
                  LineBreak);
}

std::string TQuilloDeveloperScreen::GetStartupErrors() {
  KOVA_TRACK();
  const TQuilloRuntime& runtime = ProductRuntime();
  std::string errors = runtime.StartupErrors();
  if (!runtime.DatabaseError().empty()) {
    // The blank line parts the two kinds of error, so it is added only when start-up errors come
    // before.
    if (!errors.empty()) errors += std::string(LineBreak) + LineBreak;
    errors += "DATABASE ERROR: " + runtime.DatabaseError();
  }
  return errors;
}

}  // namespace Quillo
