#pragma once
// Pellu's runtime (class T) over the small deck "es-nl" in a support folder
// of its own ("users" and "decks" in it), for tests of the product on the
// real message loop. Run hands the theater-ready moment to a handler, which
// asks the runtime to quit; then the runtime is freed, the product's folder
// and deck globals are cleared, and no message box may have shown meanwhile.
// Win32 only.
#include <gtest/gtest.h>

#include <utility>

#include "DeckBuilder.h"
#include "Kova.Runtime.h"
#include "Kova.Storage.FileSystem.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.h"
#include "MessageBoxes.h"
#include "Quillo.Globals.h"
#include "SmallDeck.h"
#include "TempFolder.h"
#include "WinTestWindows.h"

namespace Kova::Testing {

template <class T>
class TPelluOnTheLoop {
public:
  TPelluOnTheLoop() {
    Runtime->AppName = "Pellu";
    Runtime->AppVersion = 142;
    Storage().SetAppSupportPath(Support.Path(), false);
    TKovaFileSystem* files = Storage().GetFileSystem();
    Quillo::UsersFolder = files->CreateSmartFolder(Runtime, Support / "users");
    Quillo::DeckDatabaseFolder = files->CreateSmartFolder(Runtime, Support / "decks");
    Quillo::DeckDatabaseFolder->CreateFolder();
    Quillo::ActiveDeckId = "es-nl";
    TSRSDeckBuilder::Build(Runtime, SmallDeckSource, Support.At({"decks", "es-nl.db"}));
  }

  void Run(TKovaRuntime::TTheaterReadyEvent AOnReady) {
    Runtime->OnTheaterReady = std::move(AOnReady);
    Runtime->Run();
    Runtime->Free();
    Quillo::UsersFolder = nullptr;
    Quillo::DeckDatabaseFolder = nullptr;
    Quillo::ActiveDeckId.clear();
    DropQuitMessages();
    EXPECT_TRUE(Boxes.Texts().empty()) << Boxes.Texts().front();
  }

  TTempFolder Support;
  TMessageBoxes Boxes;
  T* Runtime = TKovaRuntime::Start<T>();
};

}  // namespace Kova::Testing
