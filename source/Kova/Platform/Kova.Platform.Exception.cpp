/*
 * Gives any caught exception a printable class name and message, preferring what the program's own
 * Exception says over the runtime type and what().
 */
#include "Kova.Platform.Exception.h"

#include <cstdlib>
#include <memory>
#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace Kova {

std::string ClassNameOf(const std::type_info& type) {
  std::string name = type.name();
#if defined(__GNUG__)
  int status = 0;
  // The demangler allocates with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), std::free);
  if (status == 0 && demangled) name = demangled.get();
#endif
  // Strip namespaces, but not inside template arguments.
  const auto angle = name.find('<');
  // Searching back from the angle bracket turns "Kova::TList<std::string>" into
  // "TList<std::string>"; from the end it would leave "string>".
  const auto scope = name.rfind("::", angle == std::string::npos ? std::string::npos : angle);
  return scope == std::string::npos ? name : name.substr(scope + 2);
}

const std::exception& CurrentException() {
  static const EUnknownException unknown;
  try {
    // Rethrows the exception being handled to learn its type; outside a handler this ends the
    // process.
    throw;
  } catch (const std::exception& e) {
    // The object outlives this handler: the caller's handler still holds it.
    return e;
  } catch (...) {
    return unknown;
  }
}

std::string ExceptionClassName(const std::exception& e) {
  if (auto* own = dynamic_cast<const Exception*>(&e)) return own->ClassName();
  return ClassNameOf(typeid(e));
}

std::string ExceptionMessage(const std::exception& e) {
  if (auto* own = dynamic_cast<const Exception*>(&e)) return own->Message;
  return e.what();
}

}  // namespace Kova
