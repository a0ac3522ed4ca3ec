#pragma once
// TRelationalValue: the tagged value that travels through the relational
// layer, of exactly one of six kinds: empty (NULL), 32-bit integer, 64-bit
// integer, double, Boolean, text; a query condition's value may also be a
// list of values (for IN and NOT IN). Kinds are told apart exactly: a 32-bit 5
// is not a 64-bit 5. Reading the value as another kind raises.
// The readers, like Kind and IsEmpty, are inline and report to no tracking
// hook: the value stands in for a built-in general value, read without a call
// of its own, and rows are read by the thousand.
// TRelationalRecord: column name -> value, names compared exactly.
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "Kova.Core.Types.h"

namespace Kova {

class ERelationalValueError : public EKovaException {
public:
  using EKovaException::EKovaException;
};

enum TRelationalValueKind : uint8_t { rvkEmpty, rvkInt32, rvkInt64, rvkDouble, rvkBoolean, rvkText, rvkList };

class TRelationalValue;
using TRelationalValueList = std::vector<TRelationalValue>;

class TRelationalValue {
public:
  TRelationalValue() = default;
  TRelationalValue(int32_t value) : FData(value) {}
  TRelationalValue(int64_t value) : FData(value) {}
  TRelationalValue(double value) : FData(value) {}
  TRelationalValue(bool value) : FData(value) {}
  TRelationalValue(std::string value) : FData(std::move(value)) {}
  TRelationalValue(const char* value) : FData(std::string(value)) {}
  TRelationalValue(TRelationalValueList value) : FData(std::move(value)) {}

  TRelationalValueKind Kind() const { return static_cast<TRelationalValueKind>(FData.index()); }
  bool IsEmpty() const { return Kind() == rvkEmpty; }
  int32_t AsInt32() const { return Read<int32_t>(rvkInt32); }
  int64_t AsInt64() const { return Read<int64_t>(rvkInt64); }
  // An integer of either width, as the engine gives one back when it fits.
  int64_t AsInteger() const { return Kind() == rvkInt32 ? AsInt32() : AsInt64(); }
  double AsDouble() const { return Read<double>(rvkDouble); }
  bool AsBoolean() const { return Read<bool>(rvkBoolean); }
  const std::string& AsText() const { return Read<std::string>(rvkText); }
  const TRelationalValueList& AsList() const { return Read<TRelationalValueList>(rvkList); }

  bool operator==(const TRelationalValue&) const = default;

private:
  // Raises ERelationalValueError for a value of AHeld read as AAsked.
  [[noreturn]] static void RaiseKindError(TRelationalValueKind AHeld, TRelationalValueKind AAsked);

  template <class T>
  const T& Read(TRelationalValueKind AKind) const {
    const T* value = std::get_if<T>(&FData);
    if (!value) RaiseKindError(Kind(), AKind);
    return *value;
  }

  // Alternatives in the order of TRelationalValueKind.
  std::variant<std::monostate, int32_t, int64_t, double, bool, std::string, TRelationalValueList> FData;
};

using TRelationalRecord = std::map<std::string, TRelationalValue>;

}  // namespace Kova
