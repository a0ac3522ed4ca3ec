#include "Kova.Services.FontLoader.h"

#include <map>
#include <memory>

#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Windows.h"
#include "Kova.Storage.Folder.h"
#include "Kova.Storage.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// Relative path to the result of its one attempt; nil until first needed.
std::unique_ptr<std::map<std::string, bool>>& Attempts() {
  static std::unique_ptr<std::map<std::string, bool>> attempts;
  return attempts;
}
}  // namespace

void TFontLoader::EnsureInitialized() {
  KOVA_TRACK();
  if (!Attempts()) Attempts() = std::make_unique<std::map<std::string, bool>>();
}

bool TFontLoader::LoadFont(const std::string& ARelativePath) {
  KOVA_TRACK();
  EnsureInitialized();
  auto& attempts = *Attempts();
  if (const auto it = attempts.find(ARelativePath); it != attempts.end()) return it->second;
  const std::string path = DeployedPath(ARelativePath);
  // The system reads the file itself: a missing one is refused like a broken one.
  const bool loaded = !path.empty() && AddFontResourceExW(ToWide(path).c_str(), FR_PRIVATE, nullptr) > 0;
  attempts[ARelativePath] = loaded;
  return loaded;
}

std::string TFontLoader::DeployedPath(const std::string& ARelativePath) {
  KOVA_TRACK();
  try {
    return Storage().GetDeployedAssets()->GetItem(ARelativePath)->GetPath();
  } catch (...) {
    return "";
  }
}

void TFontLoader::UnloadAll() {
  KOVA_TRACK();
  Attempts().reset();
}

}  // namespace Kova
