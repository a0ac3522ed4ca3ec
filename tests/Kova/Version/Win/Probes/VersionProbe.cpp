// Prints the version the program reads from its own file, or the message of
// what the read raised (exit code 1). Built three times, with a version
// resource of 1.2.3.4, one of 0.0.0.6 and none.
#include <cstdio>

#include "Kova.Core.Units.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Runtime.h"
#include "kova.version.h"

int main() {
  Kova::InitializeUnits({Kova::LoggerUnit, Kova::RuntimeUnit});
  int code = 0;
  try {
    std::printf("%s\n", Kova::TKovaVersion::ReadFromBinary().AsString().c_str());
  } catch (const Kova::Exception& e) {
    std::printf("%s\n", e.Message.c_str());
    code = 1;
  }
  std::fflush(stdout);
  Kova::FinalizeUnits();
  return code;
}
