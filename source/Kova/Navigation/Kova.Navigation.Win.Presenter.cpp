#include "Kova.Navigation.Win.Presenter.h"

#include "Kova.Navigation.Win.StackManager.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Storage.h"
#include "Kova.View.Stage.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// Destinations from this index on get no Ctrl+digit.
constexpr int kShortcutDestinations = 5;
}  // namespace

void TWinMenuPresenter::EnsureMainMenu() {
  KOVA_TRACK_CHECKED("TWinMenuPresenter.EnsureMainMenu");
  if (FMainMenu) return;
  if (!MenuStackManager) throw Exception("TWinMenuPresenter.EnsureMainMenu: MenuStackManager not assigned");
  void* window = MenuStackManager->WindowHandle();
  if (!window) throw Exception("TWinMenuPresenter.EnsureMainMenu: MenuStackManager has invalid window handle");
  BuildDefaultMenuModel();
  FMainMenu = std::make_unique<TWinMainMenu>(window, FMenuModel.get());
  FMainMenu->Build();
}

TWinMainMenu& TWinMenuPresenter::RequireMainMenu() {
  KOVA_TRACK_CHECKED("TWinMenuPresenter.RequireMainMenu");
  EnsureMainMenu();
  if (!FMainMenu) throw Exception("TWinMenuPresenter.RequireMainMenu: main menu is not initialized");
  return *FMainMenu;
}

TKovaMenu& TWinMenuPresenter::RequireGoMenu() {
  KOVA_TRACK_CHECKED("TWinMenuPresenter.RequireGoMenu");
  EnsureMainMenu();
  if (!FGoMenu) throw Exception("TWinMenuPresenter.RequireGoMenu: Go menu is not available");
  return *FGoMenu;
}

void TWinMenuPresenter::BuildDefaultMenuModel() {
  KOVA_TRACK_CHECKED("TWinMenuPresenter.BuildDefaultMenuModel");
  if (!StartedViewApplication()) throw Exception("TWinMenuPresenter.BuildDefaultMenuModel: runtime not started");
  const TAppNameFunction appName = AppNameFunction.load();
  auto model = std::make_unique<TKovaMenuModel>();
  model->AddMenu("File").AddItem("Exit", [this] { DoQuit(); });
  TKovaMenu& edit = model->AddMenu("Edit");
  edit.AddItem("Undo", nullptr).WithShortcut("Z", true, false, false);
  edit.AddItem("Redo", nullptr).WithShortcut("Z", true, true, false);
  edit.AddSeparator();
  edit.AddItem("Cut", nullptr).WithShortcut("X", true, false, false);
  edit.AddItem("Copy", nullptr).WithShortcut("C", true, false, false);
  edit.AddItem("Paste", nullptr).WithShortcut("V", true, false, false);
  edit.AddSeparator();
  edit.AddItem("Select All", nullptr).WithShortcut("A", true, false, false);
  FGoMenu = &model->AddMenu("Go");
  model->AddMenu("Window").AddItem("Minimize", nullptr).WithShortcut("M", true, false, false);
  model->AddMenu("Help").AddItem("About " + (appName ? appName() : std::string()), [this] { DoAbout(); });
  FMenuModel = std::move(model);
}

void TWinMenuPresenter::AddDestinationItem(int AIndex, TKovaDestination* ADestination) {
  KOVA_TRACK_CHECKED("TWinMenuPresenter.AddDestinationItem");
  TKovaMenuItem& item = RequireGoMenu().AddItem(ADestination->Title, [this, AIndex] { DoDestinationSelected(AIndex); });
  if (AIndex < kShortcutDestinations) item.WithShortcut(std::to_string(AIndex + 1), true, false, false);
}

void TWinMenuPresenter::RemoveAllItems() {
  KOVA_TRACK_CHECKED("TWinMenuPresenter.RemoveAllItems");
  RequireGoMenu().Items().clear();
}

void TWinMenuPresenter::UpdateActiveItem(int AIndex) {
  KOVA_TRACK_CHECKED("TWinMenuPresenter.UpdateActiveItem");
  // The menu does not mark the shown destination.
  (void)AIndex;
}

void TWinMenuPresenter::UpdateBadgeItem(int AIndex, const std::string& ABadgeText) {
  KOVA_TRACK_CHECKED("TWinMenuPresenter.UpdateBadgeItem");
  // The menu shows no badges.
  (void)AIndex, (void)ABadgeText;
}

void TWinMenuPresenter::PopulateDestinations(const TKovaDestinationList& ADestinations) {
  KOVA_TRACK_CHECKED("TWinMenuPresenter.PopulateDestinations");
  TBaseDestinationPresenter::PopulateDestinations(ADestinations);
  RequireMainMenu().Update();
}

bool TWinMenuPresenter::HandleMenuCommand(uint16_t ACommandId) {
  KOVA_TRACK_CHECKED("TWinMenuPresenter.HandleMenuCommand");
  return RequireMainMenu().HandleCommand(ACommandId);
}

bool TWinMenuPresenter::HandleCtrlAccelerator(uint16_t AVirtualKey) {
  KOVA_TRACK_CHECKED("TWinMenuPresenter.HandleCtrlAccelerator");
  return RequireMainMenu().ExecuteCtrlAccelerator(AVirtualKey);
}

void TWinMenuPresenter::DoQuit() {
  KOVA_TRACK_CHECKED("TWinMenuPresenter.DoQuit");
  IViewApplication* application = StartedViewApplication();
  if (!application) throw Exception("TWinMenuPresenter.DoQuit: runtime not started");
  application->RequestQuit();
}

void TWinMenuPresenter::DoAbout() { KOVA_TRACK_CHECKED("TWinMenuPresenter.DoAbout"); }

void TWinMenuPresenter::BeforeDestruction() {
  KOVA_TRACK_CHECKED("TWinMenuPresenter.BeforeDestruction");
  // The bar leaves the window before its model goes.
  FMainMenu.reset();
  FGoMenu = nullptr;
  FMenuModel.reset();
  TBaseDestinationPresenter::BeforeDestruction();
}

}  // namespace Kova
