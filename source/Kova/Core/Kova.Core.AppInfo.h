#pragma once
// TAppInfo: the process-wide name and version of the application. The main
// block registers them once at start-up; readers on any thread see empty texts
// before that. Nothing is validated.
#include <string>

namespace Kova {

class TAppInfo {
public:
  TAppInfo() = delete;

  // Replaces both texts, name first.
  static void Register(const std::string& AName, const std::string& AVersion);
  static std::string GetName();
  static std::string GetVersion();
};

}  // namespace Kova
