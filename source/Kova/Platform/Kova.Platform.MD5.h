#pragma once
// MD5 message digest (RFC 1321), in place of the class library's hash: the
// 16-byte digest of a byte string, and its text as 32 lower-case hexadecimal
// digits, first byte first. Used for fingerprints, not for security.
// No state: any thread may call them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Kova {

using TMD5Digest = std::array<uint8_t, 16>;

TMD5Digest MD5Digest(std::string_view AData);
std::string MD5Hex(std::string_view AData);

}  // namespace Kova
