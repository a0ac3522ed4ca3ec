// DeckBuilder <source.txt> <deck.db>: writes a deck database from a text source.
#include <cstdio>
#include <string>

#include "DeckBuilder.h"
#include "Kova.Core.Units.h"
#include "Kova.Platform.Files.h"
#include "Kova.Runtime.h"

namespace {

int Run(const char* ASourcePath, const char* ADeckPath) {
  using namespace Kova;
  std::string source;
  try {
    source = PlatformFiles::ReadFile(ASourcePath);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "DeckBuilder: cannot read %s: %s\n", ASourcePath, e.what());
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs(Kova::TSRSDeckBuilder::Usage().c_str(), stderr);
    return 2;
  }
  Kova::InitializeUnits();
  const int code = Run(argv[1], argv[2]);
  Kova::FinalizeUnits();
  return code;
}
