#pragma once
// The kinds of user settings whose change a control tree hears at once.
#include <cstdint>

#include "Kova.Core.Types.h"

namespace Kova {

enum TSettingCategory : uint8_t { scSkin, scLocale, scAccessibility, scAudio, scBehavior };
using TSettingCategories = TSet<TSettingCategory, uint8_t>;

}  // namespace Kova
