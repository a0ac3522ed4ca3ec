#pragma once
// TQuilloDeveloperScreen: the "developer" tab ("quillo.developer"): the
// framework's diagnostics screen with the product's state added: the
// developer-panel switch, where the deck, the learner's database and the
// event log lie (listed whether or not they exist yet), whether the
// databases are loaded, the learner and the deck, and the start-up and
// database errors, which head the "App" tab. Main thread only.
#include "kova.view.devscreen.h"

namespace Quillo {

class TQuilloDeveloperScreen : public Kova::TKovaDevScreen {
public:
  static constexpr const char* Route = "quillo.developer";

  using TKovaDevScreen::TKovaDevScreen;

  std::string GetAppInfoText() override;
  std::string GetStoragePathsText() override;
  std::string GetAppStaticInfoText() override;
  std::string GetAppDynamicInfoText() override;
  std::string GetStartupErrors() override;
};

}  // namespace Quillo
