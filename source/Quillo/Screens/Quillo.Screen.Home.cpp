/*
 * Builds the screen's two controls in BuildUI and hands a click on the button to the runtime's
 * navigation.
 */
#include "Quillo.Screen.Home.h"

#include "Kova.Navigation.Manager.h"
#include "Quillo.UI.Fonts.h"
#include "QuilloRuntime.h"
#include "zorit.tracking.h"

using namespace Kova;

namespace Quillo {

void TQuilloHomeScreen::BuildUI() {
  KOVA_TRACK();
  SetTitle(Runtime().AppName);
  SetColor(TQuilloControls::BackgroundColor);
  FSubtitleLabel = TQuilloControls::NewLabel(this);
  FSubtitleLabel->SetParent(this);
  FSubtitleLabel->SetCaption("Language Learning Flashcards");
  FSubtitleLabel->SetBounds(20, 20, 300, 24);
  FSubtitleLabel->Font()->SetName(TQuilloFonts::TextFamily);
  FSubtitleLabel->Font()->SetSize(14);

  FStartButton = TQuilloControls::NewButton(this);
  FStartButton->SetParent(this);
  FStartButton->SetCaption("Play");
  FStartButton->SetBounds(20, 60, 200, 44);
  // The handler holds the bare screen pointer, so the button must not be clicked once the screen
  // is gone.
  FStartButton->OnClick = [this](TCoreObject*) { StartClick(); };
}

void TQuilloHomeScreen::StartClick() {
  KOVA_TRACK();
  // This id must match the one the runtime gave the play destination in PrepareServices.
  Runtime().GetNavigation()->SelectDestination("play");
}

}  // namespace Quillo
