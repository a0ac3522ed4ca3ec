#pragma once
// TKovaComponent: an owned object with a name that is unique among its owner's
// components (ignoring ASCII case), a free-notification list, a state set and a
// user tag, and component-style views of the owner tree. It joins its owner
// once its own fields exist, so the owner is told of a whole component.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Kova.Core.KovaObject.h"

namespace Kova {

class EComponentError : public EKovaObjectError {
public:
  using EKovaObjectError::EKovaObjectError;
};

enum TComponentStateItem : uint8_t {
  csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor,
  csUpdating, csFixups, csFreeNotification, csInline, csDesignInstance
};
using TComponentState = TSet<TComponentStateItem, uint16_t>;

enum TOperation : uint8_t { opInsert = 0, opRemove = 1 };

class TKovaComponent : public TKovaObject {
public:
  explicit TKovaComponent(TKovaObject* AOwner);
  TKovaComponent(TKovaObject* AOwner, TOwnerlessKey AKey);

  // The first direct owned component with that name (ASCII case ignored); nil for "".
  TKovaComponent* FindComponent(std::string_view name) const;
  // The same among any object's owned objects, searched under AOwner's lock so
  // that a sibling freed meanwhile cannot shift the list.
  static TKovaComponent* FindNamedComponent(const TKovaObject& AOwner, std::string_view name);
  // The owned object at index as a component, nil when it is another kind of
  // object; an index outside the list raises as GetOwnedObject does.
  TKovaComponent* GetComponent(int index) const;
  // Frees every owned object, newest first.
  void DestroyComponents();
  // Registers AComponent to be told (opRemove) when this component is destroyed.
  void FreeNotification(TKovaComponent* AComponent);
  void RemoveFreeNotification(TKovaComponent* AComponent);

  const std::string& Name() const { return FName; }
  void Name(const std::string& value) { SetName(value); }
  int64_t Tag = 0;
  TComponentState ComponentState() const { return FComponentState; }

  int ComponentCount() const { return GetComponentCount(); }
  int ComponentIndex() const { return GetComponentIndex(); }
  void ComponentIndex(int index) { SetComponentIndex(index); }
  // The owner, as a component (nil when it is none).
  TKovaComponent* GetOwner() const;

protected:
  ~TKovaComponent() override;
  void BeforeDestruction() override;
  void InsertObject(TKovaObject* AObject) override;
  void RemoveObject(TKovaObject* AObject) override;
  void ValidateInsert(TKovaObject* AObject) override;

  virtual void Notification(TKovaComponent* AComponent, TOperation operation);
  virtual void SetName(const std::string& value);
  virtual void Loaded();
  virtual void ValidateInsert(TKovaComponent* AComponent);
  virtual TKovaObject* GetParentComponent() const;
  virtual bool HasParent() const;

  int GetComponentCount() const;
  int GetComponentIndex() const;
  void SetComponentIndex(int index);

private:
  // Tells the free-notification list and leaves the owner; runs once.
  void CleanUpComponent();
  void RemoveFreeNotifies();

  std::unique_ptr<std::vector<TKovaComponent*>> FFreeNotifies;
  std::string FName;
  TComponentState FComponentState;
};

}  // namespace Kova
