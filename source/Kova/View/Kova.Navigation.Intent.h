#pragma once
// What an outside request asks of the application (a link, a shared or opened
// file, a shortcut): where it came from, what it asks, the address, the
// content it carries and further values. TKovaContentHandle describes one
// piece of such content. The intent owns its content and its extras; the
// extras are made empty when first read. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "Kova.Navigation.Types.h"
#include "Kova.Platform.DateTime.h"

namespace Kova {

enum TKovaIntentSource : uint8_t {
  isUnknown,
  isDeepLink,
  isNotification,
  isShare,
  isSearch,
  isWidget,
  isShortcut,
  isHandoff,
  isFileOpen,
  isCommandLine,
  isJumpList,
  isDockMenu,
  isService,
  isScript
};

enum TKovaIntentAction : uint8_t { iaView, iaEdit, iaShare, iaPick, iaCreate, iaDelete, iaSearch, iaCustom };

// A file or a resource by address.
struct TKovaContentHandle {
  std::string LocalPath;
  std::string Uri;
  std::string DisplayName;
  std::string MimeType;
  int64_t Size = 0;
  bool IsLocalFile = false;
};

class TKovaIntent {
public:
  TKovaIntentSource Source = isUnknown;
  TKovaIntentAction Action = iaView;
  std::string Url;
  // None unless the request carries content.
  std::unique_ptr<TKovaContentHandle> Content;
  // The action's name when Action is iaCustom.
  std::string CustomAction;
  TDateTime Timestamp = 0;
  bool Handled = false;

  TKovaStateBundle& Extras();

private:
  std::unique_ptr<TKovaStateBundle> FExtras;
};

}  // namespace Kova
