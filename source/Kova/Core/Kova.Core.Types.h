#pragma once
// The framework's shared small types: its base exceptions, byte arrays, a set
// over an enumeration, the length and the rectangle in points, the shift
// state and hotkey records, and the notify event. The view's own vocabulary
// is in Kova.View.Types.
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

// A rectangle in points; Leading is the left edge.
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

// An event that passes only its sender: timers, configurations, views.
using TNotifyEvent = std::function<void(TCoreObject* sender)>;

}  // namespace Kova
