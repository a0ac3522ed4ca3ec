#pragma once
// TKovaStage: the content host inside a theater's window. It holds one content
// view and decides which part of its area that view may use: app chrome
// entries reserve height at the top or bottom edge (per edge the largest
// entry counts, entries do not add up) and a shown on-screen keyboard takes
// height from the bottom. A client-aligned content view gets that area as the
// stage's padding, any other view as explicit bounds.
//  - Every change of chrome or keyboard recomputes the content area at once.
//  - The stage keeps a registry of controls by ID (ASCII case ignored); the
//    control model registers and unregisters the IDs of controls below it.
//  - It registers with the application (the runtime) for zoom changes while
//    it lives, when the application had started at its creation.
//  - Closing its window starts the global shutdown only when it is the active
//    stage of the process's only theater.
//  - Freed, it leaves its theater's lists; its content view, freed, leaves it.
// The settings objects only store values and tell the stage of a change; no
// stage here reacts. Main thread only.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Kova.Platform.Strings.h"
#include "Kova.View.View.h"
#include "zorit.tracking.h"

namespace Kova {

class TKovaMonitor;
class TKovaStage;
class TTheater;

enum TWindowPosition : uint8_t {
  wpDesigned, wpDefault, wpDefaultPosOnly, wpDefaultSizeOnly, wpScreenCenter, wpDesktopCenter
};
// Scoped: the control's TBorderStyle holds the same value names.
enum class TWindowBorderStyle : uint8_t { bsSizeable, bsSingle, bsNone, bsToolWindow };
enum TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };
enum class TScreenOrientation : uint8_t { Portrait, Landscape, InvertedPortrait, InvertedLandscape };

using TWindowMoveEvent = std::function<void(TCoreObject* sender, KovaPoints newLeading, KovaPoints newTop)>;
using TOrientationChangeEvent = std::function<void(TCoreObject* sender, TScreenOrientation newOrientation)>;
using TKeyboardStateChangeEvent =
    std::function<void(TCoreObject* sender, bool keyboardVisible, KovaPoints keyboardHeight)>;

// Settings that store values and tell their owner when one changes.
class TOwnerNotifiedSettings : public TKovaObject {
public:
  using TKovaObject::TKovaObject;

protected:
  // Stores a value that differs and then calls OwnerNotified.
  template <class T>
  void Change(T& AField, T AValue) {
    KOVA_TRACK();
    if (AField == AValue) return;
    AField = AValue;
    OwnerNotified();
  }
  virtual void OwnerNotified() = 0;
};

// Base of the stage's settings objects: their owner is the stage.
class TStageSettings : public TOwnerNotifiedSettings {
public:
  explicit TStageSettings(TKovaStage* AOwner);

protected:
  TKovaStage* FOwner;
};

// Base of the bar settings that only switch their bar on or off.
class TVisibleBarSettings : public TStageSettings {
public:
  using TStageSettings::TStageSettings;
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);

private:
  bool FVisible = true;
};

class TSystemStripSettings : public TVisibleBarSettings {
public:
  using TVisibleBarSettings::TVisibleBarSettings;
  // Stored only.
  TSystemStripStyle Style = TSystemStripStyle::Default;

protected:
  void OwnerNotified() override;
};

class TNavigationBarSettings : public TVisibleBarSettings {
public:
  using TVisibleBarSettings::TVisibleBarSettings;

protected:
  void OwnerNotified() override;
};

class TTabBarSettings : public TVisibleBarSettings {
public:
  using TVisibleBarSettings::TVisibleBarSettings;

protected:
  void OwnerNotified() override;
};

class TImmersiveSettings : public TStageSettings {
public:
  using TStageSettings::TStageSettings;
  bool Active() const { return FActive; }
  void SetActive(bool Value);
  // Called with the settings after the stage heard of a change.
  TNotifyEvent OnChanged;

protected:
  void OwnerNotified() override;

private:
  bool FActive = false;
};

class TUIKitStageSettings : public TStageSettings {
public:
  using TStageSettings::TStageSettings;
  bool HomeIndicatorAutoHide() const { return FHomeIndicatorAutoHide; }
  bool PrefersLargeTitles() const { return FPrefersLargeTitles; }
  bool NavigationBarTranslucent() const { return FNavigationBarTranslucent; }
  bool TabBarTranslucent() const { return FTabBarTranslucent; }
  bool HidesBarsOnTap() const { return FHidesBarsOnTap; }
  bool HidesBarsOnSwipe() const { return FHidesBarsOnSwipe; }
  void SetHomeIndicatorAutoHide(bool Value);
  void SetPrefersLargeTitles(bool Value);
  void SetNavigationBarTranslucent(bool Value);
  void SetTabBarTranslucent(bool Value);
  void SetHidesBarsOnTap(bool Value);
  void SetHidesBarsOnSwipe(bool Value);

protected:
  void OwnerNotified() override;

private:
  bool FHomeIndicatorAutoHide = false;
  bool FPrefersLargeTitles = false;
  bool FNavigationBarTranslucent = false;
  bool FTabBarTranslucent = false;
  bool FHidesBarsOnTap = false;
  bool FHidesBarsOnSwipe = false;
};

class TAndroidStageSettings : public TStageSettings {
public:
  using TStageSettings::TStageSettings;
  bool GestureBarHidden() const { return FGestureBarHidden; }
  bool GestureBarTranslucent() const { return FGestureBarTranslucent; }
  bool GestureBarContrastEnforced() const { return FGestureBarContrastEnforced; }
  bool ImmersiveSticky() const { return FImmersiveSticky; }
  bool FitsSystemWindows() const { return FFitsSystemWindows; }
  void SetGestureBarHidden(bool Value);
  void SetGestureBarTranslucent(bool Value);
  void SetGestureBarContrastEnforced(bool Value);
  void SetImmersiveSticky(bool Value);
  void SetFitsSystemWindows(bool Value);
  // Stored only.
  TAlphaColor GestureBarColor = 0;

protected:
  void OwnerNotified() override;

private:
  bool FGestureBarHidden = false;
  bool FGestureBarTranslucent = false;
  bool FGestureBarContrastEnforced = false;
  bool FImmersiveSticky = false;
  bool FFitsSystemWindows = false;
};

// Stored only; nothing updates them.
class TSafeAreaInsets : public TKovaObject {
public:
  using TKovaObject::TKovaObject;
  KovaPoints Top = 0;
  KovaPoints Bottom = 0;
  KovaPoints Leading = 0;
  KovaPoints Trailing = 0;
};

// Registry and chrome keys ignore ASCII case.
using TControlRegistry = std::map<std::string, TKovaControl*, TTextLess>;
using TAppChromeEntries = std::map<std::string, TAppChromeEntry, TTextLess>;

class TKovaStage : public TKovaView {
public:
  explicit TKovaStage(TKovaObject* AOwner);
  TKovaStage(TKovaObject* AOwner, KovaPoints X, KovaPoints Y, KovaPoints AWidth, KovaPoints AHeight);

  TWindowPosition Position() const { return FPosition; }
  bool KeyboardVisible() const { return FKeyboardVisible; }
  KovaPoints KeyboardHeight() const { return FKeyboardHeight; }
  // Key strokes reaching native child windows go to this stage's key handlers first.
  bool KeyPreview() const { return FKeyPreview; }
  void KeyPreview(bool value) { FKeyPreview = value; }
  TWindowBorderStyle BorderStyle() const { return FBorderStyle; }
  TWindowState WindowState() const { return FWindowState; }
  TKovaView* ContentView() const { return FContentView; }
  // Nil here; a platform stage sets its monitor.
  TKovaMonitor* Monitor() const { return FMonitor; }
  bool ActivateOnShow() const { return FActivateOnShow; }
  void ActivateOnShow(bool value) { FActivateOnShow = value; }
  TTheater* Theater() const { return FTheater; }
  TSystemStripSettings* SystemStrip() const { return FSystemStrip; }
  TNavigationBarSettings* NavigationBar() const { return FNavigationBar; }
  TTabBarSettings* TabBar() const { return FTabBar; }
  TImmersiveSettings* Immersive() const { return FImmersive; }
  TSafeAreaInsets* SafeAreaInsets() const { return FSafeAreaInsets; }
  TUIKitStageSettings* UIKit() const { return FUIKit; }
  TAndroidStageSettings* Android() const { return FAndroid; }
  // Read-only view of the registered controls.
  const TControlRegistry& ControlRegistry() const { return FControlRegistry; }

  // The stage's click is the control's OnClick, called by DoClick.
  TWindowSizeChangeEvent OnSizeChanged;
  TWindowMoveEvent OnMoved;
  TOrientationChangeEvent OnOrientationChanged;
  TKeyboardStateChangeEvent OnKeyboardStateChanged;
  TContentAreaChangeEvent OnContentAreaChanged;

  void SetTheater(TTheater* ATheater);
  // Ignores an empty ID and a nil control; a later control under the same ID replaces the earlier.
  void RegisterControl(const std::string& ID, TKovaControl* Control);
  void UnregisterControl(const std::string& ID);
  // Takes out the entries of ABranch and of the controls below it, where they
  // still name those controls: the branch is leaving this stage's tree.
  void UnregisterBranch(TKovaControl* ABranch);
  // Replaces the entry under AId and recomputes the content area.
  void SetAppChromeHeight(const std::string& AId, TKovaEdge AEdge, KovaPoints AHeight);
  // An unknown id changes nothing and raises no event.
  void ClearAppChrome(const std::string& AId);
  // The largest height at that edge; 0 without entries.
  KovaPoints GetAppChromeHeight(TKovaEdge AEdge) const;

  virtual void DoClick();
  virtual void SetPosition(TWindowPosition Value);
  virtual void SetBorderStyle(TWindowBorderStyle Value);
  virtual void SetWindowState(TWindowState Value);
  // A view that is not client-aligned loses its align kind and is placed at
  // once; nil only forgets the view, and so does freeing it.
  virtual void SetContentView(TKovaView* Value);
  virtual void DoOrientationChanged(TScreenOrientation NewOrientation);
  virtual void DoKeyboardStateChanged(bool AKeyboardVisible, KovaPoints AKeyboardHeight);
  // Nothing when the size is the stage's own.
  virtual void UpdateLayoutForSizeChange(KovaPoints AWidth, KovaPoints AHeight);
  virtual void UpdateLayoutForKeyboard(bool AVisible, KovaPoints AHeight);
  // Padding from chrome and keyboard, the content view fitted, then OnContentAreaChanged.
  virtual void RefreshContentArea();
  virtual void SystemStripSettingsChanged();
  virtual void NavigationBarSettingsChanged();
  virtual void TabBarSettingsChanged();
  virtual void ImmersiveSettingsChanged();
  virtual void UIKitStageSettingsChanged();
  virtual void AndroidStageSettingsChanged();
  // The layout step, then OnSizeChanged (also for an unchanged size).
  virtual void DoSizeChanged(KovaPoints NewWidth, KovaPoints NewHeight);
  virtual void DoMoved(KovaPoints NewLeading, KovaPoints NewTop);
  virtual bool TakeScreenshot(const std::string& Identifier, const std::string& Description) = 0;
  virtual void PositionContentView();
  // The stage's area less chrome and keyboard; the height never goes below 0
  // for the keyboard, the width is never reduced.
  virtual TKovaRect CalculateAvailableRect() const;
  // The platform attaches the stage to its theater's window here.
  virtual void AttachToTheater() = 0;
  virtual void Activate();
  virtual void Maximize();
  // Raises while no runtime is started.
  virtual void ProcessWindowClose();

  bool IsTopLevelWindow() const override;

protected:
  void AfterConstruction() override;
  void BeforeDestruction() override;
  // Forgets the content view when it is freed.
  void Notification(TKovaComponent* AComponent, TOperation operation) override;

  TKovaMonitor* FMonitor = nullptr;

private:
  bool FKeyboardVisible = false;
  KovaPoints FKeyboardHeight = 0;
  bool FKeyPreview = false;
  bool FActivateOnShow = true;
  TWindowBorderStyle FBorderStyle = TWindowBorderStyle::bsSizeable;
  TWindowState FWindowState = wsNormal;
  TKovaView* FContentView = nullptr;
  TControlRegistry FControlRegistry;
  TAppChromeEntries FContentChrome;
  TTheater* FTheater = nullptr;
  TSystemStripSettings* FSystemStrip = nullptr;
  TNavigationBarSettings* FNavigationBar = nullptr;
  TTabBarSettings* FTabBar = nullptr;
  TImmersiveSettings* FImmersive = nullptr;
  TSafeAreaInsets* FSafeAreaInsets = nullptr;
  TUIKitStageSettings* FUIKit = nullptr;
  TAndroidStageSettings* FAndroid = nullptr;
  TWindowPosition FPosition = wpDesigned;
};

// What the view asks of the application above it (the runtime): the stages
// that follow the zoom, the theaters of the process, the quit the user asks
// for, whether closing the window only hides it, the Ctrl shortcuts the
// theater window offers before its stage sees them, and a screen's wish for
// immersive mode. The runtime's unit fills
// in both functions at start-up: ViewApplicationFunction answers the started
// application and raises while none is started, ViewApplicationStartedFunction
// answers whether one is. Without them the view has no application: it
// registers nothing, asks nothing and closes as if alone.
class IViewApplication {
public:
  virtual void RegisterStage(TKovaStage* AStage) = 0;
  virtual void UnregisterStage(TKovaStage* AStage) = 0;
  virtual void NotifyZoomChanged() = 0;
  virtual std::vector<TTheater*>& Theaters() = 0;
  virtual void RequestQuit() = 0;
  virtual bool HidesOnClose() = 0;
  // True when the application took the key (Ctrl held).
  virtual bool HandleCtrlAccelerator(uint16_t AVirtualKey) = 0;
  // A screen's changed wish for immersive mode.
  virtual void SetImmersiveMode(bool AEnabled, bool AAnimated) = 0;

protected:
  ~IViewApplication() = default;
};

using TViewApplicationFunction = IViewApplication& (*)();
using TViewApplicationStartedFunction = bool (*)();
extern std::atomic<TViewApplicationFunction> ViewApplicationFunction;
extern std::atomic<TViewApplicationStartedFunction> ViewApplicationStartedFunction;

// The started application, or nullptr.
IViewApplication* StartedViewApplication();
// The application whether started or not, so that asking it raises while
// none is; nullptr without the functions.
IViewApplication* CurrentViewApplication();

}  // namespace Kova
