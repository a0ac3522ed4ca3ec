#include "Kova.Storage.Data.Value.h"

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
const char* const KindNames[] = {"empty", "32-bit integer", "64-bit integer", "double", "Boolean", "text", "list"};
}

template <class T>
const T& TRelationalValue::Get(const char* AKindName) const {
  KOVA_TRACK("TRelationalValue.Get");
  const T* value = std::get_if<T>(&FData);
  if (!value)
    throw ERelationalValueError(
        Format("TRelationalValue: %s value read as %s", std::string(KindNames[FData.index()]), std::string(AKindName)));
  return *value;
}

int32_t TRelationalValue::AsInt32() const {
  KOVA_TRACK("TRelationalValue.AsInt32");
  return Get<int32_t>(KindNames[rvkInt32]);
}

int64_t TRelationalValue::AsInt64() const {
  KOVA_TRACK("TRelationalValue.AsInt64");
  return Get<int64_t>(KindNames[rvkInt64]);
}

double TRelationalValue::AsDouble() const {
  KOVA_TRACK("TRelationalValue.AsDouble");
  return Get<double>(KindNames[rvkDouble]);
}

bool TRelationalValue::AsBoolean() const {
  KOVA_TRACK("TRelationalValue.AsBoolean");
  return Get<bool>(KindNames[rvkBoolean]);
}

const std::string& TRelationalValue::AsText() const {
  KOVA_TRACK("TRelationalValue.AsText");
  return Get<std::string>(KindNames[rvkText]);
}

const TRelationalValueList& TRelationalValue::AsList() const {
  KOVA_TRACK("TRelationalValue.AsList");
  return Get<TRelationalValueList>(KindNames[rvkList]);
}

}  // namespace Kova
