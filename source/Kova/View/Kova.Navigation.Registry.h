#pragma once
// TKovaScreenRegistry: the process-wide two-way map between routes (screen ids
// such as "quillo.play") and screen classes. The product registers its screens
// explicitly at start-up, in a fixed order; a screen looks its own id up as it
// is made. Navigation itself takes classes, not ids.
//  - Ids compare exactly (case counts); a class is its exact class, so a
//    subclass of a registered class is not registered, and two classes of one
//    short name in different namespaces are two classes.
//  - Registering a pair again changes nothing; an id taken by another class,
//    or a class already under another id, raises and changes nothing.
//  - The single instance comes on first use and goes with Cleanup (at exit);
//    a later use starts an empty one.
// Written during start-up before other threads exist, then read on the main
// thread: no lock. It lives beside the screen, which reads it as it is made.
#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "Kova.View.Screen.h"

namespace Kova {

class TKovaScreenRegistry {
public:
  static TKovaScreenRegistry& Instance();
  static void Cleanup();

  void Register(const std::string& AId, const TKovaScreenClass& AScreenClass);
  // The id of exactly this class; empty when it has none.
  std::string GetIdForClass(const TKovaScreenClass& AScreenClass) const;
  std::string GetIdForType(std::type_index AType) const;

private:
  std::map<std::string, TKovaScreenClass> FClassesById;
  std::map<std::type_index, std::string> FIdsByClass;
};

void RegisterScreen(const std::string& AId, const TKovaScreenClass& AScreenClass);
void CleanupRegistry();

}  // namespace Kova
