#pragma once
// TFontLoader: font files that ship with the program (under the deployed-assets
// folder, such as "fonts/Nunito-Regular.ttf") become private fonts of the
// process. Each relative path is tried once: its result, success or failure,
// is remembered and answered again without touching the disk, until
// UnloadAll forgets the results. The fonts stay added for the rest of the
// process either way. LoadFont never raises. Add fonts before any font of the
// same description is made: GDI may keep answering an earlier fallback.
// Main thread only; Win32 only.
#include <string>

namespace Kova {

class TFontLoader {
public:
  TFontLoader() = delete;

  // Creates the table of tried paths once.
  static void EnsureInitialized();
  // False when the path cannot be resolved, the file is missing or the system
  // rejects it.
  static bool LoadFont(const std::string& ARelativePath);
  // Forgets every result; a later LoadFont of a path tries the disk again.
  static void UnloadAll();
  // The deployed file behind a relative path; "" when it cannot be resolved.
  static std::string DeployedPath(const std::string& ARelativePath);
};

}  // namespace Kova
