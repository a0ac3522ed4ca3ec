#pragma once
// TKovaScreen: the neutral base of every screen, a full-window layout that
// navigation shows inside a stage. It builds its controls once, on demand,
// owns no window of its own, and receives the hooks the stack manager calls
// as it is shown and hidden.
//  - EnsureBuilt runs BuildUI at most once successfully, with alignment held
//    back meanwhile: the alignments BuildUI asks for merge into one when it
//    returns, and alignment is enabled again also when BuildUI raises; the
//    screen then stays unbuilt and the next EnsureBuilt tries again.
//  - DoScreenWillAppear builds the screen first. The hooks are not paired: a
//    destination's first display runs the appear hooks twice.
//  - A screen's id is the route its exact class is registered under (the
//    screen registry), else its class name: a subclass of a registered class
//    has its own name.
//  - The neutral screen has no window: CreateWnd and DestroyWnd do nothing,
//    GetNativeHandle answers 0 and GetNativeParentControl nil, so nothing is
//    created inside it. The Windows screen overrides all four.
//  - The hooks for parameters, state, intents, opened files and results, and
//    the native container view, are there for screens that take part in
//    them; the base hooks do nothing and answer the neutral value.
// TKovaScreenClass stands for a screen class: its identity, its name and the
// function that makes a screen of it (ScreenClassOf<T>); an empty one is "no
// class". Two classes of one short name in different namespaces are two.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "Kova.Navigation.Intent.h"
#include "Kova.Navigation.Types.h"
#include "Kova.Platform.Exception.h"
#include "Kova.View.Layout.h"

namespace Kova {

class TKovaScreen;
class TKovaStage;
class TTheater;

enum TKovaStateRestorationPolicy : uint8_t { srpShowHome, srpRestoreIfRecent, srpAlwaysRestore, srpNever };

struct TKovaScreenClass {
  using TMake = TKovaScreen* (*)(TKovaObject* AOwner);
  // The exact class; void for no class.
  std::type_index Type = typeid(void);
  // The unqualified class name, as the screen's ClassName gives it; for texts.
  std::string Name;
  TMake Make = nullptr;

  explicit operator bool() const { return Make != nullptr; }
  // A new screen of the class, owned by AOwner; raises for an empty class.
  TKovaScreen* Create(TKovaObject* AOwner) const;
};

template <class T>
TKovaScreenClass ScreenClassOf() {
  return {typeid(T), ClassNameOf(typeid(T)), [](TKovaObject* AOwner) -> TKovaScreen* { return New<T>(AOwner); }};
}

class TKovaScreen : public TKovaLayout, public virtual IKovaChildable, public virtual IKovaParentable {
public:
  explicit TKovaScreen(TKovaObject* AOwner);

  const std::string& ScreenId() const { return FScreenId; }
  const std::string& Title() const { return FTitle; }
  // Stores a title that differs; nothing else is told.
  void SetTitle(const std::string& Value);
  // Made on first use, owned by the screen.
  TKovaNavigationOptions& NavigationOptions();
  // True once BuildUI has returned normally.
  bool IsBuilt() const { return FIsBuilt; }
  TKovaStage* Stage() const { return FStage; }
  // The stage's theater; nil without a stage.
  TTheater* Theater() const;
  // Stores the stage; nothing else.
  void SetStage(TKovaStage* AStage);
  // Not owned.
  void* NativeContainerView() const { return FNativeContainerView; }
  void SetNativeContainerView(void* Value) { FNativeContainerView = Value; }
  void EnsureBuilt();

  // The wrappers the stack manager calls; each runs its hook. Will-appear
  // builds first; will-disappear drops the wish for immersive mode silently.
  void DoScreenWillAppear();
  void DoScreenDidAppear();
  void DoScreenWillDisappear();
  void DoScreenDidDisappear();
  void DoApplyNavigationParams(const TKovaStateBundle& ABundle);

  // A changed wish is stored and OnImmersiveModeChanged follows.
  void SetImmersiveMode(bool AEnabled, bool AAnimated);
  bool IsImmersiveMode() const { return FWantsImmersiveMode; }

  // Creates the screen's controls; nothing here.
  virtual void BuildUI();
  virtual void OnScreenWillAppear();
  virtual void OnScreenDidAppear();
  virtual void OnScreenWillDisappear();
  virtual void OnScreenDidDisappear();
  // Puts the values that would bring the screen back as it is into ABundle.
  virtual void GetNavigationParams(TKovaStateBundle& ABundle);
  virtual void ApplyNavigationParams(const TKovaStateBundle& ABundle);
  // True: the screen lets itself be left.
  virtual bool OnBackRequested();
  virtual void SaveScreenState();
  virtual void RestoreScreenState();
  virtual bool ValidateRestoredState();
  // Empty here.
  virtual TKovaScreenClass GetRestorationFallback();
  virtual std::string GetValidationFailedMessage();
  virtual TKovaStateRestorationPolicy GetRestorationPolicy();
  virtual int GetStateVersion();
  virtual bool MigrateState();
  // A request that reaches the screen while it is shown.
  virtual void OnNewIntent(TKovaIntent& AIntent);
  virtual void OnFileOpen(const TKovaContentHandle& AContent);
  // What a screen this one started answered.
  virtual void OnNavigationResult(const TKovaStateBundle& AResult);
  virtual void OnThemeChanged();
  virtual void OnLocaleChanged();
  virtual void OnImmersiveModeChanged(bool AEnabled);
  // The screen's window handle; 0 here.
  virtual uint64_t GetNativeHandle();

  void CreateWnd() override;
  void DestroyWnd() override;
  TKovaControl* GetNativeParentControl() const override;

private:
  std::string FScreenId;
  std::string FTitle;
  std::unique_ptr<TKovaNavigationOptions> FNavigationOptions;
  bool FIsBuilt = false;
  // The parts of the screen that keep state of their own; not owned.
  std::vector<IKovaStateProvider*> FStateSources;
  void* FNativeContainerView = nullptr;
  bool FWantsImmersiveMode = false;
  TKovaStage* FStage = nullptr;
};

}  // namespace Kova
