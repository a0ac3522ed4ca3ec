#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <future>
#include <map>
#include <ostream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Kova.Core.UUIDv7.h"
#include "Kova.Platform.DateTime.h"

namespace Kova {
namespace {

using TUuid = std::array<uint8_t, 16>;

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The 16 bytes of a compact id; fails the test on a malformed one.
TUuid Decode(const std::string& id) {
  TUuid bytes{};
  EXPECT_EQ(id.size(), 22u) << id;
  if (id.size() != 22) return bytes;
  EXPECT_NE(std::string_view("AQgw").find(id.back()), std::string_view::npos) << id;
  uint32_t bits = 0;
  int count = 0;
  size_t out = 0;
  for (const char c : id) {
    const size_t value = kAlphabet.find(c);
    EXPECT_NE(value, std::string_view::npos) << id;
    bits = (bits << 6) | static_cast<uint32_t>(value & 0x3F);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes[out++] = static_cast<uint8_t>(bits >> count);
    }
  }
  return bytes;
}

int Version(const TUuid& b) { return b[6] >> 4; }
int Variant(const TUuid& b) { return b[8] >> 6; }

int64_t Stamp(const TUuid& b) {
  int64_t stamp = 0;
  for (int i = 0; i < 6; ++i) stamp = (stamp << 8) | b[i];
  return stamp;
}

// The 12-bit sequence and the 62-bit counter of a version 7 id.
struct TTail {
  uint16_t Sequence;
  uint64_t Counter;
  bool operator==(const TTail&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const TTail& t) {
    return out << "sequence " << t.Sequence << ", counter " << t.Counter;
  }
};

TTail Tail(const TUuid& b) {
  uint64_t counter = b[8] & 0x3F;
  for (int i = 9; i < 16; ++i) counter = (counter << 8) | b[i];
  return {static_cast<uint16_t>(((b[6] & 0x0F) << 8) | b[7]), counter};
}

// The value the generator gives next within the same millisecond.
TTail Next(TTail t) {
  if (t.Counter == 0x3FFFFFFFFFFFFFFFULL) return {static_cast<uint16_t>((t.Sequence + 1) & 0x0FFF), 0};
  return {t.Sequence, t.Counter + 1};
}

class UUIDv7Clock : public testing::Test {
protected:
  void TearDown() override { SetClock(nullptr); }
};

TEST(Base64UrlNoPad, EncodesWithTheUrlAlphabetAndNoPadding) {
  const struct {
    std::vector<uint8_t> bytes;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{0xFB, 0xFF}, "-_8"},  // standard base64 gives "+/8="
      {{'f'}, "Zg"},
      {{'f', 'o'}, "Zm8"},
      {{'f', 'o', 'o'}, "Zm9v"},
      {{'f', 'o', 'o', 'b', 'a', 'r'}, "Zm9vYmFy"},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, "AAECAwQFBgcICQoLDA0ODw"},
      {std::vector<uint8_t>(16, 0xFF), "_____________________w"},
  };
  for (const auto& c : cases) EXPECT_EQ(Base64UrlNoPad(c.bytes), c.text);
}

TEST(IsCompactId, AcceptsOnly22CharactersOfTheUrlAlphabet) {
  EXPECT_TRUE(IsCompactId(NewCompactUuidv4()));
  EXPECT_TRUE(IsCompactId(NewCompactUuidv7()));
  EXPECT_TRUE(IsCompactId("AZaz09-_AZaz09-_AZaz09"));
  for (const char* text : {"", "AZaz09-_AZaz09-_AZaz0", "AZaz09-_AZaz09-_AZaz09A", "AZaz09-_AZaz09-_AZaz0:",
                           "AZaz09-_AZaz09-_AZaz0?", "AZaz09+/AZaz09-_AZaz09", "AZaz09-_AZaz09-_AZaz0=",
                           "AZaz09-_AZaz09-_AZaz0 "})
    EXPECT_FALSE(IsCompactId(text)) << text;
}

// The order of the encoded bytes, not of the characters: "a" (26) comes
// after "Z" (25) and before "0" (52), which a text compare gets wrong.
TEST(CompareCompactIds, OrdersIdsByTheBytesTheyEncode) {
  const struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"AZ3y", "AZ33", -1}, {"AZ33", "AZ3y", 1}, {"AZa", "AZ0", -1}, {"AZ9", "AZ-", -1}, {"AZ-", "AZ_", -1},
      {"ABC", "ABC", 0},    {"AB", "ABC", -1},   {"AB.", "ABA", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareCompactIds(c.a, c.b), c.order) << c.a << " " << c.b;
  // Ids made one after another sort in the order they were made.
  std::vector<std::string> made;
  for (int i = 0; i < 2000; ++i) made.push_back(NewCompactUuidv7());
  std::vector<std::string> sorted = made;
  std::sort(sorted.begin(), sorted.end(),
            [](const std::string& A, const std::string& B) { return CompareCompactIds(A, B) < 0; });
  EXPECT_EQ(sorted, made);
}

TEST(OSRandom, FillsTheWholeBuffer) {
  std::vector<uint8_t> a(65536, 0), b(65536, 0);
  OSRandom(a.data(), static_cast<uint32_t>(a.size()));
  OSRandom(b.data(), static_cast<uint32_t>(b.size()));
  EXPECT_NE(a, b);
  // About 256 zeros are expected in each; an unfilled part would leave thousands.
  for (const auto* buffer : {&a, &b}) {
    EXPECT_LT(std::count(buffer->begin(), buffer->end(), 0), 512);
    EXPECT_TRUE(std::any_of(buffer->end() - 16, buffer->end(), [](uint8_t x) { return x != 0; }));
  }
  OSRandom(nullptr, 0);
}

TEST(NewCompactUuidv4, CarriesVersionFourAndTheVariantOverRandomBits) {
  std::set<std::string> ids;
  std::set<int> lowNibbles;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = NewCompactUuidv4();
    const TUuid b = Decode(id);
    EXPECT_EQ(Version(b), 4) << id;
    EXPECT_EQ(Variant(b), 2) << id;
    lowNibbles.insert(b[6] & 0x0F);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 1000u);
  EXPECT_GT(lowNibbles.size(), 8u);  // the version leaves the low nibble random
}

TEST_F(UUIDv7Clock, LaysOutTheBigEndianStampVersionAndVariant) {
  TFixedClock clock(0x0123456789ABLL, 2 * 3600);
  SetClock(&clock);
  const TUuid b = Decode(NewCompactUuidv7());
  EXPECT_EQ((std::vector<uint8_t>(b.begin(), b.begin() + 6)),
            (std::vector<uint8_t>{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}));
  EXPECT_EQ(Version(b), 7);
  EXPECT_EQ(Variant(b), 2);
}

TEST_F(UUIDv7Clock, StampIsTheSystemUtcTimeOfCreation) {
  const int64_t before = UnixMillisUTC();
  const TUuid b = Decode(NewCompactUuidv7());
  const int64_t after = UnixMillisUTC();
  EXPECT_GE(Stamp(b), before);
  EXPECT_LE(Stamp(b), after);
  // UTC, not shifted by the local zone.
  const int64_t system = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_LE(std::llabs(system - after), 1000);
}

// Autumn change of a zone going from UTC+2 to UTC+1: the local hour from 02:00
// to 03:00 is passed twice. UTC goes on, and so do the ids.
class TAutumnClock : public IClock {
public:
  explicit TAutumnClock(int64_t change) : FChange(change), FNow(change - 3600000) {}
  int64_t UtcMillis() const override { return FNow; }
  int32_t UtcOffsetSeconds(int64_t utc) const override { return utc < FChange ? 7200 : 3600; }
  int64_t FChange;
  int64_t FNow;
};

TEST_F(UUIDv7Clock, IdsStayInOrderThroughTheRepeatedHour) {
  // 2026-10-25 01:00 UTC.
  TAutumnClock clock(1792890000000LL);
  SetClock(&clock);
  int64_t previous = 0;
  for (const int64_t step : {0LL, 1800000LL, 1799999LL, 1LL, 1800000LL}) {
    clock.FNow += step;
    EXPECT_EQ(UnixMillisUTC(), clock.FNow);
    const int64_t stamp = Stamp(Decode(NewCompactUuidv7()));
    EXPECT_EQ(stamp, clock.FNow);
    EXPECT_GT(stamp, previous);
    previous = stamp;
  }
}

TEST_F(UUIDv7Clock, CountsUpWithinAMillisecondAndReseedsWhenTheClockStepsBack) {
  TFixedClock clock(1790000000000LL, 0);
  SetClock(&clock);
  const TUuid first = Decode(NewCompactUuidv7());
  const TUuid second = Decode(NewCompactUuidv7());
  EXPECT_EQ(Stamp(second), Stamp(first));
  EXPECT_EQ(Tail(second), Next(Tail(first)));

  clock.Set(1790000000000LL - 5);
  const TUuid back = Decode(NewCompactUuidv7());
  EXPECT_EQ(Stamp(back), 1790000000000LL - 5);
  EXPECT_FALSE(Tail(back) == Next(Tail(second)));  // fresh random values
  EXPECT_EQ(Tail(Decode(NewCompactUuidv7())), Next(Tail(back)));
}

// The first reading returns Early and holds its thread until Open; every later
// one returns Late.
class TGateClock : public IClock {
public:
  TGateClock(int64_t early, int64_t late) : FEarly(early), FLate(late) {}
  int64_t UtcMillis() const override {
    std::unique_lock<std::mutex> lock(FLock);
    if (FHeld) return FLate;
    FHeld = true;
    FChanged.notify_all();
    FChanged.wait(lock, [this] { return FOpen; });
    return FEarly;
  }
  int32_t UtcOffsetSeconds(int64_t) const override { return 0; }
  void WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(FLock);
    FChanged.wait(lock, [this] { return FHeld; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(FLock);
    FOpen = true;
    FChanged.notify_all();
  }

private:
  const int64_t FEarly, FLate;
  mutable std::mutex FLock;
  mutable std::condition_variable FChanged;
  mutable bool FHeld = false;
  bool FOpen = false;
};

TEST_F(UUIDv7Clock, AThreadThatReadTheClockFirstMakesItsIdFirst) {
  // Thread A reads 100 and stalls; thread B then reads 101. Had A read the
  // clock before taking the lock, B would go first and A would reseed the
  // older millisecond after it, breaking B's run.
  TGateClock clock(1790000000100LL, 1790000000101LL);
  SetClock(&clock);
  std::string a, b;
  std::thread first([&a] { a = NewCompactUuidv7(); });
  clock.WaitUntilHeld();
  auto second = std::async(std::launch::async, [&b] { b = NewCompactUuidv7(); });
  second.wait_for(std::chrono::milliseconds(200));  // B either finishes or waits for A's lock
  clock.Open();
  first.join();
  second.get();
  const TUuid then = Decode(NewCompactUuidv7());
  EXPECT_EQ(Stamp(Decode(a)), 1790000000100LL);
  EXPECT_EQ(Stamp(Decode(b)), 1790000000101LL);
  EXPECT_EQ(Stamp(then), 1790000000101LL);
  EXPECT_EQ(Tail(then), Next(Tail(Decode(b))));
}

TEST(NewCompactUuidv7, IdsFromFourThreadsAreDistinctAndCountUpWithinEachMillisecond) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2500;
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&made, t] {
      made[t].reserve(kPerThread);
      for (int i = 0; i < kPerThread; ++i) made[t].push_back(NewCompactUuidv7());
    });
  for (std::thread& thread : threads) thread.join();

  std::set<std::string> distinct;
  std::map<int64_t, std::vector<TTail>> byMillisecond;
  for (const std::vector<std::string>& ids : made) {
    TUuid previous{};
    for (const std::string& id : ids) {
      distinct.insert(id);
      const TUuid b = Decode(id);
      ASSERT_EQ(Version(b), 7);
      ASSERT_EQ(Variant(b), 2);
      // Byte order is stamp, sequence, counter: each thread sees them rise.
      ASSERT_LT(previous, b) << id;
      previous = b;
      byMillisecond[Stamp(b)].push_back(Tail(b));
    }
  }
  EXPECT_EQ(distinct.size(), size_t{kThreads * kPerThread});
  // Within one millisecond the ids of all threads together form one unbroken run.
  for (auto& [stamp, tails] : byMillisecond) {
    std::sort(tails.begin(), tails.end(), [](const TTail& a, const TTail& b) {
      return a.Sequence != b.Sequence ? a.Sequence < b.Sequence : a.Counter < b.Counter;
    });
    for (size_t i = 1; i < tails.size(); ++i)
      ASSERT_EQ(tails[i], Next(tails[i - 1])) << "millisecond " << stamp << ", id " << i << " of " << tails.size();
  }
}

}  // namespace
}  // namespace Kova
