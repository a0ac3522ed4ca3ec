/*
 * Wraps the dynamic loader, reporting failure as nullptr.
 */
#include "Kova.Platform.Library.h"

#include <dlfcn.h>

namespace Kova::PlatformLibrary {

void* Load(const std::string& AName) { return dlopen(AName.c_str(), RTLD_NOW | RTLD_LOCAL); }

// Null stops here because dlsym may read it as RTLD_DEFAULT and search globally.
void* Symbol(void* ALibrary, const char* AName) { return ALibrary ? dlsym(ALibrary, AName) : nullptr; }

}  // namespace Kova::PlatformLibrary
