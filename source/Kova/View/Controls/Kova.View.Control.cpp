/*
 * Keeps the control tree, each control's bounds, and the alignment, update and font rules that
 * controls share; native work is left to hooks. A change of size, margins, visibility or align
 * kind leads to Realign, which waits while FAlignLevel is above 0 and otherwise lets DoRealign
 * feed the children's numbers to TKovaChildAlignment and write the results back through SetBounds.
 * The current bounds live in the plain fields, in FBoundsRect and in FCoordinatesHelper, so code
 * that changes one must change the others. Construction ends in AfterConstruction, and
 * BeforeDestruction takes the control out of the tree before its list and font go.
 */
#include "Kova.View.Control.h"

#include <algorithm>

#include "Kova.Platform.Assert.h"
#include "Kova.Platform.ScopeGuard.h"
#include "Kova.Platform.Strings.h"
#include "Kova.View.Stage.h"
#include "zorit.tracking.h"

namespace Kova {

TKovaMargins::TKovaMargins(TKovaControl* AOwner) : FOwner(AOwner) { KOVA_TRACK(); }

void TKovaMargins::SetLeading(KovaPoints AValue) {
  KOVA_TRACK();
  Change(FLeading, AValue);
}

void TKovaMargins::SetTop(KovaPoints AValue) {
  KOVA_TRACK();
  Change(FTop, AValue);
}

void TKovaMargins::SetTrailing(KovaPoints AValue) {
  KOVA_TRACK();
  Change(FTrailing, AValue);
}

void TKovaMargins::SetBottom(KovaPoints AValue) {
  KOVA_TRACK();
  Change(FBottom, AValue);
}

// A changed margin can move the control and shift its siblings too, so the owner's parent is
// realigned, not the owner. Without an owner or a parent the value is just stored.
void TKovaMargins::Change(KovaPoints& AField, KovaPoints AValue) {
  KOVA_TRACK();
  if (AValue == AField) return;
  AField = AValue;
  NotifyOwnerOfChange();
}

void TKovaMargins::NotifyOwnerOfChange() {
  KOVA_TRACK();
  if (FOwner && FOwner->Parent()) FOwner->Parent()->Realign();
}

TSizeConstraints TSizeConstraints::WidthTight(double AWidth) {
  KOVA_TRACK();
  return {AWidth, AWidth, 0, Unbounded};
}

TSizeConstraints TSizeConstraints::HeightTight(double AHeight) {
  KOVA_TRACK();
  return {0, Unbounded, AHeight, AHeight};
}

TSizeConstraints TSizeConstraints::Bounded(double AMaxWidth, double AMaxHeight) {
  KOVA_TRACK();
  return {0, AMaxWidth, 0, AMaxHeight};
}

namespace {
// The maximum is applied last and so wins over a larger minimum: Clamp(5, 10, 8) goes up to 10 and
// then down to 8.
double Clamp(double AValue, double AMin, double AMax) {
  if (AValue < AMin) AValue = AMin;
  if (AValue > AMax) AValue = AMax;
  return AValue;
}
}  // namespace

double TSizeConstraints::ConstrainWidth(double AValue) const {
  KOVA_TRACK();
  return Clamp(AValue, MinWidth, MaxWidth);
}

double TSizeConstraints::ConstrainHeight(double AValue) const {
  KOVA_TRACK();
  return Clamp(AValue, MinHeight, MaxHeight);
}

TKovaControl::TKovaControl(TKovaObject* AOwner) : TKovaControl(AOwner, 0, 0, 0, 0) {
  KOVA_TRACK();
}

// The starting bounds also count as the explicit ones that GetSizePreference looks at first. The
// container height stays 0 until a parent supplies it. The child list sits behind a pointer that
// BeforeDestruction resets, so it is null from then on.
TKovaControl::TKovaControl(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth,
                           KovaPoints AHeight)
    : TKovaComponent(AOwner),
      FChildren(std::make_unique<std::vector<TKovaControl*>>()),
      FLeading(ALeading),
      FTop(ATop),
      FWidth(AWidth),
      FHeight(AHeight),
      FExplicitLeading(ALeading),
      FExplicitTop(ATop),
      FExplicitWidth(AWidth),
      FExplicitHeight(AHeight),
      FCoordinatesHelper(ALeading, ATop, AWidth, AHeight, 0) {
  KOVA_TRACK();
}

void TKovaControl::AfterConstruction() {
  KOVA_TRACK();
  TKovaComponent::AfterConstruction();
  // Virtual hooks of the most derived class, so not in the constructor.
  CreateNativeControl();
  SetFont(CreatePlatformFont());
  if (OnCreate) OnCreate(this);
  // Last, so that the window and the font exist when SetBounds reaches UpdateBounds; these bounds
  // also replace any that OnCreate set. SetBounds leaves FExplicitWidth and FExplicitHeight alone.
  if (FBoundsWhenCreated) {
    const TKovaRect bounds = *FBoundsWhenCreated;
    FBoundsWhenCreated.reset();
    SetBounds(bounds.Leading, bounds.Top, bounds.Width, bounds.Height);
  }
}

void TKovaControl::SetBoundsWhenCreated(KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth,
                                        KovaPoints AHeight) {
  KOVA_TRACK();
  FBoundsWhenCreated = TKovaRect{ALeading, ATop, AWidth, AHeight};
}

// The tree is left first, while the parent link and the child list still stand: RemoveChild
// reaches the stage through the parent, and the children need their parent links cleared. Only
// then do the list and the held font go.
void TKovaControl::BeforeDestruction() {
  KOVA_TRACK();
  // Leaving the tree also takes this control's ID out of its stage's registry,
  // unless another control holds that ID by now.
  DetachFromTree();
  FChildren.reset();
  FreeObject(FFont);
  FFont = nullptr;
  TKovaComponent::BeforeDestruction();
}

void TKovaControl::DetachFromTree() {
  KOVA_TRACK();
  // The owner tree frees controls in its own order, so either side of a
  // parent link may go first.
  if (FParent) FParent->RemoveChild(this);
  if (!FChildren) return;
  for (TKovaControl* child : *FChildren)
    if (child->FParent == this) child->FParent = nullptr;
  FChildren->clear();
}

// Walks up the parent links from AControl, so the cost is the depth and not the size of the tree.
// A control holds itself; null gives false.
bool TKovaControl::HoldsInTree(const TKovaControl* AControl) const {
  KOVA_TRACK();
  for (const TKovaControl* link = AControl; link; link = link->FParent)
    if (link == this) return true;
  return false;
}

// The checks come before any change, so the throw leaves the tree as it was. With A over B over C,
// C.AddChild(A) throws because A holds C. A child already in the list stays where it is, with no
// second entry. The DoAddChild hook is called by SetParent, not here.
void TKovaControl::AddChild(TKovaControl* AChild) {
  KOVA_TRACK();
  if (!AChild || AChild == this) return;
  // A loop would send every later walk of the tree round it for ever.
  if (AChild->HoldsInTree(this))
    throw EKovaException(
        Format("TKovaControl.AddChild: %s cannot become a child of a control inside it", AChild->Name()));
  if (std::find(FChildren->begin(), FChildren->end(), AChild) != FChildren->end()) return;
  // When SetParent makes the call, FParent is this control already and the old parent has let go,
  // so nothing is removed here.
  if (AChild->FParent && AChild->FParent != this) AChild->FParent->RemoveChild(AChild);
  FChildren->push_back(AChild);
  AChild->FParent = this;
  AChild->FControlState.Include(csAlignmentNeeded);
  if (FAlignLevel != 0)
    FControlState.Include(csAlignmentNeeded);
  else
    Realign();
}

void TKovaControl::RemoveChild(TKovaControl* AChild) {
  KOVA_TRACK();
  if (!AChild || AChild == this) return;
  const auto found = std::find(FChildren->begin(), FChildren->end(), AChild);
  if (found == FChildren->end()) return;
  FChildren->erase(found);
  if (AChild->FParent == this) AChild->FParent = nullptr;
  // The child's branch leaves the tree of the stage above, so its IDs leave that stage's registry.
  if (TKovaStage* stage = FindParentStage()) stage->UnregisterBranch(AChild);
}

int TKovaControl::GetChildCount() const {
  KOVA_TRACK();
  return static_cast<int>(FChildren->size());
}

TKovaControl* TKovaControl::GetChild(int AIndex) const {
  KOVA_TRACK();
  return FChildren->at(static_cast<size_t>(AIndex));
}

// The old parent lets go first, list entry and stage IDs included, and its hook runs when the link
// is already gone; the new parent's hook runs once the child is in the list. A null Value just
// leaves the control without a parent.
void TKovaControl::SetParent(TKovaControl* Value) {
  KOVA_TRACK();
  if (Value == FParent) return;
  if (Value && HoldsInTree(Value))
    throw EKovaException(
        Format("TKovaControl.SetParent: %s cannot become the parent of itself or of a control above it", Name()));
  if (TKovaControl* oldParent = FParent) {
    oldParent->RemoveChild(this);
    oldParent->DoRemoveChild(this);
  }
  FParent = Value;
  if (Value) {
    Value->AddChild(this);
    Value->DoAddChild(this);
  }
  if (!FParent) return;
  if (FParent->GetClientHeight() > 0) FCoordinatesHelper.FContainerHeight = FParent->GetClientHeight();
  if (FAlign != alNone) FParent->Realign();
}

void TKovaControl::ValidateParentDimensions() {
  KOVA_TRACK();
  if (!FParent) return;
  const KovaPoints clientWidth = FParent->GetClientWidth();
  const KovaPoints clientHeight = FParent->GetClientHeight();
  KOVA_ASSERT(clientWidth > 0, Format("Invalid Parent.ClientWidth: %.1f in %s", clientWidth, FParent->ClassName()));
  KOVA_ASSERT(clientHeight > 0, Format("Invalid Parent.ClientHeight: %.1f in %s", clientHeight, FParent->ClassName()));
  FCoordinatesHelper.FContainerHeight = clientHeight;
}

std::string TKovaControl::GetLocationAsText() const {
  KOVA_TRACK();
  return Format("[%s] Leading: %.2f, Top: %.2f, Width: %.2f, Height: %.2f", Name().empty() ? ClassName() : Name(),
                FLeading, FTop, FWidth, FHeight);
}

// Calls nest: after two DisableAlign calls the first EnableAlign takes the level from 2 to 1 and
// the second to 0, where a pending alignment runs, once for however many requests came in between.
void TKovaControl::DisableAlign() {
  KOVA_TRACK();
  ++FAlignLevel;
}

void TKovaControl::EnableAlign() {
  KOVA_TRACK();
  if (FAlignLevel <= 0) return;
  --FAlignLevel;
  if (FAlignLevel == 0 && FControlState.Contains(csAlignmentNeeded)) Realign();
}

void TKovaControl::Realign() {
  KOVA_TRACK();
  if (FAlignLevel > 0) {
    FControlState.Include(csAlignmentNeeded);
    return;
  }
  // A child moved by the running alignment calls back here through SetBounds; without this return
  // each such move would start the alignment again.
  if (FControlState.Contains(csAligning)) return;
  DoRealign();
}

void TKovaControl::DoRealign() {
  KOVA_TRACK();
  if (FControlState.Contains(csAligning)) return;
  FControlState.Include(csAligning);
  FControlState.Exclude(csAlignmentNeeded);
  // Every alignment runs inside an update bracket; back ends stop native
  // redrawing for it. The flag goes also when a back end raises.
  BeginUpdate();
  TScopeGuard finishOnFailure([this] { FinishAlignment(); });
  DoAlignChildren();
  DoPosition();
  finishOnFailure.Disarm();
  // Outside the guard: ending the bracket may raise.
  FinishAlignment();
}

// EndUpdate may raise while it paints. The guard still clears csAligning, as a flag left set would
// make later Realign calls return without placing anything.
void TKovaControl::FinishAlignment() {
  KOVA_TRACK();
  TScopeGuard aligned([this] { FControlState.Exclude(csAligning); });
  EndUpdate();
}

namespace {
void CopyBounds(TCoordinatesHelper& AHelper, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth,
                KovaPoints AHeight) {
  AHelper.SetLeading(ALeading);
  AHelper.SetTop(ATop);
  AHelper.SetWidth(AWidth);
  AHelper.SetHeight(AHeight);
}
}  // namespace

void TKovaControl::DoAlignChildren() {
  KOVA_TRACK();
  if (FWidth <= 0 || FHeight <= 0) return;
  KOVA_ASSERT(FChildren != nullptr, "FChildren must be assigned");
  // With a client width of 200 and a padding of 8 leading and 4 trailing, the area starts at 8 and
  // is (200 - 4) - 8 = 188 wide.
  const TKovaRect area{FPadding.Leading, FPadding.Top, (GetClientWidth() - FPadding.Trailing) - FPadding.Leading,
                       (GetClientHeight() - FPadding.Bottom) - FPadding.Top};
  // The children as they are now: a child that moves may change the list.
  const std::vector<TKovaControl*> children = *FChildren;
  // Kept parallel to children, since Arrange names a child by its index; alNone children go in as
  // well, so that the indexes match.
  std::vector<TKovaAlignedChild> aligned;
  aligned.reserve(children.size());
  for (const TKovaControl* child : children) aligned.push_back(child->AlignedChild());
  for (const TKovaPlacement& placement :
       TKovaChildAlignment::Arrange(area, aligned, FChildrenOffsetX, FChildrenOffsetY)) {
    const TKovaRect& bounds = placement.Bounds;
    children[placement.Child]->SetBounds(bounds.Leading, bounds.Top, bounds.Width, bounds.Height);
  }
}

TKovaAlignedChild TKovaControl::AlignedChild() const {
  KOVA_TRACK();
  const TKovaPadding margins{FMargins.Leading(), FMargins.Top(), FMargins.Trailing(), FMargins.Bottom()};
  return {FAlign, FWidth, FHeight, FConstraints, margins, FAlignWithMargins, Visible()};
}

void TKovaControl::DoPosition() {
  KOVA_TRACK();
  if (FWidth <= 0 || FHeight <= 0 || !FParent) return;
  if (!IsTopLevelWindow() && FParent->FHeight <= 0) return;
  FCoordinatesHelper.FContainerHeight = FParent->FHeight;
  if (!FAnchors.IsEmpty()) UpdateAnchoredBounds();
}

// Anchors turn margins into bounds, each axis by itself. In a parent 300 wide, with margins 10 and
// 20, both side anchors give leading 10 and width 300 - 10 - 20 = 270; the trailing anchor alone
// keeps a width of 80 and gives leading 300 - 80 - 20 = 200. An axis without an anchor keeps its
// values.
void TKovaControl::UpdateAnchoredBounds() {
  KOVA_TRACK();
  if (!FParent) return;
  KovaPoints leading = FLeading, top = FTop, width = FWidth, height = FHeight;
  const KovaPoints parentWidth = FParent->GetClientWidth();
  const KovaPoints parentHeight = FParent->GetClientHeight();
  if (FAnchors.Contains(akLeading) && FAnchors.Contains(akTrailing)) {
    leading = FMargins.Leading();
    width = parentWidth - FMargins.Leading() - FMargins.Trailing();
  } else if (FAnchors.Contains(akLeading)) {
    leading = FMargins.Leading();
  } else if (FAnchors.Contains(akTrailing)) {
    leading = parentWidth - width - FMargins.Trailing();
  }
  if (FAnchors.Contains(akTop) && FAnchors.Contains(akBottom)) {
    top = FMargins.Top();
    height = parentHeight - FMargins.Top() - FMargins.Bottom();
  } else if (FAnchors.Contains(akTop)) {
    top = FMargins.Top();
  } else if (FAnchors.Contains(akBottom)) {
    top = parentHeight - height - FMargins.Bottom();
  }
  SetLeading(leading);
  SetTop(top);
  SetWidth(width);
  SetHeight(height);
  CopyBounds(FCoordinatesHelper, leading, top, width, height);
}

// The children are placed for the new size before OnResize runs, unless alignment is held off.
// UpdateBounds is left to the caller, as ApplyAllocatedSize shows.
void TKovaControl::InternalUpdateSize(KovaPoints AWidth, KovaPoints AHeight) {
  KOVA_TRACK();
  if (AWidth == FWidth && AHeight == FHeight) return;
  FWidth = AWidth;
  FHeight = AHeight;
  FBoundsRect.Width = AWidth;
  FBoundsRect.Height = AHeight;
  FCoordinatesHelper.SetWidth(AWidth);
  FCoordinatesHelper.SetHeight(AHeight);
  Realign();
  if (OnResize) OnResize(this);
}

void TKovaControl::InternalUpdatePosition(KovaPoints ALeading, KovaPoints ATop) {
  KOVA_TRACK();
  if (ALeading == FLeading && ATop == FTop) return;
  FLeading = ALeading;
  FTop = ATop;
  FBoundsRect.Leading = ALeading;
  FBoundsRect.Top = ATop;
  FCoordinatesHelper.SetLeading(ALeading);
  FCoordinatesHelper.SetTop(ATop);
}

// An explicit size above 0 is preferred, else the current one serves; the constraints then limit
// it, so an explicit width of 120 under a maximum of 100 gives 100. WidthFree and HeightFree are
// false where the align kind decides that dimension: alTop leaves only the height free.
TSizePreference TKovaControl::GetSizePreference(const TSizeConstraints& AConstraints) {
  KOVA_TRACK();
  TSizePreference preference;
  preference.Width = AConstraints.ConstrainWidth(FExplicitWidth > 0 ? FExplicitWidth : FWidth);
  preference.Height = AConstraints.ConstrainHeight(FExplicitHeight > 0 ? FExplicitHeight : FHeight);
  preference.WidthFree = FAlign != alTop && FAlign != alBottom && FAlign != alClient;
  preference.HeightFree = FAlign != alLeading && FAlign != alTrailing && FAlign != alClient;
  return preference;
}

// A dimension counts as the parent's when the allocated value is above 0 and differs from the
// explicit one. With an explicit width of 120 and 200 allocated, the width becomes 200 and a later
// SetWidth(150) is only recorded; once 150 is allocated, the width is the control's own again.
void TKovaControl::ApplyAllocatedSize(const TSizeF& ASize) {
  KOVA_TRACK();
  FAllocatedWidth = ASize.Width;
  FAllocatedHeight = ASize.Height;
  FParentControlsWidth = FAllocatedWidth != FExplicitWidth && FAllocatedWidth > 0;
  FParentControlsHeight = FAllocatedHeight != FExplicitHeight && FAllocatedHeight > 0;
  if (FAllocatedWidth == FWidth && FAllocatedHeight == FHeight) return;
  InternalUpdateSize(FAllocatedWidth, FAllocatedHeight);
  UpdateBounds();
}

TSizeF TKovaControl::GetExplicitSize() const {
  KOVA_TRACK();
  return {static_cast<float>(FExplicitWidth), static_cast<float>(FExplicitHeight)};
}

// Outside a stage the ID is only stored. Inside one the old entry goes before the new one is made,
// so the control is not left registered under both. An empty ID gets no entry.
void TKovaControl::SetID(const std::string& Value) {
  KOVA_TRACK();
  if (Value == FID) return;
  const std::string oldID = FID;
  FID = Value;
  TKovaStage* stage = FindParentStage();
  if (!stage) return;
  if (!oldID.empty()) stage->UnregisterControl(oldID);
  if (!FID.empty()) stage->RegisterControl(FID, this);
}

// Starts at this control, so a stage answers itself; with nested stages the nearest one wins.
TKovaStage* TKovaControl::FindParentStage() {
  KOVA_TRACK();
  for (TKovaControl* link = this; link; link = link->FParent)
    if (auto* stage = dynamic_cast<TKovaStage*>(link)) return stage;
  return nullptr;
}

bool TKovaControl::IsInUpdate() const {
  KOVA_TRACK();
  return FUpdateCount > 0;
}

void TKovaControl::SetAnchors(TAnchors Value) {
  KOVA_TRACK();
  if (Value == FAnchors) return;
  FAnchors = Value;
  if (FParent) UpdateAnchoredBounds();
}

void TKovaControl::SetCursor(TCursor Value) {
  KOVA_TRACK();
  if (Value == FCursor) return;
  FCursor = Value;
  UpdateBounds();
}

void TKovaControl::SetStyleElements(TStyleElements Value) {
  KOVA_TRACK();
  if (Value == FStyleElements) return;
  FStyleElements = Value;
  InvalidatePaint();
}

std::string TKovaControl::GetCaption() const {
  KOVA_TRACK();
  return FCaption;
}

void TKovaControl::SetCaption(const std::string& Value) {
  KOVA_TRACK();
  FCaption = Value;
}

std::string TKovaControl::GetText() const {
  KOVA_TRACK();
  return FText;
}

void TKovaControl::SetText(const std::string& Value) {
  KOVA_TRACK();
  FText = Value;
}

bool TKovaControl::IsHandleAllocated() const {
  KOVA_TRACK();
  return FHandleAllocated;
}

void TKovaControl::HandleNeeded() {
  KOVA_TRACK();
  if (!IsHandleAllocated()) CreateNativeControl();
}

bool TKovaControl::GetVisible() const {
  KOVA_TRACK();
  return FVisible;
}

void TKovaControl::SetVisible(bool Value) {
  KOVA_TRACK();
  if (Value == FVisible) return;
  FVisible = Value;
  // FShown is true while either handler runs: it is set before OnShow and cleared after OnHide.
  // The parent realigns last, since a hidden child gives its space back to the others.
  if (Value) {
    FShown = true;
    if (OnShow) OnShow(this);
  } else {
    if (OnHide) OnHide(this);
    FShown = false;
  }
  if (FParent) FParent->Realign();
}

void TKovaControl::SetAlign(TKovaAlign Value) {
  KOVA_TRACK();
  if (Value == FAlign) return;
  FAlign = Value;
  FControlState.Include(csAlignmentNeeded);
  if (FParent) FParent->Realign();
}

namespace {
// Whether the align kind places the control's edges (leading and top) or
// decides its width or height, so that a value set directly is ignored.
bool AlignOwnsPosition(TKovaAlign AAlign) { return AAlign != alNone && AAlign != alCenter; }
bool AlignOwnsWidth(TKovaAlign AAlign) { return AAlign == alTop || AAlign == alBottom || AAlign == alClient; }
bool AlignOwnsHeight(TKovaAlign AAlign) { return AAlign == alLeading || AAlign == alTrailing || AAlign == alClient; }
}  // namespace

void TKovaControl::SetLeading(KovaPoints Value) {
  KOVA_TRACK();
  FExplicitLeading = Value;
  if (FParentControlsLeading || AlignOwnsPosition(FAlign) || Value == FLeading) return;
  SetBounds(Value, FTop, FWidth, FHeight);
}

void TKovaControl::SetTop(KovaPoints Value) {
  KOVA_TRACK();
  FExplicitTop = Value;
  if (FParentControlsTop || AlignOwnsPosition(FAlign) || Value == FTop) return;
  SetBounds(FLeading, Value, FWidth, FHeight);
}

// The value is recorded first, so GetSizePreference can use it even when it takes no effect now.
// On an alTop control SetWidth(50) changes FExplicitWidth only, while SetHeight(50) goes on to
// SetBounds, which realigns the parent.
void TKovaControl::SetWidth(KovaPoints Value) {
  KOVA_TRACK();
  FExplicitWidth = Value;
  if (FParentControlsWidth || AlignOwnsWidth(FAlign) || Value == FWidth) return;
  SetBounds(FLeading, FTop, Value, FHeight);
}

void TKovaControl::SetHeight(KovaPoints Value) {
  KOVA_TRACK();
  FExplicitHeight = Value;
  if (FParentControlsHeight || AlignOwnsHeight(FAlign) || Value == FHeight) return;
  SetBounds(FLeading, FTop, FWidth, Value);
}

void TKovaControl::DoAddChild(TKovaControl* AChild) {
  KOVA_TRACK();
  (void)AChild;
}

void TKovaControl::DoRemoveChild(TKovaControl* AChild) {
  KOVA_TRACK();
  (void)AChild;
}

void TKovaControl::SetEnabled(bool Value) {
  KOVA_TRACK();
  if (Value == FEnabled) return;
  FEnabled = Value;
  UpdateBounds();
}

void TKovaControl::SetTabOrder(int Value) {
  KOVA_TRACK();
  FTabOrder = Value;
}

void TKovaControl::SetTabStop(bool Value) {
  KOVA_TRACK();
  FTabStop = Value;
}

void TKovaControl::CreateNativeControl() { KOVA_TRACK(); }

// The caller owns the result. The owning pointer frees the font if SetToSystemDefault raises;
// release hands it over on success.
TKovaFont* TKovaControl::CreatePlatformFont() {
  KOVA_TRACK();
  TOwnedPtr<TKovaFont> font(New<TKovaFont>());
  font->SetToSystemDefault();
  return font.release();
}

// A font without a holder is taken over and freed by this control from then on, so the caller must
// not free it. The change handler goes on last, so filling the copy does not reach FontChanged
// through it.
void TKovaControl::SetFont(TKovaFont* Value) {
  KOVA_TRACK();
  KOVA_ASSERT(Value != nullptr, "Font cannot be nil");
  // Freeing the font the control already holds would leave it with a freed one.
  if (Value != FFont) {
    // Another control's font stays with that control, which frees it; this
    // one takes a copy, so no font is freed twice.
    TKovaFont* font = Value;
    if (Value->FHolder) {
      TOwnedPtr<TKovaFont> copy(CreatePlatformFont());
      copy->Assign(Value);
      font = copy.release();
    }
    FreeObject(FFont);
    FFont = font;
    FFont->FHolder = this;
  }
  FFont->OnChanged([this](TCoreObject* sender) { FontChanged(sender); });
}

void TKovaControl::FontChanged(TCoreObject* Sender) {
  KOVA_TRACK();
  (void)Sender;
}

// An explicit colour ends the use of the parent's background. The flag is cleared before the hook,
// so DoBackgroundColorChanged finds both new values.
void TKovaControl::SetColor(TAlphaColor Value) {
  KOVA_TRACK();
  if (Value == FColor) return;
  FColor = Value;
  FParentBackground = false;
  DoBackgroundColorChanged();
  Paint();
}

void TKovaControl::SetTransparent(bool Value) {
  KOVA_TRACK();
  if (Value == FTransparent) return;
  FTransparent = Value;
  Paint();
}

void TKovaControl::SetParentBackground(bool Value) {
  KOVA_TRACK();
  if (Value == FParentBackground) return;
  FParentBackground = Value;
  DoBackgroundColorChanged();
  Paint();
}

void TKovaControl::DoBackgroundColorChanged() { KOVA_TRACK(); }

void TKovaControl::UpdateColorFromParent() { KOVA_TRACK(); }

void TKovaControl::NotifyChildrenOfColorChange() { KOVA_TRACK(); }

bool TKovaControl::IsTopLevelWindow() const {
  KOVA_TRACK();
  return false;
}

KovaPoints TKovaControl::GetClientWidth() const {
  KOVA_TRACK();
  return FCoordinatesHelper.Width();
}

KovaPoints TKovaControl::GetClientHeight() const {
  KOVA_TRACK();
  return FCoordinatesHelper.Height();
}

void TKovaControl::ZoomFactorChanged() {
  KOVA_TRACK();
  for (TKovaControl* child : *FChildren) child->ZoomFactorChanged();
  // The font's size is in points, so the zoom changes its pixels: the control
  // hears it as a change of its font, which a back end applies to its window.
  if (FFont) FontChanged(FFont);
}

void TKovaControl::SettingsChanged(TSettingCategories ACategories) {
  KOVA_TRACK();
  for (TKovaControl* child : *FChildren) child->SettingsChanged(ACategories);
}

void TKovaControl::DoKeyDown(uint16_t& Key, TShiftState Shift) {
  KOVA_TRACK();
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TKovaControl::DoKeyUp(uint16_t& Key, TShiftState Shift) {
  KOVA_TRACK();
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TKovaControl::DoKeyPress(char16_t& Key) {
  KOVA_TRACK();
  if (OnKeyPress) OnKeyPress(this, Key);
}

// Draws nothing of its own: the visible children paint in list order, and skipping a hidden child
// skips its whole branch.
void TKovaControl::Paint() {
  KOVA_TRACK();
  KOVA_ASSERT(FChildren != nullptr, "FChildren must be assigned");
  for (TKovaControl* child : *FChildren)
    if (child->GetVisible()) child->Paint();
}

// Setters and alignment both end here. The helper is filled before the children realign, because
// the client size comes from it. A new size realigns the children, then the parent if this control
// is aligned, as the siblings' space depends on it; when the parent's own alignment made the call,
// that second Realign does not start another pass.
void TKovaControl::SetBounds(KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight) {
  KOVA_TRACK();
  const bool sizeChanged = AWidth != FWidth || AHeight != FHeight;
  FLeading = ALeading;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  FBoundsRect = TKovaRect{ALeading, ATop, AWidth, AHeight};
  CopyBounds(FCoordinatesHelper, ALeading, ATop, AWidth, AHeight);
  UpdateBounds();
  if (sizeChanged) {
    if (!FChildren->empty()) Realign();
    if (FParent && FAlign != alNone) FParent->Realign();
  }
  if (OnResize) OnResize(this);
}

void TKovaControl::UpdateBounds() {
  KOVA_TRACK();
  // A control without a size passes nothing on; its children keep the container height they had.
  if (FWidth <= 0 || FHeight <= 0) return;
  CopyBounds(FCoordinatesHelper, FLeading, FTop, FWidth, FHeight);
  FControlState.Exclude(csAlignmentNeeded);
  const KovaPoints clientHeight = GetClientHeight();
  for (TKovaControl* child : *FChildren) child->FCoordinatesHelper.FContainerHeight = clientHeight;
}

void TKovaControl::Invalidate() {
  KOVA_TRACK();
  FNeedsPaint = true;
  FInvalidRect = TKovaRect();
}

void TKovaControl::InvalidateRect(const TKovaRect& R) {
  KOVA_TRACK();
  FNeedsPaint = true;
  FInvalidRect = FInvalidRect.Union(R);
}

void TKovaControl::Update() {
  KOVA_TRACK();
  if (FNeedsPaint) Paint();
}

void TKovaControl::Repaint() {
  KOVA_TRACK();
  if (!FNeedsPaint) return;
  Paint();
  // Cleared only after Paint, so the request outlives a Paint that raises.
  FNeedsPaint = false;
  FInvalidRect = TKovaRect();
}

void TKovaControl::InvalidateLayout() {
  KOVA_TRACK();
  FNeedsLayout = true;
  FControlState.Include(csAlignmentNeeded);
  Realign();
}

// Only marks the control; Update, Repaint or the end of an update bracket does the painting.
void TKovaControl::InvalidatePaint() {
  KOVA_TRACK();
  FNeedsPaint = true;
}

void TKovaControl::InvalidateBounds() {
  KOVA_TRACK();
  FNeedsBoundsUpdate = true;
}

// Goes down the whole branch, so nested brackets add up in each control: a child inside two of
// them needs two EndUpdate calls before its count is back at 0.
void TKovaControl::BeginUpdate() {
  KOVA_TRACK();
  ++FUpdateCount;
  for (TKovaControl* child : *FChildren) child->BeginUpdate();
}

void TKovaControl::EndUpdate() {
  KOVA_TRACK();
  // Children first, while this control's own count still stands: a child that wants painting finds
  // its parent held and passes the request up, and the one Paint below covers them together.
  for (TKovaControl* child : *FChildren) child->EndUpdate();
  // A child added inside the bracket missed BeginUpdate and may be at 0 already; the test keeps
  // its count from going negative.
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount > 0 || !FNeedsPaint) return;
  // A parent still held paints this control with its own tree, at once.
  if (FParent && FParent->IsInUpdate()) {
    FParent->FNeedsPaint = true;
    FNeedsPaint = false;
    return;
  }
  Paint();
}

void TKovaControl::CreateWnd() {
  KOVA_TRACK();
  FCreating = false;
}

void TKovaControl::DestroyWnd() { KOVA_TRACK(); }

}  // namespace Kova
