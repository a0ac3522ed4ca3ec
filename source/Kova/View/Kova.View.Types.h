#pragma once
// The view's shared small types: the colour, the event types of views and
// controls, the kinds of layout and appearance, and the marker interfaces of
// controls. The rectangle in points comes with Kova.Core.Types.
#include <cstdint>
#include <functional>

#include "Kova.Core.Types.h"

namespace Kova {

// 32-bit colour: alpha in bits 24-31, then red, green, blue.
using TAlphaColor = uint32_t;

// Events of views and controls. Handlers may consume a key by setting it to 0.
using TClickEvent = std::function<void(TCoreObject* sender)>;
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
using TMouseEvent = std::function<void(TCoreObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TCoreObject* sender, TShiftState shift, int x, int y)>;
using TKeyEvent = std::function<void(TCoreObject* sender, uint16_t& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TCoreObject* sender, char16_t& key)>;
using TWindowSizeChangeEvent = std::function<void(TCoreObject* sender, KovaPoints newWidth, KovaPoints newHeight)>;
using TContentAreaChangeEvent = std::function<void(TCoreObject* sender)>;
// A pop-up menu or a drag asked for at (x, y) in the control's pixels; a
// handler sets handled or accept to take it.
enum TDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };
using TContextPopupEvent = std::function<void(TCoreObject* sender, int x, int y, bool& handled)>;
using TStartDragEvent = std::function<void(TCoreObject* sender, TCoreObject*& dragObject)>;
using TEndDragEvent = std::function<void(TCoreObject* sender, TCoreObject* target, int x, int y)>;
using TDragOverEvent =
    std::function<void(TCoreObject* sender, TCoreObject* source, int x, int y, TDragState state, bool& accept)>;
using TDragDropEvent = std::function<void(TCoreObject* sender, TCoreObject* source, int x, int y)>;

// Layout and appearance of views and controls; values in this order from 0.
enum TKovaAlign : uint8_t { alNone, alTop, alBottom, alLeading, alTrailing, alClient, alCenter };
enum TAnchorKind : uint8_t { akLeading, akTop, akTrailing, akBottom };
using TAnchors = TSet<TAnchorKind, uint8_t>;
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout : uint8_t { tlTop, tlCenter, tlBottom };
enum TEllipsisPosition : uint8_t { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };
enum TEditCharCase : uint8_t { ecNormal, ecUpperCase, ecLowerCase };
// Scoped: the shift state already names an ssHorizontal.
enum class TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TButtonStyle : uint8_t { bsPushButton, bsCommandLink, bsSplitButton };
enum TImageAlignment : uint8_t { iaLeft, iaRight, iaTop, iaBottom, iaCenter };
enum TCheckBoxState : uint8_t { cbUnchecked, cbChecked, cbGrayed };
enum TCheckAlignment : uint8_t { caLeading, caTrailing };
enum TSliderOrientation : uint8_t { sloHorizontal, sloVertical };
enum TModalResult : uint8_t { mrNone, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrYes, mrNo, mrAll, mrNoToAll, mrYesToAll, mrClose };
enum THelpType : uint8_t { htContext, htKeyword };
enum TStyleElement : uint8_t { seFont, seClient, seBorder };
using TStyleElements = TSet<TStyleElement, uint8_t>;
enum TDragMode : uint8_t { dmManual, dmAutomatic };
enum class TKovaEdge : uint8_t { Top, Bottom };
enum class TSystemStripStyle : uint8_t { Default, Light, Dark };

struct TAppChromeEntry {
  TKovaEdge Edge = TKovaEdge::Top;
  KovaPoints Height = 0;
};

using TImageIndex = int32_t;  // -1: no image
struct TImageMargins {
  int32_t Leading = 0, Top = 0, Trailing = 0, Bottom = 0;
};

// Marker interfaces of controls: one that takes notifications its parent
// window reflects to it, one whose native window can host children.
class IKovaChildable {
public:
  virtual ~IKovaChildable() = default;
};
class IKovaParentable {
public:
  virtual ~IKovaParentable() = default;
};
class IKovaFocusable {
public:
  virtual ~IKovaFocusable() = default;
  virtual void SetFocus() = 0;
};

}  // namespace Kova
