#include "Kova.Runtime.h"

#include <atomic>

#include "zorit.tracking.h"

namespace Kova {

namespace {
std::atomic<TKovaRuntime*> gRuntime{nullptr};
}

TKovaRuntime::TKovaRuntime() : TKovaComponent(nullptr, TOwnerlessKey()) { KOVA_TRACK("TKovaRuntime.Create"); }

void TKovaRuntime::EnsureNotStarted() {
  KOVA_TRACK("TKovaRuntime.Start");
  if (gRuntime.load()) throw Exception("Runtime already started. Only one runtime instance is allowed.");
}

void TKovaRuntime::SetInstance(TKovaRuntime* runtime) {
  KOVA_TRACK("TKovaRuntime.SetInstance");
  gRuntime.store(runtime);
}

void TKovaRuntime::BeforeDestruction() {
  KOVA_TRACK("TKovaRuntime.Destroy");
  TKovaComponent::BeforeDestruction();
  TKovaRuntime* self = this;
  gRuntime.compare_exchange_strong(self, nullptr);
}

TKovaRuntime& Runtime() {
  KOVA_TRACK("Runtime");
  TKovaRuntime* runtime = gRuntime.load();
  if (!runtime) throw Exception("Runtime not started. Call TXxxRuntime.Start first.");
  return *runtime;
}

bool RuntimeStarted() {
  KOVA_TRACK("RuntimeStarted");
  return gRuntime.load() != nullptr;
}

}  // namespace Kova
