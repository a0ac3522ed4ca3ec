#include "Kova.Storage.Data.Value.h"

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

const char* const KindNames[] = {"empty", "32-bit integer", "64-bit integer", "double", "Boolean", "text", "list"};

// The alternative AKind of a value's data; any other raises.
template <class T, class TData>
const T& Read(const TData& AData, TRelationalValueKind AKind) {
  const T* value = std::get_if<T>(&AData);
  if (!value)
    throw ERelationalValueError(Format("TRelationalValue: %s value read as %s", std::string(KindNames[AData.index()]),
                                       std::string(KindNames[AKind])));
  return *value;
}

}  // namespace

int32_t TRelationalValue::AsInt32() const {
  KOVA_TRACK("TRelationalValue.AsInt32");
  return Read<int32_t>(FData, rvkInt32);
}

int64_t TRelationalValue::AsInt64() const {
  KOVA_TRACK("TRelationalValue.AsInt64");
  return Read<int64_t>(FData, rvkInt64);
}

double TRelationalValue::AsDouble() const {
  KOVA_TRACK("TRelationalValue.AsDouble");
  return Read<double>(FData, rvkDouble);
}

bool TRelationalValue::AsBoolean() const {
  KOVA_TRACK("TRelationalValue.AsBoolean");
  return Read<bool>(FData, rvkBoolean);
}

const std::string& TRelationalValue::AsText() const {
  KOVA_TRACK("TRelationalValue.AsText");
  return Read<std::string>(FData, rvkText);
}

const TRelationalValueList& TRelationalValue::AsList() const {
  KOVA_TRACK("TRelationalValue.AsList");
  return Read<TRelationalValueList>(FData, rvkList);
}

}  // namespace Kova
