#pragma once
// The small values screens carry for navigation: the options a screen shows
// in its bar (title mode, actions, back button) and the bundle of values a
// screen is handed when it is pushed. Nothing here is shown on Windows: the
// stack manager reads the options and changes nothing. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace Kova {

enum TLargeTitleMode : uint8_t { ltAutomatic, ltAlways, ltNever };
enum TActionPosition : uint8_t { apLeft, apRight };

// One button of a screen's bar.
struct TKovaAction {
  std::string Title;
  std::string Icon;
  std::function<void()> OnExecute;
  TActionPosition Position = apRight;
  bool Enabled = true;
  bool Destructive = false;
};

using TKovaActionList = std::vector<std::unique_ptr<TKovaAction>>;

class TKovaNavigationOptions {
public:
  TLargeTitleMode LargeTitleMode = ltAutomatic;
  std::string BackButtonTitle;
  bool HidesBackButton = false;

  TKovaActionList& PrimaryActions() { return FPrimaryActions; }
  TKovaActionList& SecondaryActions() { return FSecondaryActions; }

private:
  TKovaActionList FPrimaryActions;
  TKovaActionList FSecondaryActions;
};

// Values by text key, handed to a screen before it is built.
struct TKovaStateBundle {
  using TValue = std::variant<bool, int64_t, double, std::string>;
  std::map<std::string, TValue> Data;
  int Version = 1;
};

}  // namespace Kova
