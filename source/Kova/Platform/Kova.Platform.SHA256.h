#pragma once
// SHA-256 of a byte string, in place of the class library's hash: the 32-byte
// digest of FIPS 180-4. Texts are hashed as the UTF-8 bytes they already are.
#include <array>
#include <cstdint>
#include <string_view>

namespace Kova {

using TSHA256Digest = std::array<uint8_t, 32>;

TSHA256Digest SHA256Digest(std::string_view bytes);

}  // namespace Kova
