/*
 * Lists the destinations as items of the Go menu in a native menu bar and runs the commands and
 * Ctrl keys that reach it. RequireMainMenu and RequireGoMenu both go through EnsureMainMenu, so
 * whichever is called first builds the model and the bar. Items are changed in the model, and
 * PopulateDestinations then updates the bar from it. The bar and FGoMenu both point into
 * FMenuModel, so the model has to outlive them.
 */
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
  KOVA_TRACK();
  if (FMainMenu) return;
  if (!MenuStackManager) throw Exception("TWinMenuPresenter.EnsureMainMenu: MenuStackManager not assigned");
  void* window = MenuStackManager->WindowHandle();
  if (!window) throw Exception("TWinMenuPresenter.EnsureMainMenu: MenuStackManager has invalid window handle");
  // The model comes first because the bar is made over it, and only after both checks, so a
  // missing window leaves nothing built.
  BuildDefaultMenuModel();
  FMainMenu = std::make_unique<TWinMainMenu>(window, FMenuModel.get());
  FMainMenu->Build();
}

TWinMainMenu& TWinMenuPresenter::RequireMainMenu() {
  KOVA_TRACK();
  EnsureMainMenu();
  if (!FMainMenu) throw Exception("TWinMenuPresenter.RequireMainMenu: main menu is not initialized");
  return *FMainMenu;
}

TKovaMenu& TWinMenuPresenter::RequireGoMenu() {
  KOVA_TRACK();
  EnsureMainMenu();
  if (!FGoMenu) throw Exception("TWinMenuPresenter.RequireGoMenu: Go menu is not available");
  return *FGoMenu;
}

void TWinMenuPresenter::BuildDefaultMenuModel() {
  KOVA_TRACK();
  if (!StartedViewApplication()) throw Exception("TWinMenuPresenter.BuildDefaultMenuModel: runtime not started");
  const TAppNameFunction appName = AppNameFunction.load();
  // Held locally until complete, so FMenuModel is never a half-filled model.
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
  // Points into the model, so it has to stay valid while Window and Help are added. Moving the
  // unique_ptr below does not move the model itself.
  FGoMenu = &model->AddMenu("Go");
  model->AddMenu("Window").AddItem("Minimize", nullptr).WithShortcut("M", true, false, false);
  // Without a name function the title is just "About " with nothing after it.
  model->AddMenu("Help").AddItem("About " + (appName ? appName() : std::string()), [this] { DoAbout(); });
  FMenuModel = std::move(model);
}

void TWinMenuPresenter::AddDestinationItem(int AIndex, TKovaDestination* ADestination) {
  KOVA_TRACK();
  // The index is captured by value, so the item reports the manager's index whatever its place in
  // the menu.
  TKovaMenuItem& item = RequireGoMenu().AddItem(ADestination->Title, [this, AIndex] { DoDestinationSelected(AIndex); });
  // Index 0 gets Ctrl+1 and index 4 gets Ctrl+5; index 5 gets none. If a filter hides index 1,
  // index 2 still has Ctrl+3.
  if (AIndex < kShortcutDestinations) item.WithShortcut(std::to_string(AIndex + 1), true, false, false);
}

void TWinMenuPresenter::RemoveAllItems() {
  KOVA_TRACK();
  // Empties the Go menu alone; the other menus keep the items they were built with.
  RequireGoMenu().Items().clear();
}

void TWinMenuPresenter::UpdateActiveItem(int AIndex) {
  KOVA_TRACK();
  // The menu does not mark the shown destination.
  (void)AIndex;
}

void TWinMenuPresenter::UpdateBadgeItem(int AIndex, const std::string& ABadgeText) {
  KOVA_TRACK();
  // The menu shows no badges.
  (void)AIndex, (void)ABadgeText;
}

void TWinMenuPresenter::PopulateDestinations(const TKovaDestinationList& ADestinations) {
  KOVA_TRACK();
  TBaseDestinationPresenter::PopulateDestinations(ADestinations);
  // Done once after the whole refill, since the items added above are so far only in the model.
  RequireMainMenu().Update();
}

bool TWinMenuPresenter::HandleMenuCommand(uint16_t ACommandId) {
  KOVA_TRACK();
  // Builds the bar if there is none yet, so it raises when MenuStackManager is not set.
  return RequireMainMenu().HandleCommand(ACommandId);
}

bool TWinMenuPresenter::HandleCtrlAccelerator(uint16_t AVirtualKey) {
  KOVA_TRACK();
  return RequireMainMenu().ExecuteCtrlAccelerator(AVirtualKey);
}

void TWinMenuPresenter::DoQuit() {
  KOVA_TRACK();
  IViewApplication* application = StartedViewApplication();
  if (!application) throw Exception("TWinMenuPresenter.DoQuit: runtime not started");
  application->RequestQuit();
}

void TWinMenuPresenter::DoAbout() { KOVA_TRACK(); }

void TWinMenuPresenter::BeforeDestruction() {
  KOVA_TRACK();
  // The bar leaves the window before its model goes.
  FMainMenu.reset();
  // Points into the model, so it is dropped before the model is freed.
  FGoMenu = nullptr;
  FMenuModel.reset();
  TBaseDestinationPresenter::BeforeDestruction();
}

}  // namespace Kova
