// DeckBuilder <source.txt> <deck.db>: writes a deck database from a text source.
// On Windows the arguments are read wide, so paths outside the ANSI code page
// reach the builder whole (as UTF-8, like every text inside).
#include <cstdio>
#include <string>
#include <vector>

#include "DeckBuilder.h"
#include "Kova.Core.Units.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Files.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Runtime.h"

namespace {

int Run(const std::string& ASourcePath, const std::string& ADeckPath) {
  using namespace Kova;
  std::string source;
  try {
    source = PlatformFiles::ReadFile(ASourcePath);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "DeckBuilder: cannot read %s: %s\n", ASourcePath.c_str(), e.what());
    return 1;
  }
  try {
    TOwnedPtr<TKovaRuntime> root(New<TKovaRuntime>());
    TSRSDeckBuilder::Build(root.get(), source, ADeckPath);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "DeckBuilder: %s\n", e.what());
    return 1;
  }
  return 0;
}

// The arguments after the program's name, in UTF-8.
int Main(const std::vector<std::string>& AArguments) {
  if (AArguments.size() != 2) {
    std::fputs(Kova::TSRSDeckBuilder::Usage().c_str(), stderr);
    return 2;
  }
  Kova::InitializeUnits({Kova::LoggerUnit, Kova::RuntimeUnit});
  const int code = Run(AArguments[0], AArguments[1]);
  Kova::FinalizeUnits();
  return code;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(Kova::FromWide(argv[i]));
  return Main(arguments);
}
#else
int main(int argc, char** argv) { return Main(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
