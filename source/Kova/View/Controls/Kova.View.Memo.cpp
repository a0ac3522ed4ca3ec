/*
 * Keeps a memo's list of lines and carries each change of it over to the memo's text. The list
 * calls OnChanging before a change, when the memo notes the line count, and OnChange after it,
 * when the memo compares counts. One line added at the end becomes a cheap append; anything else
 * rewrites the whole text. In both cases the list is first trimmed to the line limit, if there is
 * one. The flow runs from list to text only: AppendText and SetText do not update the lines here.
 */
#include "Kova.View.Memo.h"

#include <utility>

#include "Kova.Dev.LogManager.UI.h"
#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

const std::string& TMemoLines::operator[](int AIndex) const {
  KOVA_TRACK();
  CheckIndex(AIndex, Count() - 1);
  return FLines[static_cast<size_t>(AIndex)];
}

void TMemoLines::Add(const std::string& ALine) {
  KOVA_TRACK();
  Insert(Count(), ALine);
}

void TMemoLines::Insert(int AIndex, const std::string& ALine) {
  KOVA_TRACK();
  // One past the last line is allowed here, since that is where Add inserts. The check precedes
  // Changing, so a bad index runs no handler.
  CheckIndex(AIndex, Count());
  Changing();
  // Compared before the insertion, while Count still gives the end position. The flag is only ever
  // lowered during a change; Changing raises it.
  if (AIndex != Count()) FAppendedOnly = false;
  FLines.insert(FLines.begin() + AIndex, ALine);
  Changed();
}

void TMemoLines::Delete(int AIndex) {
  KOVA_TRACK();
  CheckIndex(AIndex, Count() - 1);
  Changing();
  FAppendedOnly = false;
  FLines.erase(FLines.begin() + AIndex);
  Changed();
}

void TMemoLines::Clear() {
  KOVA_TRACK();
  SetText("");
}

std::string TMemoLines::Text() const {
  KOVA_TRACK();
  std::string text;
  for (const std::string& line : FLines) text.append(line).append(LineBreak);
  return text;
}

void TMemoLines::SetText(const std::string& AText) {
  KOVA_TRACK();
  Changing();
  FAppendedOnly = false;
  FLines = SplitLines(AText);
  Changed();
}

void TMemoLines::Assign(const TMemoLines& ASource) {
  KOVA_TRACK();
  if (&ASource == this) return;
  Changing();
  FAppendedOnly = false;
  FLines = ASource.FLines;
  Changed();
}

void TMemoLines::BeginUpdate() {
  KOVA_TRACK();
  // Must come before the count goes up: Changing does nothing while the count is above zero. Thus
  // only the outermost bracket runs OnChanging and raises FAppendedOnly, which then gathers the
  // effect of all changes inside.
  Changing();
  ++FUpdateCount;
}

void TMemoLines::EndUpdate() {
  KOVA_TRACK();
  // A call without a matching BeginUpdate is ignored, so the count cannot go negative.
  if (FUpdateCount == 0) return;
  --FUpdateCount;
  Changed();
}

void TMemoLines::CheckIndex(int AIndex, int ALimit) const {
  KOVA_TRACK();
  if (AIndex < 0 || AIndex > ALimit) throw EKovaException(Format("List index out of bounds (%d)", AIndex));
}

void TMemoLines::Changing() {
  KOVA_TRACK();
  if (FUpdateCount != 0) return;
  FAppendedOnly = true;
  if (OnChanging) OnChanging();
}

void TMemoLines::Changed() {
  KOVA_TRACK();
  if (FUpdateCount == 0 && OnChange) OnChange();
}

TKovaMemo::TKovaMemo(TKovaObject* AOwner) : TKovaTextControl(AOwner), FLines(std::make_unique<TMemoLines>()) {
  KOVA_TRACK();
  FLines->OnChanging = [this] { OnLinesChanging(); };
  FLines->OnChange = [this] { OnLinesChange(); };
  SetWidth(200);
  SetHeight(150);
}

TKovaMemo::TKovaMemo(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth,
                     KovaPoints AHeight)
    : TKovaMemo(AOwner) {
  KOVA_TRACK();
  SetBoundsWhenCreated(ALeading, ATop, AWidth, AHeight);
}

TKovaMemo::TKovaMemo(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth,
                     KovaPoints AHeight, const std::string& AText)
    : TKovaMemo(AOwner, ALeading, ATop, AWidth, AHeight) {
  KOVA_TRACK();
  FTextWhenCreated = AText;
}

void TKovaMemo::AfterConstruction() {
  KOVA_TRACK();
  TKovaTextControl::AfterConstruction();
  // SetText is the back end's, so it waits until the whole object stands.
  if (FTextWhenCreated) SetText(*FTextWhenCreated);
  FTextWhenCreated.reset();
}

void TKovaMemo::SetScrollBars(TScrollStyle Value) {
  KOVA_TRACK();
  FScrollBars = Value;
}

void TKovaMemo::SetWordWrap(bool Value) {
  KOVA_TRACK();
  FWordWrap = Value;
}

void TKovaMemo::SetLines(const TMemoLines& Value) {
  KOVA_TRACK();
  FLines->Assign(Value);
}

void TKovaMemo::OnLinesChanging() {
  KOVA_TRACK();
  FLinesCountBeforeChange = FLines->Count();
}

void TKovaMemo::OnLinesChange() {
  KOVA_TRACK();
  // Trimming changes the list again; those changes must not come back here.
  TScopeGuard restore([this, changing = std::exchange(FLines->OnChanging, nullptr),
                       change = std::exchange(FLines->OnChange, nullptr)]() mutable {
    FLines->OnChanging = std::move(changing);
    FLines->OnChange = std::move(change);
  });
  SyncTextToLines();
}

void TKovaMemo::SyncTextToLines() {
  KOVA_TRACK();
  // Both tests are needed: a bracket with two Adds is append-only but grows by two, and an insert
  // at the top grows by one but is no append. Each of these sets the whole text.
  if (FLines->AppendedOnly() && FLines->Count() == FLinesCountBeforeChange + 1) {
    SyncPlatformAppendLine((*FLines)[FLines->Count() - 1]);
    return;
  }
  TrimToMaxLines();
  SetText(FLines->Text());
}

void TKovaMemo::SyncPlatformAppendLine(std::string ALine) {
  KOVA_TRACK();
  // The cut comes before the append because the text does not hold the new line yet. The count
  // covers old lines only: trimming leaves at least one line, and the newest is last.
  if (const int removed = TrimToMaxLines(); removed > 0) PlatformDeleteFromStart(removed);
  PlatformAppendText(ALine + TMemoLines::LineBreak);
}

int TKovaMemo::TrimToMaxLines() {
  KOVA_TRACK();
  // The buffer spares a cut on every append. With MaxLines 100 and MaxLinesBuffer 20, 120 lines
  // are left alone, and the 121st brings the list down to 100 by deleting 21. A limit of 0 or less
  // means no trimming.
  if (FMaxLines <= 0 || FLines->Count() <= FMaxLines + FMaxLinesBuffer) return 0;
  int removed = 0;
  while (FLines->Count() > FMaxLines) {
    // Counted before the line is deleted, and with its line break, because the text holds both.
    removed += TextLength((*FLines)[0]) + TextLength(TMemoLines::LineBreak);
    FLines->Delete(0);
  }
  return removed;
}

void TKovaMemo::PlatformAppendText(const std::string& AText) {
  KOVA_TRACK();
  (void)AText;
  throw ENotImplemented("PlatformAppendText must be overridden by platform memo");
}

void TKovaMemo::PlatformDeleteFromStart(int ACount) {
  KOVA_TRACK();
  (void)ACount;
  throw ENotImplemented("PlatformDeleteFromStart must be overridden by platform memo");
}

void TKovaMemo::AppendText(const std::string& AText) {
  KOVA_TRACK();
  SetText(GetText() + AText);
}

// The first entry tests whether an object is a memo, and gives false for null. The others cast
// without a check, so they may only be called with an object that passed it.
const TLogMemoCalls& MemoLogCalls() {
  KOVA_TRACK();
  static constexpr TLogMemoCalls calls{
      [](TCoreObject* AObject) { return dynamic_cast<TKovaMemo*>(AObject) != nullptr; },
      [](TCoreObject* AMemo) { return static_cast<TKovaMemo*>(AMemo)->GetText(); },
      [](TCoreObject* AMemo, const std::string& AText) { static_cast<TKovaMemo*>(AMemo)->SetText(AText); },
      [](TCoreObject* AMemo, int32_t AStart, int32_t ALength) {
        static_cast<TKovaMemo*>(AMemo)->SetSelection(AStart, ALength);
      }};
  return calls;
}

}  // namespace Kova
