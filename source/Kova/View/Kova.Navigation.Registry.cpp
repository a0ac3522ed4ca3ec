#include "Kova.Navigation.Registry.h"

#include "Kova.Core.Exceptions.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
std::unique_ptr<TKovaScreenRegistry>& RegistryInstance() {
  KOVA_TRACK("RegistryInstance");
  static std::unique_ptr<TKovaScreenRegistry> instance;
  return instance;
}
}  // namespace

TKovaScreenRegistry& TKovaScreenRegistry::Instance() {
  KOVA_TRACK("TKovaScreenRegistry.Instance");
  std::unique_ptr<TKovaScreenRegistry>& instance = RegistryInstance();
  if (!instance) instance = std::make_unique<TKovaScreenRegistry>();
  return *instance;
}

void TKovaScreenRegistry::Cleanup() {
  KOVA_TRACK("TKovaScreenRegistry.Cleanup");
  RegistryInstance().reset();
}

void TKovaScreenRegistry::Register(const std::string& AId, const TKovaScreenClass& AScreenClass) {
  KOVA_TRACK("TKovaScreenRegistry.Register");
  if (AId.empty()) throw Exception("Screen ID cannot be empty");
  if (!AScreenClass) throw Exception("Screen class cannot be nil");
  if (auto found = FClassesById.find(AId); found != FClassesById.end()) {
    if (found->second.Name == AScreenClass.Name) return;
    throw Exception("Screen ID \"" + AId + "\" is already registered to a different class");
  }
  if (auto found = FIdsByClassName.find(AScreenClass.Name); found != FIdsByClassName.end())
    throw Exception("Screen class " + AScreenClass.Name + " is already registered with ID \"" + found->second + "\"");
  FClassesById.emplace(AId, AScreenClass);
  FIdsByClassName.emplace(AScreenClass.Name, AId);
}

std::string TKovaScreenRegistry::GetIdForClass(const TKovaScreenClass& AScreenClass) const {
  KOVA_TRACK("TKovaScreenRegistry.GetIdForClass");
  return GetIdForClassName(AScreenClass.Name);
}

std::string TKovaScreenRegistry::GetIdForClassName(const std::string& AClassName) const {
  KOVA_TRACK("TKovaScreenRegistry.GetIdForClassName");
  auto found = FIdsByClassName.find(AClassName);
  return found == FIdsByClassName.end() ? std::string() : found->second;
}

void RegisterScreen(const std::string& AId, const TKovaScreenClass& AScreenClass) {
  KOVA_TRACK("RegisterScreen");
  TKovaScreenRegistry::Instance().Register(AId, AScreenClass);
}

void CleanupRegistry() {
  KOVA_TRACK("CleanupRegistry");
  TKovaScreenRegistry::Cleanup();
}

}  // namespace Kova
