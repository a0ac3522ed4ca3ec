#include "Kova.Core.ObjectUnit.h"

#include "Kova.Platform.Exception.h"
#include "zorit.tracking.h"

namespace Kova {

std::atomic<TObjectCreatedProc> TCoreObject::ObjectCreatedCallback{nullptr};
std::atomic<TObjectDestroyedProc> TCoreObject::ObjectDestroyedCallback{nullptr};

Detail::TPendingClass*& Detail::PendingClass() {
  thread_local TPendingClass* innermost = nullptr;
  return innermost;
}

TCoreObject::TCoreObject() {
  KOVA_TRACK_CHECKED("TCoreObject.Create");
  FCreatedAt = NowUTC();
  Detail::TPendingClass*& innermost = Detail::PendingClass();
  if (Detail::TPendingClass* pending = innermost) {
    innermost = pending->Outer;
    FClass = pending->Class;
  }
  if (const TObjectCreatedProc callback = ObjectCreatedCallback.load(std::memory_order_relaxed))
    callback(this, FClass ? *FClass : typeid(TCoreObject));
}

TCoreObject::~TCoreObject() {
  // Reached without BeforeDestruction only when a constructor raised.
  NotifyDestroyed();
}

const std::type_info& TCoreObject::ClassType() const {
  KOVA_TRACK_CHECKED("TCoreObject.ClassType");
  return FClass ? *FClass : typeid(*this);
}

std::string TCoreObject::ClassName() const {
  KOVA_TRACK_CHECKED("TCoreObject.ClassName");
  return ClassNameOf(ClassType());
}

void TCoreObject::AfterConstruction() { KOVA_TRACK_CHECKED("TCoreObject.AfterConstruction"); }

void TCoreObject::BeforeDestruction() {
  KOVA_TRACK_CHECKED("TCoreObject.BeforeDestruction");
  NotifyDestroyed();
}

void TCoreObject::NotifyDestroyed() {
  KOVA_TRACK_CHECKED("TCoreObject.NotifyDestroyed");
  if (FDestroyedNotified) return;
  FDestroyedNotified = true;
  if (const TObjectDestroyedProc callback = ObjectDestroyedCallback.load(std::memory_order_relaxed))
    callback(this);
}

bool TCoreObject::MayFree() const {
  KOVA_TRACK_CHECKED("TCoreObject.MayFree");
  return true;
}

void TCoreObject::Free() {
  KOVA_TRACK_CHECKED("TCoreObject.Free");
  if (!MayFree()) return;
  BeforeDestruction();
  delete this;
}

}  // namespace Kova
