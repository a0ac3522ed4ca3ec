#pragma once
// TPathBuilder: joins path parts and tidies separators as pure text, keeping
// an extended-length, extended UNC or UNC prefix intact. Paths use the
// platform's separator (PlatformFiles::PathDelim): backslash on Windows, where
// a forward slash is accepted as well, and slash elsewhere.
#include <initializer_list>
#include <string>
#include <string_view>

namespace Kova {

class TPathBuilder {
public:
  TPathBuilder() = delete;

  // The non-empty parts, each cleaned, joined by one separator, cleaned again;
  // empty when no part has text.
  static std::string Combine(std::initializer_list<std::string_view> AParts);
  // Runs of separators become one separator; one trailing separator goes,
  // except at a drive root (C:\ or \\?\C:\).
  static std::string Clean(std::string_view APath);
};

// True when the path is rooted: it starts with a separator or, on Windows,
// with a drive letter and a colon.
bool IsRootedPath(std::string_view APath);

}  // namespace Kova
