/*
 * Keeps a tree of objects in which an owner frees what it owns. Construction first checks and
 * remembers the owner; LinkOwner then sets FOwner and enters the object in the owner's list.
 * FListedBy mirrors that membership, so the list and the mark change together under the owner's
 * lock. CleanUpOwnership does its work once, whether BeforeDestruction or the destructor gets
 * there first: it frees the owned objects, leaves the owner and drops the list.
 */
#include "Kova.Core.KovaObject.h"

#include <algorithm>

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
EKovaObjectError IndexOutOfBounds(int index) {
  return EKovaObjectError(Format("Owned object index out of bounds (%d)", index));
}
}  // namespace

TKovaObject::TKovaObject(TKovaObject* AOwner, bool AMayStandWithoutOwner)
    : FPendingOwner(AOwner), FOwnedObjects(std::make_unique<std::vector<TKovaObject*>>()) {
  KOVA_TRACK();
  if (!AOwner) {
    if (!AMayStandWithoutOwner)
      throw EKovaObjectError(Format("Object owners cannot be nil.\r\nObject Type: %s\r\nMemory Address: %p",
                                    ClassName(), static_cast<const void*>(this)));
    return;
  }
  ValidateOwnership(AOwner);
}

// Linking in a delegating constructor: if it raises, the destructor runs and
// cleans up, as for any descendant's constructor that raises.
TKovaObject::TKovaObject(TKovaObject* AOwner) : TKovaObject(AOwner, false) { LinkOwner(); }

TKovaObject::TKovaObject(TKovaObject* AOwner, TOwnerlessKey) : TKovaObject(AOwner, true) { LinkOwner(); }

// A descendant that picks this constructor has to call LinkOwner in its own; until then FOwner
// stays unset and no owner lists the object.
TKovaObject::TKovaObject(TKovaObject* AOwner, TLinkLater) : TKovaObject(AOwner, false) {}

TKovaObject::TKovaObject(TKovaObject* AOwner, TOwnerlessKey, TLinkLater) : TKovaObject(AOwner, true) {}

TKovaObject::~TKovaObject() {
  try {
    CleanUpOwnership();
  } catch (...) {
    // Only after a constructor raised; its exception is already on its way.
  }
}

void TKovaObject::LinkOwner() {
  KOVA_TRACK();
  TKovaObject* owner = FPendingOwner;
  // Cleared so that a second call does nothing.
  FPendingOwner = nullptr;
  if (!owner) return;
  // Set before InsertObject, whose ValidateInsert accepts an object without an owner or with this
  // one.
  FOwner = owner;
  owner->InsertObject(this);
}

void TKovaObject::ValidateOwnership(TKovaObject* AOwner) {
  KOVA_TRACK();
  // Starts at the object itself, so naming an object as its own owner is refused too.
  for (const TKovaObject* link = this; link; link = link->FOwner)
    if (link == AOwner) throw EKovaObjectError("Circular object ownership detected");
}

void TKovaObject::InsertObject(TKovaObject* AObject) {
  KOVA_TRACK();
  if (!AObject) return;
  std::lock_guard<std::recursive_mutex> lock(FOwnershipLock);
  ValidateInsert(AObject);
  // The mark, not a search of the list: an owner may hold thousands of objects.
  if (!FOwnedObjects || AObject->FListedBy == this) return;
  FOwnedObjects->push_back(AObject);
  AObject->FListedBy = this;
}

void TKovaObject::RemoveObject(TKovaObject* AObject) {
  KOVA_TRACK();
  if (!AObject) return;
  std::lock_guard<std::recursive_mutex> lock(FOwnershipLock);
  if (!FOwnedObjects || AObject->FListedBy != this) return;
  // From the newest end: objects are mostly freed newest first.
  const auto it = std::find(FOwnedObjects->rbegin(), FOwnedObjects->rend(), AObject);
  // The base() of a reverse iterator is the element after the one it stands on. For a match at
  // index 1, next(it) stands on index 0 and its base() is index 1, the match itself.
  if (it != FOwnedObjects->rend()) FOwnedObjects->erase(std::next(it).base());
  AObject->FListedBy = nullptr;
}

void TKovaObject::ValidateInsert(TKovaObject* AObject) {
  KOVA_TRACK();
  if (AObject->FOwner && AObject->FOwner != this)
    throw EKovaObjectError(
        Format("Object %s is already owned by %s", AObject->ClassName(), AObject->FOwner->ClassName()));
  // If A owns B, inserting A into B finds A among the owners of B and raises.
  if (HasAsOwner(AObject)) throw EKovaObjectError("Circular object ownership detected");
}

bool TKovaObject::HasAsOwner(const TKovaObject* AObject) const {
  KOVA_TRACK();
  for (const TKovaObject* link = FOwner; link; link = link->FOwner)
    if (link == AObject) return true;
  return false;
}

void TKovaObject::BeforeDestruction() {
  KOVA_TRACK();
  CleanUpOwnership();
  TCoreObject::BeforeDestruction();
}

bool TKovaObject::MayFree() const {
  KOVA_TRACK();
  if (!FShared || !FOwner) return true;
  // The owner's cascade takes an object off its list before freeing it.
  std::lock_guard<std::recursive_mutex> lock(FOwner->FOwnershipLock);
  // False only for a shared object that its owner still lists. The cascade has cleared FListedBy
  // before it calls Free, so there the answer is true.
  return FListedBy != FOwner;
}

void TKovaObject::ShareOwned(TKovaObject* AObject) {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FOwnershipLock);
  // Null and objects listed by another owner raise as well.
  if (!AObject || AObject->FListedBy != this) throw EKovaObjectError("Only an owned object can be shared");
  AObject->FShared = true;
}

void TKovaObject::CleanUpOwnership() {
  KOVA_TRACK();
  FDestroying = true;
  if (FOwnershipCleaned) return;
  // Set before the work starts, so a call that comes back here while the owned objects are being
  // freed returns at the check above.
  FOwnershipCleaned = true;
  std::lock_guard<std::recursive_mutex> lock(FOwnershipLock);
  // Owned objects go first, while this object can still take the RemoveObject call that each makes
  // from its own clean-up.
  DestroyOwnedObjects();
  if (FOwner) {
    FOwner->RemoveObject(this);
    FOwner = nullptr;
  }
  // The methods below test for this: afterwards the count is 0, an index is -1 and GetOwnedObject
  // answers nil without raising.
  FOwnedObjects.reset();
}

void TKovaObject::DestroyOwnedObjects() {
  KOVA_TRACK();
  if (!FOwnedObjects) return;
  std::lock_guard<std::recursive_mutex> lock(FOwnershipLock);
  std::vector<TKovaObject*>& list = *FOwnedObjects;
  const int count = static_cast<int>(list.size());
  for (int i = count - 1; i >= 0; --i) {
    // A child's destructor may have shortened the list; never read past its end.
    if (i >= static_cast<int>(list.size())) continue;
    TKovaObject* child = list[static_cast<size_t>(i)];
    if (!child) continue;
    list.erase(list.begin() + i);
    // List entry and mark are both gone before Free, so MayFree lets even a shared child go and
    // the child's RemoveObject call returns without a search.
    child->FListedBy = nullptr;
    child->Free();
  }
  list.clear();
}

void TKovaObject::MoveOwnedObject(int curIndex, int newIndex) {
  KOVA_TRACK();
  if (!FOwnedObjects) return;
  std::lock_guard<std::recursive_mutex> lock(FOwnershipLock);
  std::vector<TKovaObject*>& list = *FOwnedObjects;
  const int count = static_cast<int>(list.size());
  if (curIndex < 0 || curIndex >= count) throw IndexOutOfBounds(curIndex);
  // Only the target is clamped; a wrong current index raises above. With 4 objects, a target of 9
  // becomes 3.
  newIndex = std::clamp(newIndex, 0, count - 1);
  if (newIndex == curIndex) return;
  TKovaObject* moved = list[static_cast<size_t>(curIndex)];
  list.erase(list.begin() + curIndex);
  // The target is the final position, counted after the erase: moving index 0 of a, b, c, d to 2
  // leaves b, c, d and then gives b, c, a, d.
  list.insert(list.begin() + newIndex, moved);
}

TKovaObject* TKovaObject::GetOwnedObject(int index) const {
  KOVA_TRACK();
  if (!FOwnedObjects) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(FOwnershipLock);
  if (index < 0 || index >= static_cast<int>(FOwnedObjects->size())) throw IndexOutOfBounds(index);
  return (*FOwnedObjects)[static_cast<size_t>(index)];
}

int TKovaObject::IndexOfOwnedObject(const TKovaObject* AObject) const {
  KOVA_TRACK();
  if (!FOwnedObjects) return -1;
  std::lock_guard<std::recursive_mutex> lock(FOwnershipLock);
  const auto it = std::find(FOwnedObjects->begin(), FOwnedObjects->end(), AObject);
  // An object that is not in the list gives -1, which SetComponentIndex of a component relies on.
  return it == FOwnedObjects->end() ? -1 : static_cast<int>(it - FOwnedObjects->begin());
}

int TKovaObject::GetOwnedObjectCount() const {
  KOVA_TRACK();
  if (!FOwnedObjects) return 0;
  std::lock_guard<std::recursive_mutex> lock(FOwnershipLock);
  return static_cast<int>(FOwnedObjects->size());
}

}  // namespace Kova
