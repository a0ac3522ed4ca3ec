#pragma once
// TWinStackManager: shows one destination's screens on a stage of its own in
// the theater's window. The stack is bottom first; only the top screen's
// window is attached to the stage's container window and shown.
//  - Made, it takes a new stage from the theater, makes it the active stage
//    and shows the theater; freed, it releases that stage before it frees its
//    screens, so a screen leaving its parent view no longer reaches the stage.
//  - Pushing hides the top screen (will-disappear, detach, did-disappear) and
//    shows the new one (will-appear, attach, did-appear). SetRootScreen takes
//    every screen off, top first, each in that disappear order and freed,
//    then pushes: every call makes a new screen, also of the class shown.
//  - Suspending hides the stage and the top screen, which stays attached;
//    resuming shows them, makes the stage active and sizes the screen window
//    to the container again. Both run the hooks.
//  - Keyboard focus: a resumed stage takes it once it is visible (into its
//    content view, which hands keys to the stage); a stage hidden while it
//    holds the focus lets go of it to the theater's window, so that no key
//    lands in a hidden window.
//  - Exceptions from a screen's constructor, BuildUI or hooks pass out; the
//    stack keeps the screens added before.
// TWinScreenAdapter wraps one screen of the stack: it makes the screen (owned
// by the adapter), hands it its stage, builds it and gives it the stage's
// content view as parent, before the screen is attached.
// The logic is neutral; the window calls are the unit's Win32 part. Natively a
// screen has no window, so nothing is attached, and any stage will do.
// Main thread only.
#include <cstdint>

#include "Kova.Core.Component.h"
#include "Kova.Navigation.Desktop.h"
#include "Kova.View.Screen.h"

namespace Kova {

class TKovaStage;
class TTheater;
class TWinStackManager;

class TWinScreenAdapter : public TKovaObject {
public:
  // AParams may be nil.
  TWinScreenAdapter(TKovaObject* AOwner, TWinStackManager* AScreenStack, const TKovaScreenClass& AScreenClass,
                    const TKovaStateBundle* AParams);

  TKovaScreen* Screen() const { return FScreen; }
  uint64_t NativeHandle() const { return FNativeHandle; }
  bool IsAttached() const { return FIsAttached; }

  // Puts the screen's window into the container, sized to its client area.
  void Attach();
  void Detach();
  void NotifyWillAppear();
  void NotifyDidAppear();
  void NotifyWillDisappear();
  void NotifyDidDisappear();
  // Pixels; only while attached to a window.
  void Resize(int AWidth, int AHeight);

protected:
  void BeforeDestruction() override;

private:
  TKovaScreen* FScreen = nullptr;
  TWinStackManager* FScreenStack;
  uint64_t FNativeHandle = 0;
  bool FIsAttached = false;
};

class TWinStackManager : public TKovaComponent {
public:
  TWinStackManager(TKovaObject* AOwner, TTheater* ATheater);

  uint64_t ContainerHandle() const { return FContainerHandle; }
  // The theater's main window; nil without a theater.
  void* WindowHandle() const;
  TKovaDesktopOptions& DesktopOptions() { return FDesktopOptions; }
  TTheater* Theater() const { return FTheater; }
  TKovaStage* Stage() const { return FStage; }

  // AParams may be nil; AAnimated changes nothing.
  void PushScreen(const TKovaScreenClass& AScreenClass, const TKovaStateBundle* AParams, bool AAnimated);
  // An empty class does nothing.
  void SetRootScreen(const TKovaScreenClass& AScreenClass);
  void SuspendScreen();
  void ResumeScreen();
  bool CanGoBack() const;
  int GetStackDepth() const;
  // Reads what a toolbar would show; there is none, so nothing changes.
  void UpdateToolbar(TKovaScreen* AScreen);
  // The top screen's adapter; nil on an empty stack.
  TWinScreenAdapter* GetTopAdapter() const;

protected:
  void BeforeDestruction() override;

private:
  friend class TWinScreenAdapter;
  void HideTopAdapter(TWinScreenAdapter* AAdapter);

  // The platform's window calls. Handles are window handles; 0 is none.
  static bool IsPlatformStage(TKovaStage* AStage);
  // The content view's window, else the stage's own.
  static uint64_t ContainerHandleOf(TKovaStage* AStage);
  // A visible stage takes the keyboard focus into its container; a hidden
  // one that holds it (itself or a window in it) gives it to its top window.
  static void FocusStage(TKovaStage* AStage);
  static void ShowNativeWindow(uint64_t AWindow, bool AShow);
  // AWindow into AContainer at 0, 0, sized to its client area, shown.
  static void PlaceInContainer(uint64_t AWindow, uint64_t AContainer);
  static void TakeOutOfContainer(uint64_t AWindow);
  static void SizeNativeWindow(uint64_t AWindow, int AWidth, int AHeight);
  static void ClientSizeOf(uint64_t AWindow, int& AWidth, int& AHeight);

  uint64_t FContainerHandle = 0;
  TTheater* FTheater;
  TKovaStage* FStage = nullptr;
  TKovaDesktopOptions FDesktopOptions;
  // Owned, bottom first.
  std::vector<TWinScreenAdapter*> FAdapters;
};

}  // namespace Kova
