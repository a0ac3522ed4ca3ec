#include "Kova.SRS.Engine.Selection.h"

#include <utility>

#include "zorit.tracking.h"

namespace Kova {

namespace {

constexpr uint64_t kMultiplier = 6364136223846793005ULL;
constexpr uint64_t kIncrement = 1;

// The draws are untracked, so a shuffle costs its arithmetic and not a
// tracked call per element.
int64_t Advance(int64_t& ASeed) {
  // Unsigned, so the wrap-around is defined; the conversion back keeps all 64 bits.
  ASeed = static_cast<int64_t>(static_cast<uint64_t>(ASeed) * kMultiplier + kIncrement);
  return ASeed;
}

// An index in 0 .. ACount - 1 (ACount > 0) from the next seed.
int32_t DrawIndex(int64_t& ASeed, int32_t ACount) {
  int64_t v = Advance(ASeed);
  // Negated with wrap-around: the most negative value stays negative.
  if (v < 0) v = static_cast<int64_t>(0 - static_cast<uint64_t>(v));
  int64_t r = v % ACount;
  if (r < 0) r = -r;
  return static_cast<int32_t>(r);
}

template <class T>
void Shuffle(std::vector<T>& items, int64_t& seed) {
  // Indices are Integers, as PickIndex takes them; no array comes near 2^31 elements.
  for (int64_t i = static_cast<int64_t>(items.size()) - 1; i >= 1; --i) {
    const int32_t j = DrawIndex(seed, static_cast<int32_t>(i + 1));
    std::swap(items[static_cast<size_t>(i)], items[static_cast<size_t>(j)]);
  }
}

}  // namespace

int64_t TSRSSelection::NextSeed(int64_t& Seed) {
  KOVA_TRACK();
  return Advance(Seed);
}

int32_t TSRSSelection::PickIndex(int64_t& Seed, int32_t Count) {
  KOVA_TRACK();
  return Count <= 0 ? 0 : DrawIndex(Seed, Count);
}

void TSRSSelection::ShuffleDistractors(std::vector<TSRSDistractorCandidate>& Items, int64_t& Seed) {
  KOVA_TRACK();
  Shuffle(Items, Seed);
}

void TSRSSelection::ShuffleStrings(TStringArray& Items, int64_t& Seed) {
  KOVA_TRACK();
  Shuffle(Items, Seed);
}

}  // namespace Kova
