/*
 * Loads a DLL under its UTF-16 name and finds functions in it; the null of a failed Load passes
 * through Symbol as null.
 */
#include "Kova.Platform.Library.h"

#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Windows.h"

namespace Kova::PlatformLibrary {

void* Load(const std::string& AName) { return LoadLibraryW(ToWide(AName).c_str()); }

void* Symbol(void* ALibrary, const char* AName) {
  if (!ALibrary) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(ALibrary), AName));
}

}  // namespace Kova::PlatformLibrary
