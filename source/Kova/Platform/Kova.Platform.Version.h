#pragma once
// The running program's own version resource: where the program's file is
// and the fixed file version it carries, as the version API gives it, or why
// it could not be read. The reader above turns the outcome into its version
// and its messages.
//
// Win32: the program's file is the module file name (GetModuleFileNameW of
// the process's own module, the path the run-time library reports as the
// first command-line argument), read with GetFileVersionInfoSizeW,
// GetFileVersionInfoW and VerQueryValueW of its root block "\".
// POSIX: a native program has no version resource; it answers the version
// the build stamps into it, the project's version that the Windows program's
// resource carries too (both generated from the one version in CMake).
//
// Like the other platform helpers it reports nothing to the tracking hooks.
#include <cstdint>
#include <string>

namespace Kova::PlatformVersion {

enum TVersionReadResult : uint8_t {
  vrOk,
  vrNoResource,   // the file has no version resource (its size is 0)
  vrInfoFailed,   // the resource could not be read into memory
  vrQueryFailed   // the resource holds no fixed file information
};

struct TProgramVersion {
  std::string Path;                  // the program's file, as read
  uint32_t FileVersionMS = 0;        // major (high word), minor (low word)
  uint32_t FileVersionLS = 0;        // build (high word), revision (low word)
};

// Fills AVersion.Path always and the two double words when the result is vrOk.
TVersionReadResult ReadProgramVersion(TProgramVersion& AVersion);

}  // namespace Kova::PlatformVersion
