#pragma once
// TTheater: the platform-neutral model of one top-level window. It lists its
// stages in creation order (a platform creates them and their content views
// with an owner of its choice; the list owns nothing, and a stage freed by
// any road leaves it), knows the active stage
// and hands every request about the content to it: key, size and
// content-area handlers, app chrome, the content view. Without an active
// stage handler reads answer nil and writes are dropped.
//  - CreateStage names each stage and its content view by the first free
//    number from the listed stages + 1 upward, so names never collide with
//    what the theater still owns.
//  - Hiding saves each stage's visibility and hides it; the next show restores
//    exactly those (a stage created meanwhile stays hidden). Hiding again
//    before that show keeps what was saved.
//  - Operations that need a real window raise ENotImplemented here, answer 0
//    or do nothing; the platform theater overrides them.
// Main thread only.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Kova.View.Stage.h"

namespace Kova {

class TTheater;

using TTheaterCloseEvent = std::function<void(TCoreObject* sender, bool& canClose)>;
using TTheaterFocusEvent = std::function<void(TCoreObject* sender, bool focused)>;

// A size in whole units.
struct TGlassSize {
  int Width = 0;
  int Height = 0;
};

// Base of the theater's window-chrome settings: their owner is the theater.
class TTheaterSettings : public TOwnerNotifiedSettings {
public:
  explicit TTheaterSettings(TTheater* AOwner);

protected:
  TTheater* FOwner;
};

class TAppKitTheaterSettings : public TTheaterSettings {
public:
  using TTheaterSettings::TTheaterSettings;
  bool TitleBarTransparent() const { return FTitleBarTransparent; }
  bool TitleBarHidden() const { return FTitleBarHidden; }
  bool FullSizeContentView() const { return FFullSizeContentView; }
  bool TrafficLightsHidden() const { return FTrafficLightsHidden; }
  void SetTitleBarTransparent(bool Value);
  void SetTitleBarHidden(bool Value);
  void SetFullSizeContentView(bool Value);
  void SetTrafficLightsHidden(bool Value);

protected:
  void OwnerNotified() override;

private:
  bool FTitleBarTransparent = false;
  bool FTitleBarHidden = false;
  bool FFullSizeContentView = false;
  bool FTrafficLightsHidden = false;
};

class TWinTheaterSettings : public TTheaterSettings {
public:
  using TTheaterSettings::TTheaterSettings;
  bool DarkTitleBar() const { return FDarkTitleBar; }
  bool MicaBackdrop() const { return FMicaBackdrop; }
  bool ExtendFrameIntoClient() const { return FExtendFrameIntoClient; }
  void SetDarkTitleBar(bool Value);
  void SetMicaBackdrop(bool Value);
  void SetExtendFrameIntoClient(bool Value);

protected:
  void OwnerNotified() override;

private:
  bool FDarkTitleBar = false;
  bool FMicaBackdrop = false;
  bool FExtendFrameIntoClient = false;
};

class TTheater : public TKovaObject {
public:
  explicit TTheater(TKovaObject* AOwner);

  TAppKitTheaterSettings* AppKit() const { return FAppKit; }
  TWinTheaterSettings* Windows() const { return FWindows; }
  TKovaMonitor* Monitor() const { return GetMonitor(); }
  bool ActivateOnShow() const { return FActivateOnShow; }
  void ActivateOnShow(bool value) { FActivateOnShow = value; }
  const std::vector<TKovaStage*>& Stages() const { return FStages; }
  const std::string& Caption() const { return FCaption; }
  TWindowState WindowState() const { return FWindowState; }
  bool Visible() const { return FVisible; }
  TKovaStage* ActiveStage() const { return FActiveStage; }

  // Stored only; nothing reads the id or raises the three handlers.
  std::string TheaterId;
  TTheaterCloseEvent OnCloseRequest;
  TTheaterFocusEvent OnFocusChanged;
  TNotifyEvent OnMoved;
  // The smallest client area the user may size the window to, in points; 0
  // leaves that side to the system.
  KovaPoints MinClientWidth = 0;
  KovaPoints MinClientHeight = 0;

  // The active stage's content view; nil without an active stage.
  TKovaView* GetContentView() const;
  // Raises without an active stage.
  void SetContentView(TKovaView* Value);
  bool GetKeyPreview() const { return FKeyPreview; }
  // Reaches every listed stage.
  void SetKeyPreview(bool Value);
  TAlphaColor GetColor() const { return FColor; }
  // Reaches every listed stage.
  void SetColor(TAlphaColor Value);
  // Always 0: no platform supplies a value. The client size is ClientWidth and ClientHeight.
  KovaPoints GetWidth() const;
  KovaPoints GetHeight() const;
  TKeyEvent GetOnKeyDown() const;
  TKeyEvent GetOnKeyUp() const;
  TKeyPressEvent GetOnKeyPress() const;
  TWindowSizeChangeEvent GetOnSizeChanged() const;
  TContentAreaChangeEvent GetOnContentAreaChanged() const;
  void SetOnKeyDown(const TKeyEvent& Value);
  void SetOnKeyUp(const TKeyEvent& Value);
  void SetOnKeyPress(const TKeyPressEvent& Value);
  void SetOnSizeChanged(const TWindowSizeChangeEvent& Value);
  void SetOnContentAreaChanged(const TContentAreaChangeEvent& Value);

  virtual void AppKitTheaterSettingsChanged();
  virtual void WinTheaterSettingsChanged();
  virtual TKovaMonitor* GetMonitor() const;
  // Existing stages keep their caption; new ones take this one.
  virtual void SetCaption(const std::string& Value);
  virtual void SetWindowState(TWindowState Value);
  virtual void SetVisible(bool Value);
  virtual void SetActiveStage(TKovaStage* Value);
  virtual TKovaStage* CreateStageInstance();
  virtual TKovaView* CreateContentViewInstance();
  // A new stage attached to this theater, with its content view and this
  // theater's settings, listed; the first one becomes active. When a step
  // raises, the stage and view made so far are freed and nothing is listed.
  virtual TKovaStage* CreateStage();
  // Frees the stage at once; nil does nothing. Releasing the active stage
  // leaves the theater without one.
  virtual void ReleaseStage(TKovaStage* AStage);
  // Takes a stage off the lists (and from being active); a stage of this
  // theater calls it as it is freed, however that comes about.
  void ForgetStage(TKovaStage* AStage);
  virtual void Activate();
  virtual void Deactivate();
  virtual void Show();
  virtual void Hide();
  virtual void SetBounds(KovaPoints ALeading, KovaPoints ATop, KovaPoints AWidth, KovaPoints AHeight);
  virtual void SetPosition(KovaPoints ALeading, KovaPoints ATop);
  virtual void Maximize();
  virtual void* GetNativeWindowHandle() const;
  // The client size in points, rounded half to even.
  virtual TGlassSize GetGlassSize() const;
  virtual bool TakeScreenshot(const std::string& AIdentifier, const std::string& ADescription);
  // For a long step on the main thread: the window paints what waits to be
  // painted, now, and takes nothing else meanwhile (no input, timer or posted
  // procedure runs). Nothing here.
  virtual void RepaintWhileBusy();
  // Runs AProc now or, asked from inside RepaintWhileBusy, once the busy step
  // is over: nothing but painting runs inside such a step. At once here.
  virtual void RunWhenNotBusy(std::function<void()> AProc);
  // The learner's keys and clicks that wait in the queue are dropped: they
  // were made before what is shown now was seen. A quit request among them
  // (Alt+F4) still comes, after. Nothing here.
  virtual void DropQueuedInput();
  virtual KovaPoints ClientWidth() const;
  virtual KovaPoints ClientHeight() const;
  virtual void SetAppChromeHeight(const std::string& AId, TKovaEdge AEdge, KovaPoints AHeight);
  virtual void ClearAppChrome(const std::string& AId);
  virtual KovaPoints GetAppChromeHeight(TKovaEdge AEdge) const;
  // Both raise for a nil state manager; nothing is saved or read.
  virtual void SaveState(TCoreObject* AStateManager);
  virtual bool RestoreState(TCoreObject* AStateManager);

protected:
  void BeforeDestruction() override;

  std::vector<TKovaStage*> FStages;

private:
  // The name for the first number from AFirst upward (AFirstName for 1, else
  // ANumberedFormat with the number) that no component of this theater holds.
  std::string FreeName(const std::string& AFirstName, const char* ANumberedFormat, int AFirst) const;

  TAppKitTheaterSettings* FAppKit = nullptr;
  TWinTheaterSettings* FWindows = nullptr;
  std::map<TKovaStage*, bool> FStageVisibilityBeforeHide;
  std::string FCaption;
  TWindowState FWindowState = wsNormal;
  bool FVisible = false;
  bool FActivateOnShow = true;
  TKovaStage* FActiveStage = nullptr;
  TAlphaColor FColor = 0;
  bool FKeyPreview = false;
};

}  // namespace Kova
