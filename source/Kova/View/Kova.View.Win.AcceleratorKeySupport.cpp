/*
 * Turns an accelerator letter into a button click: a recursive search finds the button whose
 * caption carries the letter, and the click goes through the button's own DoClick. The answer is
 * false when no button matches.
 */
#include "Kova.View.Win.AcceleratorKeySupport.h"

#include "Kova.View.Button.h"
#include "Kova.View.Win.ControlHelper.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
char16_t UpperLetter(char16_t AKey) { return AKey >= u'a' && AKey <= u'z' ? AKey - u'a' + u'A' : AKey; }
}  // namespace

bool TWinAcceleratorKeySupport::ProcessAcceleratorKey(TKovaControl* AParent, char16_t AKey) {
  KOVA_TRACK();
  TKovaControl* control = FindControlWithAccelerator(AParent, AKey);
  return control && TriggerControlAction(control);
}

TKovaControl* TWinAcceleratorKeySupport::FindControlWithAccelerator(TKovaControl* AParent, char16_t ATargetKey) {
  KOVA_TRACK();
  if (!AParent) return nullptr;
  if (const auto* button = dynamic_cast<const TKovaButton*>(AParent)) {
    const char16_t key = TWinControlHelper::ExtractAcceleratorKey(button->GetCaption());
    // Zero stands for a caption without an accelerator; without that test a target key of 0 would
    // match such a button. Only a to z are folded, so 's' matches 'S'.
    if (key != 0 && key == UpperLetter(ATargetKey)) return AParent;
  }
  for (int i = 0; i < AParent->GetChildCount(); ++i)
    if (TKovaControl* found = FindControlWithAccelerator(AParent->GetChild(i), ATargetKey)) return found;
  return nullptr;
}

bool TWinAcceleratorKeySupport::TriggerControlAction(TKovaControl* AControl) {
  KOVA_TRACK();
  auto* button = dynamic_cast<TKovaButton*>(AControl);
  if (!button) return false;
  button->DoClick();
  return true;
}

}  // namespace Kova
