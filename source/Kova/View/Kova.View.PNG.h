#pragma once
// EncodePNG: a captured 32-bit bitmap as the bytes of a PNG file: 8-bit RGB
// (the fourth byte of a captured pixel is not an alpha value), not
// interlaced, every row unfiltered, the image data one zlib stream.
// No state: any thread may call it.
#include <cstdint>

#include "Kova.Core.Types.h"

namespace Kova {

// APixels: AWidth x AHeight pixels, top row first, each pixel the bytes blue,
// green, red and one unused byte (a 32-bit BI_RGB bitmap). Raises for a width
// or height below 1.
TBytes EncodePNG(const uint8_t* APixels, int AWidth, int AHeight);

}  // namespace Kova
