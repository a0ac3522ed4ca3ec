/*
 * Keeps two maps in step, id to class and class to id, so that an id has one class and a class one
 * id. Register makes its checks before it writes to either map, and lookups go by exact type
 * through the second.
 */
#include "Kova.Navigation.Registry.h"

#include "Kova.Core.Exceptions.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
std::unique_ptr<TKovaScreenRegistry>& RegistryInstance() {
  KOVA_TRACK();
  // Only the pointer is static, so Cleanup can destroy the registry early and Instance can make a
  // new one. A reference taken from Instance dangles after Cleanup.
  static std::unique_ptr<TKovaScreenRegistry> instance;
  return instance;
}
}  // namespace

TKovaScreenRegistry& TKovaScreenRegistry::Instance() {
  KOVA_TRACK();
  std::unique_ptr<TKovaScreenRegistry>& instance = RegistryInstance();
  if (!instance) instance = std::make_unique<TKovaScreenRegistry>();
  return *instance;
}

void TKovaScreenRegistry::Cleanup() {
  KOVA_TRACK();
  RegistryInstance().reset();
}

void TKovaScreenRegistry::Register(const std::string& AId, const TKovaScreenClass& AScreenClass) {
  KOVA_TRACK();
  if (AId.empty()) throw Exception("Screen ID cannot be empty");
  if (!AScreenClass) throw Exception("Screen class cannot be nil");
  // With "a" bound to class X, "a" with X returns quietly, "a" with Y throws here, and "b" with X
  // throws at the class check below.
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
  KOVA_TRACK();
  return GetIdForType(AScreenClass.Type);
}

std::string TKovaScreenRegistry::GetIdForType(std::type_index AType) const {
  KOVA_TRACK();
  auto found = FIdsByClass.find(AType);
  return found == FIdsByClass.end() ? std::string() : found->second;
}

void RegisterScreen(const std::string& AId, const TKovaScreenClass& AScreenClass) {
  KOVA_TRACK();
  TKovaScreenRegistry::Instance().Register(AId, AScreenClass);
}

void CleanupRegistry() {
  KOVA_TRACK();
  TKovaScreenRegistry::Cleanup();
}

}  // namespace Kova
