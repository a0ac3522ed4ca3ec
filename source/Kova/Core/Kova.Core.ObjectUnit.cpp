/*
 * Carries a framework object from construction to deletion. The root constructor stamps the time,
 * takes the class New<T> left pending on this thread and reports the creation; Free asks MayFree,
 * runs BeforeDestruction and then deletes. Both BeforeDestruction and the destructor go through
 * NotifyDestroyed, whose flag lets only the first report.
 */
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
  KOVA_TRACK();
  FCreatedAt = NowUTC();
  Detail::TPendingClass*& innermost = Detail::PendingClass();
  if (Detail::TPendingClass* pending = innermost) {
    // Taken off at once, so that an object made later in the same constructor without New<T> does
    // not get this class too.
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
  KOVA_TRACK();
  return FClass ? *FClass : typeid(*this);
}

std::string TCoreObject::ClassName() const {
  KOVA_TRACK();
  return ClassNameOf(ClassType());
}

void TCoreObject::AfterConstruction() { KOVA_TRACK(); }

void TCoreObject::BeforeDestruction() {
  KOVA_TRACK();
  NotifyDestroyed();
}

void TCoreObject::NotifyDestroyed() {
  KOVA_TRACK();
  if (FDestroyedNotified) return;
  // Set before the callback runs, so a nested call returns early.
  FDestroyedNotified = true;
  if (const TObjectDestroyedProc callback = ObjectDestroyedCallback.load(std::memory_order_relaxed))
    callback(this);
}

bool TCoreObject::MayFree() const {
  KOVA_TRACK();
  return true;
}

void TCoreObject::Free() {
  KOVA_TRACK();
  if (!MayFree()) return;
  BeforeDestruction();
  delete this;
}

}  // namespace Kova
