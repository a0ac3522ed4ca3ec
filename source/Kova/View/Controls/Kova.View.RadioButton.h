#pragma once
// TKovaRadioButton: the platform-neutral radio button with a caption and a
// group name; a back end owns the native button.
//  - Buttons that share a group name (compared exactly) form a radio group,
//    whatever their parents: checking one unchecks the checked others, each
//    of them through UpdateCheckedWithoutEvent (so a back end shows it) and
//    then its OnChange, all before the checked button's own OnChange. An
//    empty name is no group: such a button affects no other.
//  - The registry of groups (RadioGroups) is process-wide: a name lists its
//    buttons once each, in the order they joined; a button joins through the
//    constructor with a group name or SetGroupName and leaves through
//    SetGroupName or its end; a name goes when its last button leaves.
//    Changing the group name changes no checked value.
//  - A new button is unchecked, in no group, with its circle after the text
//    (caTrailing), one caption line and padding 4, 2, 4, 2.
//  - Click checks an unchecked button; a checked one stays as it is.
//  - UpdateCheckedWithoutEvent raises no event of the button itself, but
//    checking still unchecks the rest of its group (with their events).
// Main thread only; the registry has no lock.
#include <map>
#include <string>
#include <vector>

#include "Kova.View.Control.h"

namespace Kova {

class TKovaRadioButton : public TKovaControl {
public:
  using TRadioGroups = std::map<std::string, std::vector<TKovaRadioButton*>>;

  explicit TKovaRadioButton(TKovaObject* AOwner);
  TKovaRadioButton(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight,
                   const std::string& ACaption, const std::string& AGroupName);
  ~TKovaRadioButton() override;

  static const TRadioGroups& RadioGroups();

  bool Checked() const { return GetChecked(); }
  void Checked(bool value) { SetChecked(value); }
  const std::string& GroupName() const { return FGroupName; }
  void GroupName(const std::string& value) { SetGroupName(value); }
  TCheckAlignment Alignment() const { return FAlignment; }
  void Alignment(TCheckAlignment value) { SetAlignment(value); }
  bool WordWrap() const { return FWordWrap; }
  void WordWrap(bool value) { SetWordWrap(value); }

  TNotifyEvent OnChange;

  std::string GetCaption() const override;
  void SetCaption(const std::string& Value) override;
  virtual void SetChecked(bool Value);
  virtual bool GetChecked() const;
  virtual void SetGroupName(const std::string& Value);
  virtual void DoChange();
  virtual void SetAlignment(TCheckAlignment Value);
  virtual void SetWordWrap(bool Value);
  virtual void Click();
  virtual void UpdateCheckedWithoutEvent(bool Value);

protected:
  // Checked, and the group unchecked when it becomes true; no event of this button.
  void SetCheckedInternal(bool Value);

  std::string FCaption;
  bool FChecked = false;
  TCheckAlignment FAlignment = caTrailing;
  bool FWordWrap = false;
  std::string FGroupName;

private:
  void RegisterInGroup();
  void UnregisterFromGroup();
  void UncheckOthersInGroup();
};

}  // namespace Kova
