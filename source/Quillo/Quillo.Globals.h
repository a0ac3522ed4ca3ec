#pragma once
// The product's folders and deck: where the learner's files live, where the
// deck databases are deployed and which deck is studied. The main block fills
// them once before the runtime runs; nothing changes them afterwards. The two
// folders belong to the runtime's owner tree and are nil until made.
#include <string>

namespace Kova {
class TSmartFolder;
}

namespace Quillo {

extern Kova::TSmartFolder* UsersFolder;
extern Kova::TSmartFolder* DeckDatabaseFolder;
extern std::string ActiveDeckId;

// Whether the flashcard screen may show its developer panel; nothing sets it.
extern bool DisplayDevPanel;

// Clears the deck id as the product's units end.
void FinalizeGlobals();

}  // namespace Quillo
