#include "Quillo.Globals.h"

#include "zorit.tracking.h"

namespace Quillo {

Kova::TSmartFolder* UsersFolder = nullptr;
Kova::TSmartFolder* DeckDatabaseFolder = nullptr;
std::string ActiveDeckId;
bool DisplayDevPanel = false;

void FinalizeGlobals() {
  KOVA_TRACK_CHECKED("FinalizeGlobals");
  ActiveDeckId.clear();
}

}  // namespace Quillo
