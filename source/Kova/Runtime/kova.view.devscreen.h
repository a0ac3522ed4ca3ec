#pragma once
// TKovaDevScreen: the developer diagnostics screen. A row with "Copy All" and
// a red dot shown while a crash report is pending, over seven tabs (Device,
// App, Storage, Memory, Crash, Exclusive, Inclusive), each a read-only text
// with its own "Copy" button. Every appearance rebuilds all seven texts; the
// Device tab's window size line also follows every resize of the window.
//  - The texts come from fourteen virtual providers; an application derives
//    its own screen and overrides those it has something to add.
//  - A text is made of sections: a rule of twenty box-drawing characters, the
//    title in capitals, the content indented by two blanks. An empty content
//    makes no section; every line break is CR LF.
//  - "Copy All" joins the seven texts with an empty line between each two.
// The framework's class is not registered under a route. On Windows its
// controls are the Windows controls; natively, the neutral model's.
// Main thread only.
#include <array>
#include <string>

#ifdef _WIN32
#include "Kova.View.Win.Screen.h"
#else
#include "Kova.View.Screen.h"
#endif

namespace Kova {

class TKovaButton;
class TKovaCanvas;
class TKovaMemo;
class TKovaPage;
class TKovaPageControl;

#ifdef _WIN32
using TKovaDevScreenBase = TWinScreen;
#else
using TKovaDevScreenBase = TKovaScreen;
#endif

class TKovaDevScreen : public TKovaDevScreenBase {
public:
  static constexpr int TabCount = 7;
  static constexpr int CrashTab = 4;

  using TKovaDevScreenBase::TKovaDevScreenBase;

  void BuildUI() override;
  void OnScreenDidAppear() override;

  // ATitle's section, appended to AText; nothing for an empty AContent.
  static void AppendSection(std::string& AText, const std::string& ATitle, const std::string& AContent);

  virtual std::string GetDeviceInfoText();
  virtual std::string GetAppInfoText();
  // A finished "Storage Paths" section, not a bare content.
  virtual std::string GetStoragePathsText();
  virtual std::string GetDeviceIdText();
  virtual std::string GetAppStaticInfoText();
  virtual std::string GetAppDynamicInfoText();
  virtual std::string GetAppDiagnosticsText();
  virtual std::string GetLoggingText();
  virtual std::string GetMemoryText();
  virtual std::string GetCrashText();
  virtual std::string GetExclusiveSpeedText();
  virtual std::string GetInclusiveSpeedText();
  virtual std::string GetExceptionsText();
  virtual std::string GetStartupErrors();

  TKovaPageControl* PageControl() const { return FPageControl; }
  TKovaCanvas* CrashIndicator() const { return FCrashIndicator; }
  TKovaMemo* Memo(int ATab) const { return FMemos.at(ATab); }
  // What "Copy All" copies.
  std::string AllText() const;

private:
  // The platform's controls.
  static TKovaLayout* NewLayout(TKovaObject* AOwner);
  static TKovaButton* NewButton(TKovaObject* AOwner);
  static TKovaCanvas* NewCanvas(TKovaObject* AOwner);
  static TKovaPageControl* NewPageControl(TKovaObject* AOwner);
  static TKovaMemo* NewMemo(TKovaObject* AOwner);

  TKovaMemo* CreateTabMemo(TKovaPage* APage);
  void PopulateTabs();
  std::string AssembleDeviceText();
  std::string AssembleAppText();
  // Rewrites the Device tab's window size line when the window's size changed.
  void FollowWindowSize();
  void UpdateCrashIndicator(bool AHasCrash);
  void CopyClick();
  void TabCopyClick(TCoreObject* Sender);
  void CrashIndicatorClick();

  TKovaLayout* FButtonPanel = nullptr;
  TKovaButton* FCopyButton = nullptr;
  TKovaCanvas* FCrashIndicator = nullptr;
  TKovaPageControl* FPageControl = nullptr;
  std::array<TKovaMemo*, TabCount> FMemos{};
  // The window size line the Device tab shows.
  std::string FShownWindowLine;
};

}  // namespace Kova
