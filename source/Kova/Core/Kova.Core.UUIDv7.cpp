#include "Kova.Core.UUIDv7.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "Kova.Platform.DateTime.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

using TUuidBytes = std::array<uint8_t, 16>;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// Each character's place in kAlphabet plus one; 0, which sorts first, outside it.
constexpr std::array<uint8_t, 256> kDigits = [] {
  std::array<uint8_t, 256> digits{};
  for (size_t i = 0; i + 1 < sizeof kAlphabet; ++i)
    digits[static_cast<unsigned char>(kAlphabet[i])] = static_cast<uint8_t>(i + 1);
  return digits;
}();
constexpr size_t kCompactIdLength = 22;

constexpr uint16_t kSequenceMask = 0x0FFF;
constexpr uint64_t kCounterMask = 0x3FFFFFFFFFFFFFFFULL;

// The version 7 generator, one for the process. The mutex is constant-
// initialised, so it exists before the first id and after the last.
std::mutex gV7Lock;
int64_t gLastTimestamp = 0;
uint16_t gSequence = 0;
uint64_t gCounter = 0;
bool gSeeded = false;

// Caller holds gV7Lock. Both random draws come first, so a failing one leaves
// the state as it was.
void SeedV7(int64_t timestamp) {
  KOVA_TRACK();
  uint16_t sequence = 0;
  uint64_t counter = 0;
  OSRandom(&sequence, sizeof sequence);
  OSRandom(&counter, sizeof counter);
  gLastTimestamp = timestamp;
  gSequence = sequence & kSequenceMask;
  gCounter = counter & kCounterMask;
  gSeeded = true;
}

}  // namespace

int64_t UnixMillisUTC() {
  KOVA_TRACK();
  return NowUtcMillis();
}

std::string Base64UrlNoPad(std::span<const uint8_t> Bytes) {
  KOVA_TRACK();
  std::string text;
  text.reserve((Bytes.size() * 4 + 2) / 3);
  for (size_t i = 0; i < Bytes.size(); i += 3) {
    const size_t count = std::min<size_t>(3, Bytes.size() - i);
    uint32_t group = static_cast<uint32_t>(Bytes[i]) << 16;
    if (count > 1) group |= static_cast<uint32_t>(Bytes[i + 1]) << 8;
    if (count > 2) group |= Bytes[i + 2];
    // n bytes make n + 1 characters; the rest would be padding.
    for (size_t c = 0; c <= count; ++c) text += kAlphabet[(group >> (18 - 6 * c)) & 0x3F];
  }
  return text;
}

bool IsCompactId(std::string_view Text) {
  KOVA_TRACK();
  return Text.size() == kCompactIdLength &&
         Text.find_first_not_of(std::string_view(kAlphabet, sizeof kAlphabet - 1)) == std::string_view::npos;
}

int CompareCompactIds(std::string_view A, std::string_view B) {
  KOVA_TRACK();
  // A replay sorts thousands of segment names by it: one look a character.
  const auto [a, b] = std::mismatch(A.begin(), A.end(), B.begin(), B.end());
  const auto digit = [](char C) { return kDigits[static_cast<unsigned char>(C)]; };
  if (a != A.end() && b != B.end()) return digit(*a) < digit(*b) ? -1 : 1;
  return A.size() == B.size() ? 0 : A.size() < B.size() ? -1 : 1;
}

std::string NewCompactUuidv4() {
  KOVA_TRACK();
  TUuidBytes bytes;
  OSRandom(bytes.data(), static_cast<uint32_t>(bytes.size()));
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  return Base64UrlNoPad(bytes);
}

std::string NewCompactUuidv7() {
  KOVA_TRACK();
  int64_t timestamp;
  uint16_t sequence;
  uint64_t counter;
  {
    std::lock_guard<std::mutex> lock(gV7Lock);
    // The clock is read under the lock. Read before it, a thread that waited
    // for the lock would stamp an older millisecond than the id made before
    // its own and reseed it, so ids would leave time order and the ids of one
    // millisecond would no longer count up.
    timestamp = UnixMillisUTC();
    if (!gSeeded || timestamp != gLastTimestamp) {
      SeedV7(timestamp);
    } else if (gCounter == kCounterMask) {
      gCounter = 0;
      gSequence = (gSequence + 1) & kSequenceMask;
      if (gSequence == 0) {
        // This millisecond has no values left: wait for the next one.
        do timestamp = UnixMillisUTC();
        while (timestamp == gLastTimestamp);
        SeedV7(timestamp);
      }
    } else {
      ++gCounter;
    }
    sequence = gSequence;
    counter = gCounter;
  }
  TUuidBytes bytes;
  for (int i = 0; i < 6; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(timestamp) >> (40 - 8 * i));
  bytes[6] = static_cast<uint8_t>(0x70 | (sequence >> 8));
  bytes[7] = static_cast<uint8_t>(sequence);
  bytes[8] = static_cast<uint8_t>(0x80 | ((counter >> 56) & 0x3F));
  for (int i = 9; i < 16; ++i) bytes[i] = static_cast<uint8_t>(counter >> (8 * (15 - i)));
  return Base64UrlNoPad(bytes);
}

}  // namespace Kova
