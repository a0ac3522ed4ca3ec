#include "Kova.Core.ObjectUnit.h"

#include "Kova.Platform.Exception.h"
#include "zorit.tracking.h"

namespace Kova {

std::atomic<TObjectCreatedProc> TCoreObject::ObjectCreatedCallback{nullptr};
std::atomic<TObjectDestroyedProc> TCoreObject::ObjectDestroyedCallback{nullptr};

TCoreObject::TCoreObject() {
  KOVA_TRACK("TCoreObject.Create");
  FCreatedAt = NowUTC();
}

std::string TCoreObject::ClassName() const {
  KOVA_TRACK("TCoreObject.ClassName");
  return ClassNameOf(typeid(*this));
}

void TCoreObject::AfterConstruction() {
  KOVA_TRACK("TCoreObject.AfterConstruction");
  if (const TObjectCreatedProc callback = ObjectCreatedCallback.load(std::memory_order_relaxed))
    callback(this, typeid(*this));
}

void TCoreObject::BeforeDestruction() {
  KOVA_TRACK("TCoreObject.Destroy");
  if (const TObjectDestroyedProc callback = ObjectDestroyedCallback.load(std::memory_order_relaxed))
    callback(this);
}

void TCoreObject::Free() {
  KOVA_TRACK("TCoreObject.Free");
  BeforeDestruction();
  delete this;
}

}  // namespace Kova
