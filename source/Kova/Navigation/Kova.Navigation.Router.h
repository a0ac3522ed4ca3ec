#pragma once
// TKovaRouter: the runtime's router, kept for routes from paths to screens
// and for the system's entry points (file types, notifications, shortcuts,
// share targets). Its tables stay empty: nothing adds a route or an entry
// and it matches nothing yet. The runtime makes it on first use and frees it.
// TKovaRoute: one route as the router would keep it.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Kova.Core.ObjectUnit.h"

namespace Kova {

struct TKovaRoute {
  std::string Path;
  std::string ScreenId;
  std::string ParentPath;
  bool RequiresAuth = false;
  std::vector<std::string> ParamNames;
};

class TKovaRouter : public TCoreObject {
public:
  using TStringTable = std::map<std::string, std::string>;
  using TRouteMatchedEvent = std::function<void(const TKovaRoute& ARoute)>;
  using TUnhandledRouteEvent = std::function<void(const std::string& APath)>;

  TKovaRouter();

  const std::vector<std::unique_ptr<TKovaRoute>>& Routes() const { return FRoutes; }
  const TStringTable& FileTypes() const { return FFileTypes; }
  const TStringTable& Notifications() const { return FNotifications; }
  const TStringTable& Shortcuts() const { return FShortcuts; }
  const TStringTable& ShareTargets() const { return FShareTargets; }

  TRouteMatchedEvent OnRouteMatched;
  TUnhandledRouteEvent OnUnhandledRoute;
  std::string FallbackScreenId;

private:
  std::vector<std::unique_ptr<TKovaRoute>> FRoutes;
  TStringTable FFileTypes;
  TStringTable FNotifications;
  TStringTable FShortcuts;
  TStringTable FShareTargets;
};

}  // namespace Kova
