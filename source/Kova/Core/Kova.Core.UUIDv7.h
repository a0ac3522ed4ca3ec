#pragma once
// Compact identifiers: RFC 9562 UUIDs of version 4 (random) and version 7
// (time-ordered), each written as the 22 characters of unpadded base64url of
// its 16 bytes, and the three primitives they are made from. Version 7 ids
// come from one process-wide generator under one lock: within one millisecond
// every further id carries the next value of the 12-bit sequence and 62-bit
// counter, and the first id of a new millisecond starts from fresh random
// values. The rest keeps no state. Any thread may call everything here.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Kova {

// Fills the buffer with cryptographic random bytes of the operating system, or
// raises; there is no weaker fallback.
void OSRandom(void* Buffer, uint32_t Count);
// Milliseconds since 1970-01-01T00:00:00 UTC, read from the process clock (the
// system's UTC clock). It follows the wall clock, backwards steps included.
int64_t UnixMillisUTC();
// Base64url (RFC 4648, section 5) without "=" padding; no bytes give "".
std::string Base64UrlNoPad(std::span<const uint8_t> Bytes);

// True for 22 characters, all of the base64url alphabet: the form of every
// compact id (it does not check the version bits).
bool IsCompactId(std::string_view Text);
// Compact ids in the order of the bytes they encode (for version 7: the order
// in which they were made), below 0, 0 or above 0; a character outside the
// alphabet counts as below all of it.
int CompareCompactIds(std::string_view A, std::string_view B);

std::string NewCompactUuidv4();
std::string NewCompactUuidv7();

}  // namespace Kova
