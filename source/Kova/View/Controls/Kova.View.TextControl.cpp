/*
 * Stores the settings that text controls share, repainting only when a value really changes, and
 * decides whether a text change reaches OnChange. CheckForTextChange looks at FUpdating, which a
 * TTextUpdate sets in its constructor and clears in its destructor, so changes reported while one
 * is alive stay silent. Length limits are applied by converting the text to UTF-16, cutting it
 * there and converting back.
 */
#include "Kova.View.TextControl.h"

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

void TKovaTextControl::SetReadOnly(bool Value) {
  KOVA_TRACK();
  if (StoreChanged(FReadOnly, Value)) InvalidatePaint();
}

void TKovaTextControl::SetMaxLength(int Value) {
  KOVA_TRACK();
  // The new limit is stored before either early return, so 0 or less is kept as the setting but
  // leaves the text alone. With Value 3, "hello" counts 5 units and becomes "hel".
  if (!StoreChanged(FMaxLength, Value) || Value <= 0) return;
  const std::string text = GetText();
  if (TextLength(text) <= Value) return;
  SetText(FirstCharacters(text, Value));
  InvalidatePaint();
}

void TKovaTextControl::SetAlignment(TAlignment Value) {
  KOVA_TRACK();
  if (StoreChanged(FAlignment, Value)) InvalidatePaint();
}

void TKovaTextControl::SetHideSelection(bool Value) {
  KOVA_TRACK();
  if (StoreChanged(FHideSelection, Value)) InvalidatePaint();
}

void TKovaTextControl::SetOEMConvert(bool Value) {
  KOVA_TRACK();
  if (StoreChanged(FOEMConvert, Value)) InvalidatePaint();
}

void TKovaTextControl::DoChange() {
  KOVA_TRACK();
  if (OnChange) OnChange(this);
}

int TKovaTextControl::TextLength(const std::string& AText) {
  KOVA_TRACK();
  return static_cast<int>(Utf8ToUtf16(AText).size());
}

std::string TKovaTextControl::FirstCharacters(const std::string& AText, int ACount) {
  KOVA_TRACK();
  const std::u16string text = Utf8ToUtf16(AText);
  // The sign is tested before the cast, which would turn a negative count into a huge one; either
  // way the whole text comes back.
  if (ACount < 0 || static_cast<size_t>(ACount) >= text.size()) return AText;
  return Utf16ToUtf8(std::u16string_view(text).substr(0, static_cast<size_t>(ACount)));
}

void TKovaTextControl::BeginTextUpdate() {
  KOVA_TRACK();
  FUpdating = true;
}

void TKovaTextControl::EndTextUpdate() {
  KOVA_TRACK();
  FUpdating = false;
}

void TKovaTextControl::CheckForTextChange() {
  KOVA_TRACK();
  if (!FUpdating) DoChange();
}

TKovaTextControl::TTextUpdate::TTextUpdate(TKovaTextControl* AControl) : FControl(AControl) {
  KOVA_TRACK();
  FControl->BeginTextUpdate();
}

TKovaTextControl::TTextUpdate::~TTextUpdate() {
  KOVA_TRACK();
  FControl->EndTextUpdate();
}

}  // namespace Kova
