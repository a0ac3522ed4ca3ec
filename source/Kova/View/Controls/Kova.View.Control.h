#pragma once
// TKovaControl: the platform-neutral base of every view, layout, stage, screen
// and control. It keeps its bounds in points, its place in the layout tree
// (parent and children, which the owner tree does not decide), the settings
// the alignment reads (align kind, anchors, margins, padding, constraints),
// visibility, colours, its font, the update counter and the invalidation flags.
// It never touches a native window: its virtual operations are the seams a
// platform back end overrides, and a back end creates its window once the
// control has a parent whose chain leads to one.
//  - Realign runs at once unless DisableAlign holds it back (the requests then
//    merge into one at the last EnableAlign) or this control is aligning already
//    (the request is dropped).
//  - Alignment hands the client area, less padding (read at the next
//    alignment), to the aligned children as TKovaChildAlignment decides, and
//    moves them there in the order it places them. A control no wider or
//    higher than 0 aligns nothing.
//  - The layout tree never holds a loop: making a control its own parent or
//    the parent of one of its ancestors raises and changes nothing.
//  - EndUpdate paints when the outermost bracket closes and a paint is pending.
//    Inside a parent that is still held the pending paint passes to the
//    parent instead, whose paint takes in its whole tree: a held tree paints
//    once, from its top.
//  - A zoom change passes down the tree; each control hears it as a change of
//    its font, whose points now take other pixels.
//  - The control owns its font; freeing a control detaches it from its parent
//    and its children from it, so neither side keeps a link to freed memory,
//    and takes its ID out of the registry of the stage above it.
// Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kova.Core.Component.h"
#include "Kova.Settings.Types.h"
#include "Kova.View.ChildAlignment.h"
#include "Kova.View.Font.h"
#include "Kova.View.Points.h"

namespace Kova {

class TKovaControl;
class TKovaStage;

// The setters' rule: stores a value that differs from the field's; tells
// whether it did.
template <class T>
bool StoreChanged(T& AField, const T& AValue) {
  if (AField == AValue) return false;
  AField = AValue;
  return true;
}

enum TControlStateItem : uint8_t {
  csLButtonDown, csClicked, csReadingState, csAlignmentNeeded, csFocusing, csCreating, csAligning,
  csFixedWidth, csFixedHeight, csPaintCopy, csCustomPaint, csDestroyingHandle, csRecreating
};
using TControlState = TSet<TControlStateItem, uint16_t>;

using TCursor = int16_t;
using THelpContext = int32_t;

// Space kept around a control when its parent aligns it; a change realigns
// the owner's parent, so the owner moves within it.
class TKovaMargins {
public:
  explicit TKovaMargins(TKovaControl* AOwner);
  TKovaMargins(const TKovaMargins&) = delete;
  TKovaMargins& operator=(const TKovaMargins&) = delete;

  KovaPoints Leading() const { return FLeading; }
  KovaPoints Top() const { return FTop; }
  KovaPoints Trailing() const { return FTrailing; }
  KovaPoints Bottom() const { return FBottom; }
  void SetLeading(KovaPoints AValue);
  void SetTop(KovaPoints AValue);
  void SetTrailing(KovaPoints AValue);
  void SetBottom(KovaPoints AValue);

private:
  // Stores a value that differs (NaN always does) and realigns the owner's parent.
  void Change(KovaPoints& AField, KovaPoints AValue);
  void NotifyOwnerOfChange();

  TKovaControl* FOwner;
  KovaPoints FLeading = 0;
  KovaPoints FTop = 0;
  KovaPoints FTrailing = 0;
  KovaPoints FBottom = 0;
};

// What a negotiating parent allows a child; an unbounded maximum is FLT_MAX.
struct TSizeConstraints {
  static constexpr double Unbounded = 3.4028234663852886e38;
  double MinWidth = 0;
  double MaxWidth = Unbounded;
  double MinHeight = 0;
  double MaxHeight = Unbounded;

  static TSizeConstraints WidthTight(double AWidth);
  static TSizeConstraints HeightTight(double AHeight);
  static TSizeConstraints Bounded(double AMaxWidth, double AMaxHeight);
  // Raised to the minimum, then lowered to the maximum: the maximum wins.
  double ConstrainWidth(double AValue) const;
  double ConstrainHeight(double AValue) const;
};

// A child's answer to a negotiating parent; "free" where its align kind leaves
// that dimension to the child.
struct TSizePreference {
  double Width = 0;
  double Height = 0;
  bool WidthFree = false;
  bool HeightFree = false;
};

// An allocated or explicit size, in single precision.
struct TSizeF {
  float Width = 0;
  float Height = 0;
};

// The child side of the size negotiation a stack container runs.
class ILayoutChild {
public:
  virtual ~ILayoutChild() = default;
  virtual TSizePreference GetSizePreference(const TSizeConstraints& AConstraints) = 0;
  virtual void ApplyAllocatedSize(const TSizeF& ASize) = 0;
  virtual TSizeF GetExplicitSize() const = 0;
};

// The parent side: for each visible child, constraints, then the child's
// preference, then the size the parent allocates, which the child applies.
class ILayoutParent {
public:
  virtual ~ILayoutParent() = default;
  virtual TSizeF NegotiateChildSize(TKovaControl* AChild, const TSizePreference& APreference) = 0;
  virtual TSizeConstraints GetConstraintsForChild(TKovaControl* AChild) = 0;
  virtual void RenegotiateChildSizes() = 0;
};

class TKovaControl : public TKovaComponent, public ILayoutChild {
public:
  explicit TKovaControl(TKovaObject* AOwner);
  TKovaControl(TKovaObject* AOwner, KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight);

  // Layout tree. AddChild ignores nil, the control itself and a child it
  // already has, and raises EKovaException for one of its ancestors; a child
  // of another parent leaves that parent first.
  void AddChild(TKovaControl* AChild);
  // Ignores nil, the control itself and controls that are not its children.
  void RemoveChild(TKovaControl* AChild);
  int GetChildCount() const;
  TKovaControl* GetChild(int AIndex) const;
  TKovaControl* Parent() const { return FParent; }
  void Parent(TKovaControl* value) { SetParent(value); }

  // Alignment requests.
  void DisableAlign();
  void EnableAlign();
  void Realign();
  int AlignLevel() const { return FAlignLevel; }
  TControlState ControlState() const { return FControlState; }

  const std::string& ID() const { return FID; }
  // Moves the ID in the registry of the stage above (if any); a control that
  // gets its ID before it is placed under a stage is not registered later.
  void SetID(const std::string& Value);
  // This control or its nearest ancestor that is a stage; nil when none is.
  TKovaStage* FindParentStage();
  bool IsInUpdate() const;
  bool Shown() const { return FShown; }

  TKovaAlign Align() const { return FAlign; }
  void Align(TKovaAlign value) { SetAlign(value); }
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors Value);
  TKovaMargins& Margins() { return FMargins; }
  TKovaPadding& Padding() { return FPadding; }
  TKovaConstraints& Constraints() { return FConstraints; }
  bool AlignWithMargins() const { return FAlignWithMargins; }
  void AlignWithMargins(bool value) { FAlignWithMargins = value; }

  KovaPoints Leading() const { return FLeading; }
  void Leading(KovaPoints value) { SetLeading(value); }
  KovaPoints Top() const { return FTop; }
  void Top(KovaPoints value) { SetTop(value); }
  KovaPoints Width() const { return FWidth; }
  void Width(KovaPoints value) { SetWidth(value); }
  KovaPoints Height() const { return FHeight; }
  void Height(KovaPoints value) { SetHeight(value); }
  // The last bounds set through SetBounds; empty until then.
  TKovaRect BoundsRect() const { return FBoundsRect; }
  const TCoordinatesHelper& CoordinatesHelper() const { return FCoordinatesHelper; }
  // The values last asked for through the single-value setters (or the
  // constructor), kept even where the align kind or the parent overrules them.
  KovaPoints ExplicitLeading() const { return FExplicitLeading; }
  KovaPoints ExplicitTop() const { return FExplicitTop; }
  KovaPoints ExplicitWidth() const { return FExplicitWidth; }
  KovaPoints ExplicitHeight() const { return FExplicitHeight; }
  KovaPoints AllocatedWidth() const { return FAllocatedWidth; }
  KovaPoints AllocatedHeight() const { return FAllocatedHeight; }
  // Set while a parent decides that value: its setter is then ignored. The
  // size negotiation sets width and height; leading and top are set by hand.
  bool ParentControlsLeading() const { return FParentControlsLeading; }
  void ParentControlsLeading(bool value) { FParentControlsLeading = value; }
  bool ParentControlsTop() const { return FParentControlsTop; }
  void ParentControlsTop(bool value) { FParentControlsTop = value; }
  bool ParentControlsWidth() const { return FParentControlsWidth; }
  bool ParentControlsHeight() const { return FParentControlsHeight; }
  // "[name] Leading: 1.00, Top: 2.00, Width: 3.00, Height: 4.00", the class
  // name standing in for an empty name.
  std::string GetLocationAsText() const;

  // Follow a window's size or position without recording explicit values;
  // nothing happens when the values are unchanged. A new size realigns the
  // children and calls OnResize but does not call UpdateBounds.
  void InternalUpdateSize(KovaPoints AWidth, KovaPoints AHeight);
  void InternalUpdatePosition(KovaPoints ALeading, KovaPoints ATop);

  bool Visible() const { return GetVisible(); }
  void Visible(bool value) { SetVisible(value); }
  bool Enabled() const { return FEnabled; }
  void Enabled(bool value) { SetEnabled(value); }
  int TabOrder() const { return FTabOrder; }
  void TabOrder(int value) { SetTabOrder(value); }
  bool TabStop() const { return FTabStop; }
  void TabStop(bool value) { SetTabStop(value); }
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  TStyleElements StyleElements() const { return FStyleElements; }
  void SetStyleElements(TStyleElements Value);

  TKovaFont* Font() const { return FFont; }
  void Font(TKovaFont* value) { SetFont(value); }
  // 0: no background colour.
  TAlphaColor Color() const { return FColor; }
  void Color(TAlphaColor value) { SetColor(value); }
  bool Transparent() const { return FTransparent; }
  void Transparent(bool value) { SetTransparent(value); }
  bool ParentBackground() const { return FParentBackground; }
  void ParentBackground(bool value) { SetParentBackground(value); }

  std::string Caption() const { return GetCaption(); }
  void Caption(const std::string& value) { SetCaption(value); }
  std::string Text() const { return GetText(); }
  void Text(const std::string& value) { SetText(value); }

  bool NeedsLayout() const { return FNeedsLayout; }
  bool NeedsPaint() const { return FNeedsPaint; }
  bool NeedsBoundsUpdate() const { return FNeedsBoundsUpdate; }
  // Empty: the whole control.
  TKovaRect InvalidRect() const { return FInvalidRect; }

  // Stored only. ControlTag is the control's own, apart from the component's
  // Tag (a second member named Tag would hide that one behind a control's type).
  std::string Hint;
  bool ShowHint = false;
  int64_t ControlTag = 0;
  TCoreObject* PopupMenu = nullptr;
  THelpContext HelpContext = 0;
  std::string HelpKeyword;
  THelpType HelpType = htContext;
  TCoreObject* TouchManager = nullptr;
  TDragMode DragMode = dmManual;
  TCursor DragCursor = -12;
  std::string MVUFieldName;
  std::string SharedElementId;

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  // Called at the end of construction when a subclass's constructor set it.
  TNotifyEvent OnCreate;
  TNotifyEvent OnResize;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  // Stored only.
  TContextPopupEvent OnContextPopup;
  TStartDragEvent OnStartDrag;
  TEndDragEvent OnEndDrag;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;

  // The seams of the platform back ends.
  virtual std::string GetCaption() const;
  virtual void SetCaption(const std::string& Value);
  virtual std::string GetText() const;
  virtual void SetText(const std::string& Value);
  virtual bool IsHandleAllocated() const;
  // Creates the native control when there is none.
  virtual void HandleNeeded();
  virtual bool GetVisible() const;
  // Showing: Shown, then OnShow; hiding: OnHide, then not Shown. The parent
  // realigns so that aligned siblings close or open the gap.
  virtual void SetVisible(bool Value);
  // The old parent loses the child and hears DoRemoveChild before the new
  // one gains it and hears DoAddChild; an aligned control then realigns the
  // new parent once more.
  virtual void SetParent(TKovaControl* Value);
  // Asserts that the parent has a client area, whose height then becomes
  // the container height of this control's coordinates; nothing without a
  // parent.
  virtual void ValidateParentDimensions();
  virtual void SetAlign(TKovaAlign Value);
  // Record the explicit value; ignored where the parent or the align kind
  // decides that dimension; otherwise SetBounds.
  virtual void SetLeading(KovaPoints Value);
  virtual void SetTop(KovaPoints Value);
  virtual void SetWidth(KovaPoints Value);
  virtual void SetHeight(KovaPoints Value);
  virtual void DoAddChild(TKovaControl* AChild);
  virtual void DoRemoveChild(TKovaControl* AChild);
  virtual void SetEnabled(bool Value);
  virtual void SetTabOrder(int Value);
  virtual void SetTabStop(bool Value);
  virtual void CreateNativeControl();
  virtual TKovaFont* CreatePlatformFont();
  // Takes ownership of Value; the font already held is kept as it is, and a
  // font that another control owns is copied rather than taken.
  virtual void SetFont(TKovaFont* Value);
  virtual void FontChanged(TCoreObject* Sender);
  virtual void SetColor(TAlphaColor Value);
  virtual void SetTransparent(bool Value);
  virtual void SetParentBackground(bool Value);
  virtual void DoBackgroundColorChanged();
  // Hooks of controls that follow their parent's colour.
  virtual void UpdateColorFromParent();
  virtual void NotifyChildrenOfColorChange();
  virtual bool IsTopLevelWindow() const;
  virtual KovaPoints GetClientWidth() const;
  virtual KovaPoints GetClientHeight() const;
  // Passed to every child; then FontChanged with the control's own font, so
  // back ends holding a native font re-apply it at the new zoom.
  virtual void ZoomFactorChanged();
  // Passed to every child.
  virtual void SettingsChanged(TSettingCategories ACategories);
  virtual void DoKeyDown(uint16_t& Key, TShiftState Shift);
  virtual void DoKeyUp(uint16_t& Key, TShiftState Shift);
  virtual void DoKeyPress(char16_t& Key);
  // Paints the visible children; pixels reach the screen in the back ends.
  virtual void Paint();
  // Stores the bounds; a size change realigns the children and, for an
  // aligned control, the parent. OnResize in every case.
  virtual void SetBounds(KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight);
  virtual void UpdateBounds();
  // After the children were aligned: applies the anchors inside the parent.
  virtual void DoPosition();
  virtual void DoRealign();
  virtual void DoAlignChildren();
  // Places the control by its anchors and margins in the parent's client area.
  virtual void UpdateAnchoredBounds();
  virtual void Invalidate();
  // Grows the dirty rectangle to hold R.
  virtual void InvalidateRect(const TKovaRect& R);
  virtual void Update();
  virtual void Repaint();
  virtual void InvalidateLayout();
  virtual void InvalidatePaint();
  virtual void InvalidateBounds();
  virtual void BeginUpdate();
  virtual void EndUpdate();
  virtual void CreateWnd();
  virtual void DestroyWnd();

  // ILayoutChild.
  TSizePreference GetSizePreference(const TSizeConstraints& AConstraints) override;
  void ApplyAllocatedSize(const TSizeF& ASize) override;
  TSizeF GetExplicitSize() const override;

protected:
  void AfterConstruction() override;
  void BeforeDestruction() override;
  // For constructors with bounds that build as the owner-only one does: the
  // bounds go through SetBounds once the whole object stands.
  void SetBoundsWhenCreated(KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight);
  // For a back end whose window has a size before the control hears of it.
  TCoordinatesHelper& Coordinates() { return FCoordinatesHelper; }

  // Added to every aligned child's position.
  KovaPoints FChildrenOffsetX = 0;
  KovaPoints FChildrenOffsetY = 0;

  // Owned list; nil only once the control is being destroyed.
  std::unique_ptr<std::vector<TKovaControl*>> FChildren;
  bool FHandleAllocated = false;
  bool FCreating = false;

private:
  // Leaves the parent and lets go of the children; runs once.
  void DetachFromTree();
  // Whether AControl is this control or lies below it.
  bool HoldsInTree(const TKovaControl* AControl) const;
  // Ends an alignment's update bracket; csAligning goes even when that raises.
  void FinishAlignment();
  // This control as its parent's alignment sees it.
  TKovaAlignedChild AlignedChild() const;

  std::string FID;
  bool FShown = false;
  TKovaAlign FAlign = alNone;
  TAnchors FAnchors;
  TKovaMargins FMargins{this};
  TKovaPadding FPadding;
  TKovaConstraints FConstraints;
  bool FAlignWithMargins = true;
  int FAlignLevel = 0;
  TControlState FControlState;
  int FUpdateCount = 0;
  TKovaFont* FFont = nullptr;
  TAlphaColor FColor = 0;
  bool FTransparent = false;
  bool FParentBackground = true;
  bool FNeedsLayout = false;
  bool FNeedsPaint = false;
  bool FNeedsBoundsUpdate = false;
  TKovaRect FInvalidRect;
  TKovaControl* FParent = nullptr;
  KovaPoints FLeading;
  KovaPoints FTop;
  KovaPoints FWidth;
  KovaPoints FHeight;
  TKovaRect FBoundsRect;
  KovaPoints FExplicitLeading;
  KovaPoints FExplicitTop;
  KovaPoints FExplicitWidth;
  KovaPoints FExplicitHeight;
  KovaPoints FAllocatedWidth = 0;
  KovaPoints FAllocatedHeight = 0;
  bool FParentControlsLeading = false;
  bool FParentControlsTop = false;
  bool FParentControlsWidth = false;
  bool FParentControlsHeight = false;
  std::optional<TKovaRect> FBoundsWhenCreated;
  bool FVisible = true;
  std::string FCaption;
  std::string FText;
  bool FEnabled = true;
  int FTabOrder = 0;
  bool FTabStop = true;
  TCursor FCursor = 0;
  TStyleElements FStyleElements{seFont, seClient, seBorder};
  TCoordinatesHelper FCoordinatesHelper;
};

}  // namespace Kova
