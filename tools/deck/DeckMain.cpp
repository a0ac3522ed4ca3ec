// DeckBuilder <source.txt> <deck.db>: writes a deck database from a text source.
#include <cstdio>
#include <string>

#include "DeckBuilder.h"
#include "Kova.Platform.Files.h"
#include "Kova.Runtime.h"

int main(int argc, char** argv) {
  using namespace Kova;
  if (argc != 3) {
    std::fputs(TSRSDeckBuilder::Usage().c_str(), stderr);
    return 2;
  }
  try {
    TOwnedPtr<TKovaRuntime> root(New<TKovaRuntime>());
    TSRSDeckBuilder::Build(root.get(), PlatformFiles::ReadFile(argv[1]), argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "DeckBuilder: %s\n", e.what());
    return 1;
  }
  return 0;
}
