#pragma once
// TWinMenuPresenter: the desktop's presenter, the navigation's default. It
// builds the default menu model (File, Edit, Go, Window, Help) and the main
// window's menu bar over it the first time it is needed, lists the
// destinations in the Go menu (the first five with Ctrl+1 to Ctrl+5, by their
// index in the manager's list) and runs menu commands and Ctrl keys through
// the bar.
//  - The bar goes on the window of its MenuStackManager (the theater's main
//    window); building without one, or with no window, raises.
//  - Every PopulateDestinations empties and refills the Go menu and rebuilds
//    the bar, so the command ids are handed out afresh each time.
//  - The model names the application and Exit asks it to quit: both raise
//    while no application (runtime) is started.
//  - Freed, it frees the bar (which leaves the window) before the model.
// Main thread only.
#include <memory>

#include "Kova.Navigation.Presenter.h"
#include "Kova.View.Win.MainMenu.h"

namespace Kova {

class TWinStackManager;

class TWinMenuPresenter : public TBaseDestinationPresenter {
public:
  using TBaseDestinationPresenter::TBaseDestinationPresenter;

  TWinStackManager* MenuStackManager = nullptr;
  // Nil until the bar is built.
  TKovaMenuModel* MenuModel() const { return FMenuModel.get(); }
  TWinMainMenu* MainMenu() const { return FMainMenu.get(); }

  void PopulateDestinations(const TKovaDestinationList& ADestinations) override;
  bool HandleMenuCommand(uint16_t ACommandId) override;
  bool HandleCtrlAccelerator(uint16_t AVirtualKey) override;

protected:
  void AddDestinationItem(int AIndex, TKovaDestination* ADestination) override;
  void RemoveAllItems() override;
  void UpdateActiveItem(int AIndex) override;
  void UpdateBadgeItem(int AIndex, const std::string& ABadgeText) override;
  void BeforeDestruction() override;

private:
  void EnsureMainMenu();
  TWinMainMenu& RequireMainMenu();
  TKovaMenu& RequireGoMenu();
  void BuildDefaultMenuModel();
  void DoQuit();
  void DoAbout();

  std::unique_ptr<TKovaMenuModel> FMenuModel;
  std::unique_ptr<TWinMainMenu> FMainMenu;
  TKovaMenu* FGoMenu = nullptr;
};

}  // namespace Kova
