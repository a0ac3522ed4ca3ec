#pragma once
// Every failed assertion is logged before it is passed on. Unit start puts
// LoggedAssertErrorProc in place of the process's assertion-failure procedure,
// remembering the one it replaces; unit end puts that one back, but only if
// nobody has replaced LoggedAssertErrorProc meanwhile.
#include <string>

namespace Kova {

// Does nothing when LoggedAssertErrorProc is already in place.
void InstallAssertionHandler();
void UninstallAssertionHandler();
// Logs "ASSERTION FAILED: %s (%s, line %d)", then hands over to the remembered
// procedure, or raises EAssertionFailed "%s (%s, line %d)" when there was none.
void LoggedAssertErrorProc(const std::string& message, const std::string& fileName, int lineNumber,
                           void* errorAddress);

}  // namespace Kova
