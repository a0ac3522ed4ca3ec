#pragma once
// TKovaCheckBox: the platform-neutral check box with a caption. It keeps the
// checked value, the state and the caption; a back end owns the native box.
//  - A new check box is unchecked (cbUnchecked), takes no grayed state, has
//    its box after the text (caTrailing), one caption line and padding 4, 2,
//    4, 2 (leading, top, trailing, bottom).
//  - Checked and State go together: Checked is true exactly in cbChecked, so a
//    grayed box counts as not checked. A change of either raises OnChange once,
//    after the value stands; setting the value it has raises nothing.
//  - Click steps cbUnchecked, cbChecked, cbGrayed and back when AllowGrayed is
//    on, else toggles Checked.
//  - AllowGrayed switched off while grayed leaves the box unchecked (OnChange).
//  - UpdateCheckedWithoutEvent changes Checked only: no event, State stays.
// Main thread only.
#include <string>

#include "Kova.View.Control.h"

namespace Kova {

class TKovaCheckBox : public TKovaControl {
public:
  explicit TKovaCheckBox(TKovaObject* AOwner);
  TKovaCheckBox(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight,
                const std::string& ACaption);

  bool Checked() const { return GetChecked(); }
  void Checked(bool value) { SetChecked(value); }
  TCheckBoxState State() const { return FState; }
  void State(TCheckBoxState value) { SetState(value); }
  bool AllowGrayed() const { return FAllowGrayed; }
  void AllowGrayed(bool value) { SetAllowGrayed(value); }
  TCheckAlignment Alignment() const { return FAlignment; }
  void Alignment(TCheckAlignment value) { SetAlignment(value); }
  bool WordWrap() const { return FWordWrap; }
  void WordWrap(bool value) { SetWordWrap(value); }

  TNotifyEvent OnChange;

  std::string GetCaption() const override;
  void SetCaption(const std::string& Value) override;
  virtual void SetChecked(bool Value);
  virtual bool GetChecked() const;
  virtual void DoChange();
  virtual void SetState(TCheckBoxState Value);
  virtual void SetAllowGrayed(bool Value);
  virtual void SetAlignment(TCheckAlignment Value);
  virtual void SetWordWrap(bool Value);
  virtual void Click();
  virtual void UpdateCheckedWithoutEvent(bool Value);

protected:
  // Checked alone: no state, no event.
  void SetCheckedInternal(bool Value);

  std::string FCaption;
  bool FChecked = false;
  TCheckBoxState FState = cbUnchecked;
  bool FAllowGrayed = false;
  TCheckAlignment FAlignment = caTrailing;
  bool FWordWrap = false;
};

}  // namespace Kova
