/*
 * Counts live objects per class from the created and destroyed callbacks. An object's address
 * hashes to a shard and a first slot; its entry remembers the class, which is how a destruction,
 * given only the address, finds the class count to lower. Each callback finishes with the object
 * shard before it locks the class shard, so it holds one lock at a time. Starting and stopping
 * rebuild or empty the shards around the enabled flag.
 */
#include "zorit.memory.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace Zorit {

namespace {

constexpr int kMaxProbes = 32;
// Differs from nullptr so that a search goes on past a removed object to entries placed behind it.
const void* const kDeletedSlot = reinterpret_cast<const void*>(uintptr_t{1});

template <class TEntry>
struct TShard {
  std::mutex Lock;
  std::vector<TEntry> Slots;  // empty while tracking is stopped
  size_t UsedCount = 0;

  // 4096 slots are full at 3072 used, 256 at 192. A shard without slots counts as full, since 0 >=
  // 0.
  bool Full() const { return UsedCount >= Slots.size() / 4 * 3; }

  void Reset(size_t slotCount) {
    std::lock_guard<std::mutex> lock(Lock);
    Slots.assign(slotCount, TEntry{});
    // Assigning zero slots keeps the old capacity; this asks for the memory back.
    Slots.shrink_to_fit();
    UsedCount = 0;
  }

  // The first of at most 32 slots from the hash's slot for which stop
  // answers true, else nullptr. Caller holds the lock.
  template <class TStop>
  TEntry* Probe(uint64_t hash, TStop stop) {
    // Tracking may stop between a callback's test of the flag and its lock; the modulo below would
    // then divide by zero.
    if (Slots.empty()) return nullptr;
    size_t slot = hash % Slots.size();
    for (int probe = 0; probe < kMaxProbes; ++probe) {
      TEntry& entry = Slots[slot];
      if (stop(entry)) return &entry;
      // A search from slot 4094 of 4096 goes on to 4095, then 0.
      if (++slot == Slots.size()) slot = 0;
    }
    return nullptr;
  }
};
using TObjectShard = TShard<TZoritObjectEntry>;
using TClassShard = TShard<TZoritClassEntry>;

TObjectShard gObjectShards[kTrackingShardCount];
TClassShard gClassShards[kTrackingShardCount];
struct TResourceTable {
  std::mutex Lock;
  std::vector<TZoritResourceEntry> Entries;  // empty while tracking is stopped
  int32_t UsedCount = 0;

  void Reset(size_t slotCount) {
    std::lock_guard<std::mutex> lock(Lock);
    Entries.assign(slotCount, TZoritResourceEntry{});
    Entries.shrink_to_fit();
    UsedCount = 0;
  }
};
TResourceTable gResources;
// The callbacks run on every thread while tracking starts and stops.
std::atomic<bool> gEnabled{false};

template <class TEntry>
TShard<TEntry>& ShardOf(TShard<TEntry> (&shards)[kTrackingShardCount], uint64_t hash) {
  return shards[hash % kTrackingShardCount];
}

// The class's entry, else the first free slot, else nullptr. Caller holds the lock.
TZoritClassEntry* FindClass(TClassShard& shard, uint64_t hash, const std::type_info* objectClass) {
  return shard.Probe(hash, [&](const TZoritClassEntry& e) { return !e.TrackedClass || e.TrackedClass == objectClass; });
}

}  // namespace

void StartMemoryTracking() {
  if (gEnabled.load(std::memory_order_relaxed)) return;
  gResources.Reset(kResourceSlots);
  for (TObjectShard& shard : gObjectShards) shard.Reset(kObjectShardSlots);
  for (TClassShard& shard : gClassShards) shard.Reset(kClassShardSlots);
  // Set last, with release: a callback that reads true with acquire also sees the tables filled.
  gEnabled.store(true, std::memory_order_release);
}

void StopMemoryTracking() {
  if (!gEnabled.load(std::memory_order_relaxed)) return;
  // Cleared before the shards are emptied, so later callbacks turn back early; one already past
  // the test finds no slots and changes nothing.
  gEnabled.store(false, std::memory_order_release);
  for (TObjectShard& shard : gObjectShards) shard.Reset(0);
  for (TClassShard& shard : gClassShards) shard.Reset(0);
  gResources.Reset(0);
}

void OnObjectCreated(Kova::TCoreObject* object, const std::type_info& objectClass) {
  if (!gEnabled.load(std::memory_order_acquire)) return;
  const Kova::TDateTime now = Kova::NowUTC();
  const uint64_t objectHash = TrackingHash(object);
  {
    TObjectShard& shard = ShardOf(gObjectShards, objectHash);
    std::lock_guard<std::mutex> lock(shard.Lock);
    // Takes the first free or deleted slot without looking for the address itself, so an object
    // must be reported once per lifetime.
    TZoritObjectEntry* entry = shard.Full() ? nullptr : shard.Probe(objectHash, [](const TZoritObjectEntry& e) {
      return !e.Instance || e.Instance == kDeletedSlot;
    });
    if (entry) {
      *entry = {object, &objectClass, now};
      ++shard.UsedCount;
    }
  }
  const uint64_t classHash = TrackingHash(&objectClass);
  TClassShard& shard = ShardOf(gClassShards, classHash);
  std::lock_guard<std::mutex> lock(shard.Lock);
  TZoritClassEntry* entry = FindClass(shard, classHash, &objectClass);
  if (!entry) return;
  if (!entry->TrackedClass) {
    // Only a new class needs room; one already entered is counted even in a full shard.
    if (shard.Full()) return;
    *entry = {&objectClass, 0, 0};
    ++shard.UsedCount;
  }
  ++entry->LiveCount;
  ++entry->TotalCreated;
}

void OnObjectDestroyed(Kova::TCoreObject* object) {
  if (!gEnabled.load(std::memory_order_acquire)) return;
  const std::type_info* objectClass = nullptr;
  const uint64_t objectHash = TrackingHash(object);
  {
    TObjectShard& shard = ShardOf(gObjectShards, objectHash);
    std::lock_guard<std::mutex> lock(shard.Lock);
    // A free slot ends the search, a deleted one does not.
    TZoritObjectEntry* entry =
        shard.Probe(objectHash, [&](const TZoritObjectEntry& e) { return !e.Instance || e.Instance == object; });
    if (!entry || !entry->Instance) return;
    objectClass = entry->TrackedClass;
    *entry = {kDeletedSlot, nullptr, 0};
    // Deleted slots are not counted as used, as a later object may take them.
    --shard.UsedCount;
  }
  const uint64_t classHash = TrackingHash(objectClass);
  TClassShard& shard = ShardOf(gClassShards, classHash);
  std::lock_guard<std::mutex> lock(shard.Lock);
  TZoritClassEntry* entry = FindClass(shard, classHash, objectClass);
  if (entry && entry->TrackedClass) --entry->LiveCount;
}

int32_t GetTrackedObjectCount() {
  int32_t count = 0;
  for (TClassShard& shard : gClassShards) {
    std::lock_guard<std::mutex> lock(shard.Lock);
    for (const TZoritClassEntry& entry : shard.Slots)
      if (entry.TrackedClass && entry.LiveCount > 0) count += entry.LiveCount;
  }
  return count;
}

}  // namespace Zorit
