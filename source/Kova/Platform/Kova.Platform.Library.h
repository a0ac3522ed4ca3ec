#pragma once
// Shared libraries loaded at run time, for client libraries the program does
// not link: the first of several file names the system's loader finds, and
// the address of a function in it. A library once loaded stays loaded for the
// rest of the process.
//
// POSIX: dlopen (RTLD_NOW | RTLD_LOCAL) and dlsym. Win32: LoadLibraryW of the
// UTF-16 name and GetProcAddress.
//
// Like the other platform helpers it reports nothing to the tracking hooks.
#include <string>

namespace Kova::PlatformLibrary {

// The library of that file name or path; nil when the loader does not find
// or cannot load it.
void* Load(const std::string& AName);
// The named function of a loaded library; nil when it has none.
void* Symbol(void* ALibrary, const char* AName);

}  // namespace Kova::PlatformLibrary
