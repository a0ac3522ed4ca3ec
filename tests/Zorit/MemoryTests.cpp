#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "Kova.Core.ObjectUnit.h"
#include "zorit.leakwatch.h"
#include "zorit.memory.h"
#include "zorit.processmemory.h"
#include "zorit.tracking.h"
#include "zorit.watcher.h"
#include "zorit.watchthread.h"

namespace {

class TTrackedProbe : public Kova::TCoreObject {};
// Stands for the class of objects that the tests enter by address alone.
class TAddressProbe : public Kova::TCoreObject {};

TEST(ObjectTracking, CountFollowsCreatesAndFrees) {
  const int32_t base = Zorit::GetTrackedObjectCount();
  std::vector<TTrackedProbe*> objects;
  for (int i = 0; i < 10; ++i) objects.push_back(Kova::New<TTrackedProbe>());
  EXPECT_EQ(Zorit::GetTrackedObjectCount(), base + 10);
  for (TTrackedProbe* object : objects) object->Free();
  EXPECT_EQ(Zorit::GetTrackedObjectCount(), base);
}

TEST(ObjectTracking, ObjectsBuiltBeforeTrackingStartsAreNotCounted) {
  Zorit::StopMemoryTracking();
  TTrackedProbe* early = Kova::New<TTrackedProbe>();
  Zorit::StartMemoryTracking();
  const int32_t base = Zorit::GetTrackedObjectCount();
  early->Free();
  EXPECT_EQ(Zorit::GetTrackedObjectCount(), base);
  Kova::New<TTrackedProbe>()->Free();
  EXPECT_EQ(Zorit::GetTrackedObjectCount(), base);
}

// Addresses inside a block of our own, picked by the shard and first slot
// they hash to; the callbacks take them as objects without touching them.
// Tracking restarts empty, so that no live object of the process sits in
// the shard.
class ShardAddresses : public testing::Test {
protected:
  ShardAddresses() : FBlock(size_t{1} << 24) {
    Zorit::StopMemoryTracking();
    Zorit::StartMemoryTracking();
  }

  // perFirstSlot addresses of shard 0 for each of its 256 first slots, then
  // spare ones of the shard.
  std::vector<Kova::TCoreObject*> Pick(int perFirstSlot, int spare) {
    std::map<uint64_t, int> taken;
    std::vector<Kova::TCoreObject*> picked, extra;
    for (size_t offset = 0; offset + 16 <= FBlock.size(); offset += 16) {
      auto* address = reinterpret_cast<Kova::TCoreObject*>(FBlock.data() + offset);
      const uint64_t hash = Zorit::TrackingHash(address);
      if (hash % Zorit::kTrackingShardCount != 0) continue;
      int& count = taken[hash % Zorit::kObjectShardSlots];
      if (count < perFirstSlot) {
        ++count;
        picked.push_back(address);
      } else if (static_cast<int>(extra.size()) < spare) {
        extra.push_back(address);
      }
      if (picked.size() == static_cast<size_t>(perFirstSlot) * 256 && static_cast<int>(extra.size()) == spare) break;
    }
    picked.insert(picked.end(), extra.begin(), extra.end());
    return picked;
  }

  // All addresses of shard 0 whose first slot is the first slot of the shard.
  std::vector<Kova::TCoreObject*> SameFirstSlot(int count) {
    std::vector<Kova::TCoreObject*> picked;
    for (size_t offset = 0; offset + 16 <= FBlock.size() && static_cast<int>(picked.size()) < count; offset += 16) {
      auto* address = reinterpret_cast<Kova::TCoreObject*>(FBlock.data() + offset);
      if (Zorit::TrackingHash(address) % Zorit::kObjectShardSlots == 0) picked.push_back(address);
    }
    return picked;
  }

  static void Create(Kova::TCoreObject* object) { Zorit::OnObjectCreated(object, typeid(TAddressProbe)); }

private:
  std::vector<std::byte> FBlock;
};

TEST_F(ShardAddresses, AShardThreeQuartersFullSkipsTheObjectButCountsItsClass) {
  // 12 objects on each of the shard's 256 first slots fill it to 3072 without
  // one probe running into the next first slot.
  const std::vector<Kova::TCoreObject*> objects = Pick(12, 1);
  ASSERT_EQ(objects.size(), 3073u);
  Kova::TCoreObject* const skipped = objects.back();
  const int32_t base = Zorit::GetTrackedObjectCount();
  for (size_t i = 0; i < 3072; ++i) Create(objects[i]);
  EXPECT_EQ(Zorit::GetTrackedObjectCount(), base + 3072);
  Create(skipped);
  EXPECT_EQ(Zorit::GetTrackedObjectCount(), base + 3073);
  Zorit::OnObjectDestroyed(skipped);
  EXPECT_EQ(Zorit::GetTrackedObjectCount(), base + 3073);
  for (size_t i = 0; i < 3072; ++i) Zorit::OnObjectDestroyed(objects[i]);
  EXPECT_EQ(Zorit::GetTrackedObjectCount(), base + 1);
}

TEST_F(ShardAddresses, DeletedSlotsAreReusedSoChurnKeepsBeingCounted) {
  // Each object is freed before the next: 40 of them pass the 32-slot probe
  // only if the deleted slots are taken again.
  const std::vector<Kova::TCoreObject*> objects = SameFirstSlot(40);
  ASSERT_EQ(objects.size(), 40u);
  const int32_t base = Zorit::GetTrackedObjectCount();
  for (Kova::TCoreObject* object : objects) {
    Create(object);
    EXPECT_EQ(Zorit::GetTrackedObjectCount(), base + 1);
    Zorit::OnObjectDestroyed(object);
    EXPECT_EQ(Zorit::GetTrackedObjectCount(), base);
  }
}

TEST_F(ShardAddresses, DestroyFindsObjectsPastDeletedSlots) {
  const std::vector<Kova::TCoreObject*> objects = SameFirstSlot(3);
  ASSERT_EQ(objects.size(), 3u);
  const int32_t base = Zorit::GetTrackedObjectCount();
  for (Kova::TCoreObject* object : objects) Create(object);
  Zorit::OnObjectDestroyed(objects[0]);
  Zorit::OnObjectDestroyed(objects[2]);
  EXPECT_EQ(Zorit::GetTrackedObjectCount(), base + 1);
  Zorit::OnObjectDestroyed(objects[1]);
  EXPECT_EQ(Zorit::GetTrackedObjectCount(), base);
}

TEST(ProcessMemory, WorkingSetIsPositiveAndGrowsWithTouchedMemory) {
  const int64_t before = Zorit::GetProcessMemory();
  EXPECT_GT(before, 0);
  std::vector<char> block(64 << 20, 1);
  EXPECT_GT(Zorit::GetProcessMemory(), before + (32 << 20)) << static_cast<int>(block.back());
}

TEST(LeakWatch, HasNoWarningsAndLogsNothingAtItsEnd) {
  static int logged = 0;
  logged = 0;
  EXPECT_FALSE(Zorit::HasLeakWarnings());
  EXPECT_EQ(Zorit::GetLeakWarnings(), "");
  Zorit::LeakWatchLogCallback = [](const std::string&) { ++logged; };
  Zorit::ShutdownLeakWatch();
  Zorit::LeakWatchLogCallback = nullptr;
  EXPECT_EQ(logged, 0);
}

// A watch thread that rests a minute between passes unless woken. Ended is
// set as its body returns; Alive expires once the thread object is freed.
struct TWatchProbe {
  std::atomic<bool> Ended{false};
  std::weak_ptr<int> Alive;

  std::unique_ptr<Zorit::TZoritWatchThread> NewThread() {
    auto token = std::make_shared<int>(0);
    Alive = token;
    return std::make_unique<Zorit::TZoritWatchThread>([this, token](Zorit::TZoritWatchThread& thread) {
      while (!thread.Terminated()) thread.WaitForWake(60000);
      Ended = true;
    });
  }
};

TEST(WatchThreads, EachWatchersEndStopsAndFreesItsRunningThread) {
  const struct {
    const char* Name;
    void (*Install)(std::unique_ptr<Zorit::TZoritWatchThread>);
    void (*Shutdown)();
  } watchers[] = {{"leak watch", &Zorit::SetLeakWatchThread, &Zorit::ShutdownLeakWatch},
                  {"watcher", &Zorit::SetWatcherThread, &Zorit::ShutdownWatcher}};
  for (const auto& watcher : watchers) {
    SCOPED_TRACE(watcher.Name);
    TWatchProbe replaced, installed;
    watcher.Install(replaced.NewThread());
    watcher.Install(installed.NewThread());
    EXPECT_TRUE(replaced.Ended);
    EXPECT_TRUE(replaced.Alive.expired());
    EXPECT_FALSE(installed.Alive.expired());
    const auto start = std::chrono::steady_clock::now();
    watcher.Shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "woken, not left to rest";
    EXPECT_TRUE(installed.Ended);
    EXPECT_TRUE(installed.Alive.expired());
    watcher.Shutdown();  // nothing left to stop
  }
}

}  // namespace
