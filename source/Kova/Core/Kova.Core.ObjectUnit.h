#pragma once
// TCoreObject, the root of every framework object, and the one way to make
// and end them.
//  - New<T>(args...) runs the constructor, then the virtual AfterConstruction();
//    if that raises, the object is freed and the exception passes on.
//  - Free() runs the virtual BeforeDestruction(), then deletes the object;
//    an object whose MayFree() answers false is left as it is.
// Overrides of both call the base version (AfterConstruction first, then their
// own work; BeforeDestruction their own work first, then the base).
//
// The object-created callback fires in the root constructor, with the class
// New<T> was asked for, so an owner is reported before the parts its
// constructor makes. A constructor that raises runs only the base destructors:
// each base class cleans up there what Free would have, and the destroyed
// callback fires exactly once either way.
#include <atomic>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.ScopeGuard.h"

namespace Kova {

class TCoreObject;

using TObjectCreatedProc = void (*)(TCoreObject* object, const std::type_info& objectClass);
using TObjectDestroyedProc = void (*)(TCoreObject* object);

class TCoreObject {
public:
  TCoreObject();
  TCoreObject(const TCoreObject&) = delete;
  TCoreObject& operator=(const TCoreObject&) = delete;

  // Process-wide hooks, empty at start; the object tracking installs them.
  static std::atomic<TObjectCreatedProc> ObjectCreatedCallback;
  static std::atomic<TObjectDestroyedProc> ObjectDestroyedCallback;

  // UTC time of construction.
  TDateTime CreatedAt() const { return FCreatedAt; }
  // The most-derived class, also while it is constructed.
  const std::type_info& ClassType() const;
  // Its unqualified name.
  std::string ClassName() const;

  void Free();

  template <class T, class... Args>
  friend T* New(Args&&... args);

protected:
  virtual ~TCoreObject();
  // Runs after the whole constructor; empty here.
  virtual void AfterConstruction();
  virtual void BeforeDestruction();
  // Asked first by Free; true here.
  virtual bool MayFree() const;

private:
  void NotifyDestroyed();

  TDateTime FCreatedAt = 0;
  // The class New<T> made, which typeid(*this) cannot tell inside a
  // constructor; nullptr for an object made otherwise.
  const std::type_info* FClass = nullptr;
  bool FDestroyedNotified = false;
};

namespace Detail {
// The classes New<T> is making on this thread, innermost first. The root
// constructor takes the innermost one; New drops its entry if no constructor
// took it (an argument of a base constructor raised first).
struct TPendingClass {
  const std::type_info* Class;
  TPendingClass* Outer;
};
// This thread's innermost entry.
TPendingClass*& PendingClass();

class TPendingClassScope {
public:
  explicit TPendingClassScope(const std::type_info& type) : FEntry{&type, PendingClass()} { PendingClass() = &FEntry; }
  ~TPendingClassScope() {
    TPendingClass*& innermost = PendingClass();
    if (innermost == &FEntry) innermost = FEntry.Outer;
  }
  TPendingClassScope(const TPendingClassScope&) = delete;
  TPendingClassScope& operator=(const TPendingClassScope&) = delete;

private:
  TPendingClass FEntry;
};
}  // namespace Detail

template <class T, class... Args>
T* New(Args&&... args) {
  T* object;
  {
    Detail::TPendingClassScope pending(typeid(T));
    object = new T(std::forward<Args>(args)...);
  }
  TCoreObject* core = object;
  TScopeGuard freeOnFailure([core] { core->Free(); });
  core->AfterConstruction();
  freeOnFailure.Disarm();
  return object;
}

// Frees a framework object if it is set.
inline void FreeObject(TCoreObject* object) {
  if (object) object->Free();
}

// Holder for framework objects that have no owner to free them.
struct TFreeDeleter {
  void operator()(TCoreObject* object) const { FreeObject(object); }
};
template <class T>
using TOwnedPtr = std::unique_ptr<T, TFreeDeleter>;

}  // namespace Kova
