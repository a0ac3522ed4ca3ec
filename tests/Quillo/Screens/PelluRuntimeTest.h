#pragma once
// Pellu's runtime on the POSIX loop over real files in a temporary folder: the
// product's screens registered, a theater without a window, a speaker that
// records, the users and decks folders; a test builds the small deck when it
// wants one, then runs the program's start-up (play is shown first) and its
// own steps inside the loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "DeckBuilder.h"
#include "FakeSpeaker.h"
#include "Kova.Navigation.Manager.h"
#include "Kova.Navigation.Win.StackManager.h"
#include "Kova.Platform.Host.h"
#include "Kova.Storage.FileSystem.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.h"
#include "PumpUntil.h"
#include "Quillo.Globals.h"
#include "Quillo.Screens.h"
#include "QuilloRuntime.h"
#include "SmallDeck.h"
#include "TempFolder.h"
#include "TestTheater.h"

namespace Quillo::Testing {

using namespace Kova;
using Kova::Testing::PumpUntil;
using Kova::Testing::TTempFolder;

// Pellu's runtime on a theater without a window, with a speaker that
// records; the theater's repaints while busy call OnRepaint.
class TPelluRuntime : public TQuilloRuntime {
public:
  std::function<void()> OnRepaint;

protected:
  TKovaTTSSpeaker* NewSpeaker() override { return New<Kova::Testing::TFakeSpeaker>(this); }
  TTheater* CreateTheaterInstance() override {
    auto* theater = New<Kova::Testing::TNavTheater>(this);
    theater->SetClientSize(375, 700);
    theater->OnRepaint = [this] {
      if (OnRepaint) OnRepaint();
    };
    return theater;
  }
};

class PelluRuntimeTest : public ::testing::Test {
protected:
  void SetUp() override {
    App.ClearShownMessages();
    RegisterScreens();
    Runtime = TKovaRuntime::Start<TPelluRuntime>();
    Runtime->AppName = "Pellu";
    Runtime->AppVersion = 142;
    Storage().SetAppSupportPath(Root / "support", false);
    TKovaFileSystem* files = Storage().GetFileSystem();
    UsersFolder = files->CreateSmartFolder(Runtime, Root / "users");
    DeckDatabaseFolder = files->CreateSmartFolder(Runtime, Root / "decks");
    ActiveDeckId = "es-nl";
    std::filesystem::create_directories(Root / "decks");
  }
  void TearDown() override {
    Runtime->Free();
    App.ProcessMessages();
    UsersFolder = nullptr;
    DeckDatabaseFolder = nullptr;
    ActiveDeckId.clear();
    UnregisterScreens();
  }

  void BuildDeck() { TSRSDeckBuilder::Build(Runtime, Kova::Testing::SmallDeckSource, Root.At({"decks", "es-nl.db"})); }

  // Runs the program's start-up (play is shown first), then ABody inside the loop.
  void RunWithin(const std::function<void()>& ABody) {
    App.PostToMainThread([this, ABody] {
      App.AdvanceTime(10);
      App.PostToMainThread([this, ABody] {
        // The start-up tick comes from the loop; a failed start-up stops short of running.
        PumpUntil([&] { return Runtime->Phase() == rpRunning || !App.ShownMessages().empty(); });
        ABody();
        App.Terminate();
      });
    });
    Runtime->Run();
  }

  TKovaNavigationManager* Navigation() const { return Runtime->GetNavigation(); }
  std::string Active() const {
    TKovaDestination* active = Navigation()->ActiveDestination();
    return active ? active->Id() : "(none)";
  }
  // The screen shown on destination AIndex's stack, as T; nil when it is another.
  template <class T>
  T* ScreenOf(int AIndex) const {
    TWinScreenAdapter* top = Navigation()->StackManager(AIndex)->GetTopAdapter();
    return top ? dynamic_cast<T*>(top->Screen()) : nullptr;
  }

  TApplication& App = TApplication::Instance();
  TTempFolder Root;
  TPelluRuntime* Runtime = nullptr;
};

}  // namespace Quillo::Testing
