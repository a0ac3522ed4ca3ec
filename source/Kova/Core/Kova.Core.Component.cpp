/*
 * Ties named components into the ownership tree and sends messages about objects that come and go.
 * The InsertObject and RemoveObject overrides follow the base class's change with a Notification
 * call. On the way out, BeforeDestruction runs CleanUpComponent, which tells the free-notification
 * list first and then has the base class free the owned objects and leave the owner. The
 * csDestroying state lets that sequence run once.
 */
#include "Kova.Core.Component.h"

#include <algorithm>

#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// The name an owner goes by in messages: its component name, else its class.
std::string OwnerDisplayName(const TKovaObject* owner) {
  if (auto* component = dynamic_cast<const TKovaComponent*>(owner)) return component->Name();
  return owner->ClassName();
}
}  // namespace

TKovaComponent::TKovaComponent(TKovaObject* AOwner)
    : TKovaObject(AOwner, TLinkLater()), FFreeNotifies(std::make_unique<std::vector<TKovaComponent*>>()) {
  KOVA_TRACK();
  // By now the object's dynamic type is TKovaComponent, so the dynamic_cast in the owner's
  // InsertObject succeeds. Linked from the base constructor, it would give null and no opInsert
  // would be sent.
  LinkOwner();
}

TKovaComponent::TKovaComponent(TKovaObject* AOwner, TOwnerlessKey AKey)
    : TKovaObject(AOwner, AKey, TLinkLater()), FFreeNotifies(std::make_unique<std::vector<TKovaComponent*>>()) {
  KOVA_TRACK();
  LinkOwner();
}

TKovaComponent::~TKovaComponent() {
  try {
    CleanUpComponent();
  } catch (...) {
    // Only after a constructor raised; its exception is already on its way.
  }
}

TKovaComponent* TKovaComponent::FindNamedComponent(const TKovaObject& AOwner, std::string_view name) {
  KOVA_TRACK();
  if (name.empty()) return nullptr;
  // Held from the count to the end of the loop: GetOwnedObject raises for an index past the end,
  // which a list shrinking in between would cause. It takes the owner's lock again, so the mutex
  // has to be recursive.
  std::lock_guard<std::recursive_mutex> lock(OwnershipLockOf(AOwner));
  const int count = AOwner.OwnedObjectCount();
  for (int i = 0; i < count; ++i) {
    auto* component = dynamic_cast<TKovaComponent*>(AOwner.GetOwnedObject(i));
    if (component && SameText(component->Name(), name)) return component;
  }
  return nullptr;
}

void TKovaComponent::InsertObject(TKovaObject* AObject) {
  KOVA_TRACK();
  TKovaObject::InsertObject(AObject);
  // A refused insert raises in the call above, so no opInsert goes out for it.
  if (auto* component = dynamic_cast<TKovaComponent*>(AObject)) Notification(component, opInsert);
}

void TKovaComponent::RemoveObject(TKovaObject* AObject) {
  KOVA_TRACK();
  TKovaObject::RemoveObject(AObject);
  // Sent even when the base class had nothing to take off: in the owner's cascade the child has
  // left the list before it calls this, and its opRemove must still arrive.
  if (auto* component = dynamic_cast<TKovaComponent*>(AObject)) Notification(component, opRemove);
}

void TKovaComponent::ValidateInsert(TKovaObject* AObject) {
  KOVA_TRACK();
  // The base InsertObject calls this before it touches the list. Components go to the overload
  // that reports them by name.
  if (auto* component = dynamic_cast<TKovaComponent*>(AObject))
    ValidateInsert(component);
  else
    TKovaObject::ValidateInsert(AObject);
}

void TKovaComponent::ValidateInsert(TKovaComponent* AComponent) {
  KOVA_TRACK();
  // LinkOwner sets the owner before it calls InsertObject, so an owner equal to this is the normal
  // case and passes.
  if (AComponent->Owner() && AComponent->Owner() != this)
    throw EComponentError(
        Format("Component %s is already owned by %s", AComponent->Name(), OwnerDisplayName(AComponent->Owner())));
  if (HasAsOwner(AComponent)) throw EComponentError("Circular component ownership detected");
}

void TKovaComponent::Notification(TKovaComponent* AComponent, TOperation operation) {
  KOVA_TRACK();
  // Keeps RemoveFreeNotifies from later calling a component that is gone; an override should pass
  // opRemove on to here.
  if (operation == opRemove) RemoveFreeNotification(AComponent);
}

void TKovaComponent::FreeNotification(TKovaComponent* AComponent) {
  KOVA_TRACK();
  if (!AComponent || !FFreeNotifies) return;
  std::lock_guard<std::recursive_mutex> lock(FOwnershipLock);
  // One entry for each component, however often it registers, so it is told once and one removal
  // is enough.
  if (std::find(FFreeNotifies->begin(), FFreeNotifies->end(), AComponent) == FFreeNotifies->end())
    FFreeNotifies->push_back(AComponent);
}

void TKovaComponent::RemoveFreeNotification(TKovaComponent* AComponent) {
  KOVA_TRACK();
  if (!AComponent || !FFreeNotifies) return;
  std::lock_guard<std::recursive_mutex> lock(FOwnershipLock);
  const auto it = std::find(FFreeNotifies->begin(), FFreeNotifies->end(), AComponent);
  if (it != FFreeNotifies->end()) FFreeNotifies->erase(it);
}

void TKovaComponent::RemoveFreeNotifies() {
  KOVA_TRACK();
  if (!FFreeNotifies) return;
  std::vector<TKovaComponent*>& list = *FFreeNotifies;
  for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
    // A Notification may take further entries off. Of 5 entries, if telling index 4 also removes
    // three others, one is left: 3, 2 and 1 are skipped and index 0 is still told.
    if (i >= static_cast<int>(list.size())) continue;
    TKovaComponent* component = list[static_cast<size_t>(i)];
    if (!component) continue;
    // Off the list before the call, so a RemoveFreeNotification from inside Notification does not
    // find it again.
    list.erase(list.begin() + i);
    component->Notification(this, opRemove);
  }
  list.clear();
}

void TKovaComponent::BeforeDestruction() {
  KOVA_TRACK();
  if (FComponentState.Contains(csDestroying)) return;
  CleanUpComponent();
  TKovaObject::BeforeDestruction();
}

void TKovaComponent::CleanUpComponent() {
  KOVA_TRACK();
  if (FComponentState.Contains(csDestroying)) return;
  // Set before anyone is told, so a call that comes back here from a Notification returns at the
  // check above.
  FComponentState.Include(csDestroying);
  {
    std::lock_guard<std::recursive_mutex> lock(FOwnershipLock);
    RemoveFreeNotifies();
  }
  // From here on FreeNotification and RemoveFreeNotification do nothing. The null checks there
  // matter, because owned objects freed next still report their opRemove to this component.
  FFreeNotifies.reset();
  // Here, not in the object's destructor: the owner must still see a component.
  CleanUpOwnership();
}

void TKovaComponent::SetName(const std::string& value) {
  KOVA_TRACK();
  // Without this, setting the current name again would raise, since the search below would find
  // this component itself.
  if (value == FName) return;
  // The search includes this component: a case-only rename raises.
  if (!value.empty() && Owner() && FindNamedComponent(*Owner(), value))
    throw EComponentError(Format("A component named %s already exists", value));
  FName = value;
}

TKovaComponent* TKovaComponent::FindComponent(std::string_view name) const {
  KOVA_TRACK();
  return FindNamedComponent(*this, name);
}

TKovaComponent* TKovaComponent::GetComponent(int index) const {
  KOVA_TRACK();
  return dynamic_cast<TKovaComponent*>(GetOwnedObject(index));
}

void TKovaComponent::DestroyComponents() {
  KOVA_TRACK();
  DestroyOwnedObjects();
}

void TKovaComponent::Loaded() {
  KOVA_TRACK();
  FComponentState.Exclude(csLoading);
}

TKovaComponent* TKovaComponent::GetOwner() const {
  KOVA_TRACK();
  return dynamic_cast<TKovaComponent*>(Owner());
}

TKovaObject* TKovaComponent::GetParentComponent() const {
  KOVA_TRACK();
  return Owner();
}

bool TKovaComponent::HasParent() const {
  KOVA_TRACK();
  return Owner() != nullptr;
}

int TKovaComponent::GetComponentCount() const {
  KOVA_TRACK();
  // Counts owned objects of every kind, so GetComponent can answer nil for an index below this
  // count.
  return GetOwnedObjectCount();
}

int TKovaComponent::GetComponentIndex() const {
  KOVA_TRACK();
  if (!Owner()) return -1;
  return Owner()->IndexOfOwnedObject(this);
}

void TKovaComponent::SetComponentIndex(int index) {
  KOVA_TRACK();
  if (!Owner()) return;
  const int current = GetComponentIndex();
  // MoveOwnedObject clamps the target: among 4 owned objects, 9 becomes 3 and -2 becomes 0. A
  // current index of -1 means the owner no longer lists this component, and nothing moves.
  if (current >= 0) Owner()->MoveOwnedObject(current, index);
}

}  // namespace Kova
