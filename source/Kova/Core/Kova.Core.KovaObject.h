#pragma once
// TKovaObject: an object in an owner tree. Every object has an owner that keeps
// it in its list and destroys it (newest first) when it is destroyed itself.
// The owner is checked and linked in the constructor, before any descendant's
// constructor body runs, so a descendant's constructor already has its owner.
// Only the runtime and the logger facade (and their descendants) stand without
// one: they alone can make the TOwnerlessKey that allows it.
// A constructor that raises leaves nothing behind: what it already made and
// its place in the owner's list go with it.
// An owned object its owner hands out to share (ShareOwned) goes only when the
// owner lets go of it: a holder's Free leaves it alone.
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

class TKovaRuntime;
class TDevLogger;

// Lets an object be created without an owner.
class TOwnerlessKey {
  TOwnerlessKey() = default;
  friend class TKovaRuntime;
  friend class TDevLogger;
};

class TKovaObject : public TCoreObject {
public:
  // Raises when AOwner is nil, is this object, or refuses the object.
  explicit TKovaObject(TKovaObject* AOwner);
  // AOwner may be nil: the object is then a root of the owner tree.
  TKovaObject(TKovaObject* AOwner, TOwnerlessKey);

  TKovaObject* Owner() const { return FOwner; }
  int OwnedObjectCount() const { return GetOwnedObjectCount(); }
  TKovaObject* GetOwnedObject(int index) const;
  void DestroyOwnedObjects();
  bool IsDestroying() const { return FDestroying; }
  int IndexOfOwnedObject(const TKovaObject* AObject) const;
  // Moves an owned object; the new index is clamped to the list.
  void MoveOwnedObject(int curIndex, int newIndex);

protected:
  // For a descendant whose owner must see it as that descendant (a component):
  // the owner is checked now but linked only when the descendant's constructor
  // calls LinkOwner, first thing in its body.
  struct TLinkLater {};
  TKovaObject(TKovaObject* AOwner, TLinkLater);
  TKovaObject(TKovaObject* AOwner, TOwnerlessKey, TLinkLater);
  void LinkOwner();

  ~TKovaObject() override;
  void BeforeDestruction() override;
  // False for a shared object its owner still holds.
  bool MayFree() const override;
  // Marks AObject, which this object owns, as handed out to share; raises for
  // any other object.
  void ShareOwned(TKovaObject* AObject);
  // Destroys the owned objects and leaves the owner; runs once, from
  // BeforeDestruction or, after a failed constructor, from a destructor.
  void CleanUpOwnership();

  // Called on the owner by a new owned object, and by one being destroyed.
  virtual void InsertObject(TKovaObject* AObject);
  virtual void RemoveObject(TKovaObject* AObject);
  // Raises if AObject may not be owned by this object.
  virtual void ValidateInsert(TKovaObject* AObject);

  int GetOwnedObjectCount() const;
  // True if AObject is this object's owner or an owner further up.
  bool HasAsOwner(const TKovaObject* AObject) const;
  // Another object's list lock, for descendants that walk that list.
  static std::recursive_mutex& OwnershipLockOf(const TKovaObject& AObject) { return AObject.FOwnershipLock; }

  // Guards the owned-object list; re-entrant, taken from an object towards its owner.
  mutable std::recursive_mutex FOwnershipLock;

private:
  TKovaObject(TKovaObject* AOwner, bool AMayStandWithoutOwner);
  void ValidateOwnership(TKovaObject* AOwner);

  TKovaObject* FPendingOwner;
  TKovaObject* FOwner = nullptr;
  std::unique_ptr<std::vector<TKovaObject*>> FOwnedObjects;
  // The owner whose list holds this object, if any.
  TKovaObject* FListedBy = nullptr;
  bool FDestroying = false;
  bool FOwnershipCleaned = false;
  // Set under the owner's list lock, as is FListedBy.
  bool FShared = false;
};

}  // namespace Kova
