#pragma once
// One top-level destination of the navigation:
//  - TNavItem: how the product declares a destination (id, title, icon, the
//    class of its root screen, badge). The manager copies it.
//  - TKovaDestination: the destination as the manager holds it, with the stack
//    manager that shows its screens (not owned) and a screen stack of its
//    own, which owns none of the screens pushed on it. A badge count below 0
//    counts as 0; OnBadgeChanged follows real changes of count or text only.
// Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "Kova.Navigation.ScreenStack.h"
#include "Kova.View.Screen.h"

namespace Kova {

class TWinStackManager;

struct TNavItem {
  TNavItem(const std::string& AId, const std::string& ATitle, const std::string& AIcon,
           const TKovaScreenClass& AScreenClass)
      : Id(AId), Title(ATitle), Icon(AIcon), ScreenClass(AScreenClass) {}

  std::string Id;
  std::string Title;
  // Kept, not drawn on Windows.
  std::string Icon;
  TKovaScreenClass ScreenClass;
  int BadgeCount = 0;
  std::string BadgeText;
};

class TKovaDestination {
public:
  using TBadgeChangedEvent = std::function<void(TKovaDestination* ASender)>;

  TKovaDestination(const std::string& AId, const std::string& ATitle, const std::string& AIcon,
                   const TKovaScreenClass& ARootScreenClass);
  static std::unique_ptr<TKovaDestination> FromNavItem(const TNavItem& ANavItem);

  const std::string& Id() const { return FId; }
  std::string Title;
  std::string Icon;
  const TKovaScreenClass& RootScreenClass() const { return FRootScreenClass; }
  TKovaScreenStack& Stack() { return FStack; }
  int BadgeCount() const { return FBadgeCount; }
  const std::string& BadgeText() const { return FBadgeText; }
  void SetBadgeCount(int Value);
  void SetBadgeText(const std::string& Value);
  bool IsActive = false;
  TWinStackManager* PlatformScreenStack = nullptr;
  TBadgeChangedEvent OnBadgeChanged;

private:
  void DoBadgeChanged();

  std::string FId;
  TKovaScreenClass FRootScreenClass;
  TKovaScreenStack FStack{false};
  int FBadgeCount = 0;
  std::string FBadgeText;
};

}  // namespace Kova
