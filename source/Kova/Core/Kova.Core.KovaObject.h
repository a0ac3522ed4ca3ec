#pragma once
// TKovaObject: an object in an owner tree. Every object has an owner that keeps
// it in its list and destroys it (newest first) when it is destroyed itself;
// only the runtime and the logger facade stand without one. Ownership is set
// in AfterConstruction, so that the owner sees the most-derived object.
#include <memory>
#include <mutex>
#include <vector>

#include "Kova.Core.ObjectUnit.h"
#include "Kova.Core.Types.h"

namespace Kova {

class EKovaObjectError : public EKovaException {
public:
  using EKovaException::EKovaException;
};

class TKovaObject : public TCoreObject {
public:
  explicit TKovaObject(TKovaObject* AOwner);

  TKovaObject* Owner() const { return FOwner; }
  int OwnedObjectCount() const { return GetOwnedObjectCount(); }
  TKovaObject* GetOwnedObject(int index) const;
  void DestroyOwnedObjects();
  bool IsDestroying() const { return FDestroying; }
  int IndexOfOwnedObject(const TKovaObject* AObject) const;
  // Moves an owned object; the new index is clamped to the list.
  void MoveOwnedObject(int curIndex, int newIndex);

protected:
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // Called on the owner by a new owned object, and by one being destroyed.
  virtual void InsertObject(TKovaObject* AObject);
  virtual void RemoveObject(TKovaObject* AObject);
  // Raises if AObject may not be owned by this object.
  virtual void ValidateInsert(TKovaObject* AObject);
  // True only for the classes that are roots of the owner tree.
  virtual bool MayStandWithoutOwner() const { return false; }

  int GetOwnedObjectCount() const;
  // True if AObject is this object's owner or an owner further up.
  bool HasAsOwner(const TKovaObject* AObject) const;

  // Guards the owned-object list; re-entrant, taken from an object towards its owner.
  mutable std::recursive_mutex FOwnershipLock;

private:
  void ValidateOwnership(TKovaObject* AOwner);

  TKovaObject* FPendingOwner;
  TKovaObject* FOwner = nullptr;
  std::unique_ptr<std::vector<TKovaObject*>> FOwnedObjects;
  bool FDestroying = false;
  bool FOwnershipCleaned = false;
};

}  // namespace Kova
