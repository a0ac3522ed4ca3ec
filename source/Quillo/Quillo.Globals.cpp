/*
 * Defines the shared globals, empty until they are filled; ending clears only the deck id.
 */
#include "Quillo.Globals.h"

#include "zorit.tracking.h"

namespace Quillo {

Kova::TSmartFolder* UsersFolder = nullptr;
Kova::TSmartFolder* DeckDatabaseFolder = nullptr;
std::string ActiveDeckId;
bool DisplayDevPanel = false;

void FinalizeGlobals() {
  KOVA_TRACK();
  ActiveDeckId.clear();
}

}  // namespace Quillo
