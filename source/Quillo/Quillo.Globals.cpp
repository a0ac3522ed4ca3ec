#include "Quillo.Globals.h"

namespace Quillo {

Kova::TSmartFolder* UsersFolder = nullptr;
Kova::TSmartFolder* DeckDatabaseFolder = nullptr;
std::string ActiveDeckId;
bool DisplayDevPanel = false;

}  // namespace Quillo
