#pragma once
// TCoreObject, the root of every framework object, and the one way to make
// and end them. C++ constructors cannot dispatch to the most-derived class and
// do not run a destructor when they fail, so:
//  - New<T>(args...) runs the constructor, then the virtual AfterConstruction();
//    if that raises, BeforeDestruction() runs, the object is deleted and the
//    exception passes on;
//  - Free() runs the virtual BeforeDestruction(), then deletes the object.
// Overrides of both call the base version (AfterConstruction first, then their
// own work; BeforeDestruction their own work first, then the base).
#include <atomic>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

#include "Kova.Platform.DateTime.h"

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
  // The unqualified name of the most-derived class.
  std::string ClassName() const;

  void Free();

  template <class T, class... Args>
  friend T* New(Args&&... args);

protected:
  virtual ~TCoreObject() = default;
  virtual void AfterConstruction();
  virtual void BeforeDestruction();

private:
  TDateTime FCreatedAt = 0;
};

template <class T, class... Args>
T* New(Args&&... args) {
  T* object = new T(std::forward<Args>(args)...);
  TCoreObject* core = object;
  try {
    core->AfterConstruction();
  } catch (...) {
    core->Free();
    throw;
  }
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
