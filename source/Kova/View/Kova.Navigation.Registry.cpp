#include "Kova.Navigation.Registry.h"

#include "Kova.Core.Exceptions.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
std::unique_ptr<TKovaScreenRegistry>& RegistryInstance() {
  KOVA_TRACK_CHECKED("RegistryInstance");
  static std::unique_ptr<TKovaScreenRegistry> instance;
  return instance;
}
}  // namespace

TKovaScreenRegistry& TKovaScreenRegistry::Instance() {
  KOVA_TRACK_CHECKED("TKovaScreenRegistry.Instance");
  std::unique_ptr<TKovaScreenRegistry>& instance = RegistryInstance();
  if (!instance) instance = std::make_unique<TKovaScreenRegistry>();
  return *instance;
}

void TKovaScreenRegistry::Cleanup() {
  KOVA_TRACK_CHECKED("TKovaScreenRegistry.Cleanup");
  RegistryInstance().reset();
}

void TKovaScreenRegistry::Register(const std::string& AId, const TKovaScreenClass& AScreenClass) {
  KOVA_TRACK_CHECKED("TKovaScreenRegistry.Register");
  if (AId.empty()) throw Exception("Screen ID cannot be empty");
  if (!AScreenClass) throw Exception("Screen class cannot be nil");
  if (auto found = FClassesById.find(AId); found != FClassesById.end()) {
    if (found->second.Type == AScreenClass.Type) return;
    throw Exception("Screen ID \"" + AId + "\" is already registered to a different class");
  }
  if (auto found = FIdsByClass.find(AScreenClass.Type); found != FIdsByClass.end())
    throw Exception("Screen class " + AScreenClass.Name + " is already registered with ID \"" + found->second + "\"");
  FClassesById.emplace(AId, AScreenClass);
  FIdsByClass.emplace(AScreenClass.Type, AId);
}

std::string TKovaScreenRegistry::GetIdForClass(const TKovaScreenClass& AScreenClass) const {
  KOVA_TRACK_CHECKED("TKovaScreenRegistry.GetIdForClass");
  return GetIdForType(AScreenClass.Type);
}

std::string TKovaScreenRegistry::GetIdForType(std::type_index AType) const {
  KOVA_TRACK_CHECKED("TKovaScreenRegistry.GetIdForType");
  auto found = FIdsByClass.find(AType);
  return found == FIdsByClass.end() ? std::string() : found->second;
}

void RegisterScreen(const std::string& AId, const TKovaScreenClass& AScreenClass) {
  KOVA_TRACK_CHECKED("RegisterScreen");
  TKovaScreenRegistry::Instance().Register(AId, AScreenClass);
}

void CleanupRegistry() {
  KOVA_TRACK_CHECKED("CleanupRegistry");
  TKovaScreenRegistry::Cleanup();
}

}  // namespace Kova
