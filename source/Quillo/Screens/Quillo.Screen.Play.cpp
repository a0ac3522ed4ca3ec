#include "Quillo.Screen.Play.h"

#include "Kova.Dev.Logger.h"
#include "Kova.Navigation.Manager.h"
#include "Kova.View.Stage.h"
#include "Kova.View.Theater.h"
#include "Quillo.Controllers.Flashcard.h"
#include "Quillo.Globals.h"
#include "Quillo.Services.SRS.Adapter.h"
#include "Quillo.UI.FlashcardScreen.h"
#include "QuilloRuntime.h"
#include "zorit.tracking.h"

using namespace Kova;

namespace Quillo {

namespace {

// "1", "2" and "3" on the main keys and on the number pad (NumLock on).
constexpr uint16_t AnswerKeys[TFlashcardScreen::AnswerCount] = {0x31, 0x32, 0x33};
constexpr uint16_t NumberPadKeys[TFlashcardScreen::AnswerCount] = {0x61, 0x62, 0x63};

}  // namespace

void TQuilloPlayScreen::BuildUI() {
  KOVA_TRACK();
  SetTitle("Play");
  FFlashcardScreen = New<TFlashcardScreen>(this, this, DisplayDevPanel);
}

void TQuilloPlayScreen::OnScreenWillAppear() {
  KOVA_TRACK();
  TQuilloScreenBase::OnScreenWillAppear();
  if (TKovaStage* stage = Stage()) stage->NavigationBar()->SetVisible(false);
}

void TQuilloPlayScreen::OnScreenDidAppear() {
  KOVA_TRACK();
  TQuilloScreenBase::OnScreenDidAppear();
  // A new stack's first screen appears once before its stage shows, then
  // again on it: the study opens on the shown one, where a long start is
  // seen saying so.
  if (Stage() && !Stage()->Visible()) return;
  TQuilloRuntime* runtime = QuilloRuntime();
  // A failed load raises from here once; after that the recorded error
  // keeps the databases from being tried again during this run.
  if (!runtime->DatabaseLoaded() && runtime->DatabaseError().empty()) {
    runtime->LoadDatabaseServices([this](const std::string& AText) { FFlashcardScreen->ShowNotice(AText); });
    // What was typed or clicked while the stores opened was meant for no card.
    if (TTheater* theater = runtime->GetTheater()) theater->DropQueuedInput();
  }
  if (!runtime->DatabaseError().empty()) return ShowDatabaseError(runtime->DatabaseError());
  if (!FController && runtime->DatabaseLoaded() && runtime->SRSAdapter()) {
    FController = New<TFlashcardController>(this, FFlashcardScreen, runtime->SRSAdapter(), runtime->SoundBank(),
                                            runtime->Speaker(), runtime->TargetLanguage());
    for (int index = 1; index <= TFlashcardScreen::AnswerCount; ++index)
      FFlashcardScreen->AnswerButton(index)->OnClick = Notify(&TQuilloPlayScreen::HandleAnswerClick);
  }
  if (!FController) return ShowDatabaseError("Game controller not initialized");
  // Back after a session's end, the learner gets the next session.
  if (!FStarted || FController->SessionEnded()) {
    FController->Start();
    FStarted = true;
  }
  AttachHandlers();
  FFlashcardScreen->UpdateFlashcardSizes();
}

void TQuilloPlayScreen::OnScreenWillDisappear() {
  KOVA_TRACK();
  if (IsImmersiveMode()) SetImmersiveMode(false, true);
  TQuilloScreenBase::OnScreenWillDisappear();
  DetachHandlers();
}

void TQuilloPlayScreen::ShowDatabaseError(const std::string& AMessage) {
  KOVA_TRACK();
  if (FErrorShown) return;
  FErrorShown = true;
  DevLogger->Log("TQuilloPlayScreen.ShowDatabaseError: " + AMessage, LogGeneral);
  // The developer tab shows the runtime's recorded error.
  QuilloRuntime()->GetNavigation()->SelectDestination("developer");
}

void TQuilloPlayScreen::AttachHandlers() {
  KOVA_TRACK();
  if (TTheater* theater = QuilloRuntime()->GetTheater()) {
    theater->SetOnSizeChanged(TOwnSizeHandler{this, &TQuilloPlayScreen::HandleWindowSizeChanged});
    theater->SetOnContentAreaChanged(Notify(&TQuilloPlayScreen::HandleContentAreaChanged));
    // The theater sees keys before the focused control does.
    theater->SetKeyPreview(true);
    theater->SetOnKeyDown(TOwnKeyHandler{this, &TQuilloPlayScreen::HandleWindowKeyDown});
  }
  OnResize = Notify(&TQuilloPlayScreen::HandleScreenResize);
  OnClick = Notify(&TQuilloPlayScreen::HandleBackgroundTap);
  FFlashcardScreen->FlashcardLayout()->OnClick = Notify(&TQuilloPlayScreen::HandleBackgroundTap);
}

void TQuilloPlayScreen::DetachHandlers() {
  KOVA_TRACK();
  if (TTheater* theater = QuilloRuntime()->GetTheater()) {
    if (IsOwn<TOwnSizeHandler>(theater->GetOnSizeChanged())) theater->SetOnSizeChanged(nullptr);
    if (IsOwn<TOwnNotify>(theater->GetOnContentAreaChanged())) theater->SetOnContentAreaChanged(nullptr);
    if (IsOwn<TOwnKeyHandler>(theater->GetOnKeyDown())) theater->SetOnKeyDown(nullptr);
  }
  if (IsOwn<TOwnNotify>(OnResize)) OnResize = nullptr;
  if (IsOwn<TOwnNotify>(OnClick)) OnClick = nullptr;
  if (FFlashcardScreen && IsOwn<TOwnNotify>(FFlashcardScreen->FlashcardLayout()->OnClick))
    FFlashcardScreen->FlashcardLayout()->OnClick = nullptr;
}

void TQuilloPlayScreen::HandleWindowSizeChanged(TCoreObject*, KovaPoints, KovaPoints) {
  KOVA_TRACK();
  if (FFlashcardScreen) FFlashcardScreen->UpdateFlashcardSizes();
}

void TQuilloPlayScreen::HandleContentAreaChanged(TCoreObject*) {
  KOVA_TRACK();
  if (FFlashcardScreen) FFlashcardScreen->UpdateFlashcardSizes();
}

void TQuilloPlayScreen::HandleScreenResize(TCoreObject*) {
  KOVA_TRACK();
  if (FFlashcardScreen) FFlashcardScreen->UpdateFlashcardSizes();
}

void TQuilloPlayScreen::HandleAnswerClick(TCoreObject* Sender) {
  KOVA_TRACK();
  if (!FController) return;
  FController->HandleButtonClick(Sender);
  if (!IsImmersiveMode()) SetImmersiveMode(true, true);
}

void TQuilloPlayScreen::HandleBackgroundTap(TCoreObject*) {
  KOVA_TRACK();
  if (IsImmersiveMode()) SetImmersiveMode(false, true);
}

void TQuilloPlayScreen::HandleWindowKeyDown(TCoreObject*, uint16_t& AKey, TShiftState AShift) {
  KOVA_TRACK();
  TQuilloSRSAdapter* adapter = FController ? QuilloRuntime()->SRSAdapter() : nullptr;
  if (!adapter || !IsQuestionPhase(adapter->GetGamePhase()) || !AShift.IsEmpty()) return;
  for (int index = 1; index <= TFlashcardScreen::AnswerCount; ++index) {
    if (AKey != AnswerKeys[index - 1] && AKey != NumberPadKeys[index - 1]) continue;
    HandleAnswerClick(FFlashcardScreen->AnswerButton(index));
    AKey = 0;
    return;
  }
}

}  // namespace Quillo
