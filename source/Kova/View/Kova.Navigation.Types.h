#pragma once
// The small values screens carry for navigation: the options a screen shows
// in its bar (title mode, actions, back button), the bundle of values a
// screen is handed when it is pushed, and the face of a part of a screen
// that keeps state of its own. Nothing here is shown on Windows: the stack
// manager reads the options and changes nothing. Main thread only.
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

// A part of a screen that saves and restores state of its own under a key.
class IKovaStateProvider {
public:
  virtual ~IKovaStateProvider() = default;
  virtual std::string GetStateKey() = 0;
  virtual void SaveState(TKovaStateBundle& ABundle) = 0;
  virtual void RestoreState(const TKovaStateBundle& ABundle) = 0;
};

}  // namespace Kova
