#pragma once
// TKovaTextControl: the base of the controls that hold editable text (memo,
// edit). It owns the change event, the guard that keeps the control's own
// text changes from raising it, the settings both controls share and the
// focus and selection operations a back end supplies.
//  - CheckForTextChange raises OnChange (sender: the control) unless the
//    control is changing its text itself, between BeginTextUpdate and
//    EndTextUpdate. The guard is a flag, not a counter: the first
//    EndTextUpdate ends any number of BeginTextUpdate calls.
//  - Setters store a changed value and repaint; an unchanged value does
//    nothing. Alignment, HideSelection and OEMConvert are stored only here.
//  - SetMaxLength cuts a longer text to its first MaxLength characters; 0
//    means no maximum and never cuts.
//  - Text lengths and positions count UTF-16 units, as native text windows do.
// Main thread only.
#include <string>

#include "Kova.View.Control.h"

namespace Kova {

class TKovaTextControl : public TKovaControl, public IKovaFocusable {
public:
  using TKovaControl::TKovaControl;

  TNotifyEvent OnChange;

  bool ReadOnly() const { return FReadOnly; }
  void ReadOnly(bool value) { SetReadOnly(value); }
  int MaxLength() const { return FMaxLength; }
  void MaxLength(int value) { SetMaxLength(value); }
  TAlignment Alignment() const { return FAlignment; }
  void Alignment(TAlignment value) { SetAlignment(value); }
  bool HideSelection() const { return FHideSelection; }
  void HideSelection(bool value) { SetHideSelection(value); }
  bool OEMConvert() const { return FOEMConvert; }
  void OEMConvert(bool value) { SetOEMConvert(value); }

  virtual void SetReadOnly(bool Value);
  virtual void SetMaxLength(int Value);
  virtual void SetAlignment(TAlignment Value);
  virtual void SetHideSelection(bool Value);
  virtual void SetOEMConvert(bool Value);
  // Calls OnChange with the control when one is set.
  virtual void DoChange();

  // Supplied by the back end; without a native control: nothing, or 0.
  void SetFocus() override = 0;
  virtual void SelectAll() = 0;
  virtual void ClearSelection() = 0;
  virtual int GetSelStart() const = 0;
  virtual int GetSelLength() const = 0;
  virtual void SetSelection(int AStart, int ALength) = 0;

  // The length of a text in UTF-16 units.
  static int TextLength(const std::string& AText);
  // The first ACount UTF-16 units of the text; the whole text when it is no longer.
  static std::string FirstCharacters(const std::string& AText, int ACount);

protected:
  void BeginTextUpdate();
  void EndTextUpdate();
  // OnChange, unless the control is setting its text itself.
  void CheckForTextChange();

  // Sets the guard for its lifetime; it is off again on every way out.
  class TTextUpdate {
  public:
    explicit TTextUpdate(TKovaTextControl* AControl);
    ~TTextUpdate();
    TTextUpdate(const TTextUpdate&) = delete;
    TTextUpdate& operator=(const TTextUpdate&) = delete;

  private:
    TKovaTextControl* FControl;
  };

private:
  bool FUpdating = false;
  bool FReadOnly = false;
  int FMaxLength = 0;
  TAlignment FAlignment = taLeftJustify;
  bool FHideSelection = true;
  bool FOEMConvert = false;
};

}  // namespace Kova
