#pragma once
// The framework's shared small types: its base exceptions, byte arrays, a set
// over an enumeration, the rectangle in points, hotkey records and the event
// types shared by views and controls.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Exception.h"

namespace Kova {

class TCoreObject;

class EKovaException : public Exception {
public:
  using Exception::Exception;
};

// For operations that a class does not offer.
class ENotImplemented : public EKovaException {
public:
  using EKovaException::EKovaException;
};

using TBytes = std::vector<uint8_t>;

// A set of the values of an enumeration whose values are bit positions.
template <class E, class Bits = uint32_t>
class TSet {
public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> items) {
    for (E e : items) Include(e);
  }
  constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
  constexpr void Include(E e) { FBits = static_cast<Bits>(FBits | Bit(e)); }
  constexpr void Exclude(E e) { FBits = static_cast<Bits>(FBits & ~Bit(e)); }
  constexpr bool IsEmpty() const { return FBits == 0; }
  constexpr Bits ToBits() const { return FBits; }
  constexpr bool operator==(const TSet&) const = default;

private:
  static constexpr Bits Bit(E e) { return static_cast<Bits>(Bits(1) << static_cast<unsigned>(e)); }
  Bits FBits = 0;
};

// The length unit of every view.
using KovaPoints = double;

// 32-bit colour: alpha in bits 24-31, then red, green, blue.
using TAlphaColor = uint32_t;

struct TKovaRect {
  KovaPoints Leading = 0;
  KovaPoints Top = 0;
  KovaPoints Width = 0;
  KovaPoints Height = 0;

  bool IsEmpty() const;
  KovaPoints Trailing() const;
  KovaPoints Bottom() const;
  // The smallest rectangle holding both; an empty side yields the other.
  TKovaRect Union(const TKovaRect& other) const;
};

enum TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble, ssTouch, ssPen, ssCommand, ssHorizontal };
using TShiftState = TSet<TShiftStateItem, uint16_t>;

struct TKovaHotkey {
  uint16_t Key = 0;  // virtual-key code
  TShiftState Modifiers;
  uint32_t ID = 0;
  std::string Description;
  bool Enabled = false;
};

using THotkeyHandler = std::function<void(const TKovaHotkey& hotkey)>;

// One hotkey as the hotkey manager keeps it.
class THotkeyRegistration {
public:
  THotkeyRegistration(const TKovaHotkey& hotkey, THotkeyHandler handler);
  TKovaHotkey Hotkey;
  THotkeyHandler Handler;
  TDateTime RegisteredAt;  // local time
};

// Events of views and controls. Handlers may consume a key by setting it to 0.
using TNotifyEvent = std::function<void(TCoreObject* sender)>;
using TClickEvent = std::function<void(TCoreObject* sender)>;
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
using TMouseEvent = std::function<void(TCoreObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TCoreObject* sender, TShiftState shift, int x, int y)>;
using TKeyEvent = std::function<void(TCoreObject* sender, uint16_t& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TCoreObject* sender, char16_t& key)>;
using TWindowSizeChangeEvent = std::function<void(TCoreObject* sender, KovaPoints newWidth, KovaPoints newHeight)>;
using TContentAreaChangeEvent = std::function<void(TCoreObject* sender)>;

// Layout and appearance of views and controls; values in this order from 0.
enum TKovaAlign : uint8_t { alNone, alTop, alBottom, alLeading, alTrailing, alClient, alCenter };
enum TAnchorKind : uint8_t { akLeading, akTop, akTrailing, akBottom };
using TAnchors = TSet<TAnchorKind, uint8_t>;
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout : uint8_t { tlTop, tlCenter, tlBottom };
enum TEllipsisPosition : uint8_t { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };
enum TEditCharCase : uint8_t { ecNormal, ecUpperCase, ecLowerCase };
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
