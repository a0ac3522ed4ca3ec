#pragma once
// Object tracking: the object-created and object-destroyed callbacks of
// TCoreObject enter every framework object in a table of live objects with its
// class, and count live objects per class. Both tables are split into 16
// shards, each with its own lock, of fixed open-addressing slots (4096 per
// object shard, 256 per class shard); a shard takes a new key only while
// under three quarters full, and probing stops after 32 slots. An object that
// finds no place is not entered, but its class is still counted; destroying
// it later changes no count. Objects built before tracking starts are not
// entered either. Class entries are never removed.
// TCoreObject sits above the kit, so the kit does not install its callbacks
// itself: the framework's start-up hands OnObjectCreated and OnObjectDestroyed
// to TCoreObject after StartMemoryTracking and takes them back before
// StopMemoryTracking; while tracking is stopped both do nothing.
#include <cstdint>
#include <string>
#include <typeinfo>

#include "Kova.Platform.DateTime.h"

namespace Kova {
class TCoreObject;
}

namespace Zorit {

constexpr int kTrackingShardCount = 16;
constexpr int kObjectShardSlots = 4096;
constexpr int kClassShardSlots = 256;

struct TZoritObjectEntry {
  const void* Instance;  // nullptr: free slot; kDeletedSlot: deleted
  const std::type_info* TrackedClass;
  Kova::TDateTime CreatedAt;  // UTC
};

struct TZoritClassEntry {
  const std::type_info* TrackedClass;  // nullptr: free slot
  int32_t LiveCount;
  int64_t TotalCreated;
};

// One tag's resources. The table of 64 of these is made when tracking starts
// and freed when it stops; nothing records resources in it yet.
struct TZoritResourceEntry {
  std::string Tag;
  int32_t AcquiredCount;
  int32_t ReleasedCount;
  int32_t ActiveCount;
};
constexpr int kResourceSlots = 64;

// Hash of an object's or a class's address; modulo 16 it picks the shard,
// modulo the shard's size the first slot.
inline uint64_t TrackingHash(const void* address) {
  return (reinterpret_cast<uintptr_t>(address) / 16) * 0x9E3779B97F4A7C15ULL;
}

// Builds the tables and starts counting; nothing if already started.
void StartMemoryTracking();
// Stops counting and frees the tables; nothing if not started.
void StopMemoryTracking();

void OnObjectCreated(Kova::TCoreObject* object, const std::type_info& objectClass);
void OnObjectDestroyed(Kova::TCoreObject* object);

// Sum of the positive live counts of all classes, one shard at a time.
int32_t GetTrackedObjectCount();

}  // namespace Zorit
