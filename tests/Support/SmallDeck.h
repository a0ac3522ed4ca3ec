#pragma once
// A deck source of four Spanish-Dutch cards for the deck builder, for tests
// that need the product's study over a real deck file: its deck_uuid is
// "deck-uuid-1", its languages "es-ES" and "nl-NL".
namespace Kova::Testing {

inline constexpr const char* SmallDeckSource =
    "deck|deck-uuid-1|Spanish|Words|es-ES|nl-NL|1|100\n"
    "card|c1|k1|forward|vocab|verbs|verbs|1|ser|zijn\n"
    "card|c2|k2|forward|vocab|adjectives|adjectives|2|bueno|goed\n"
    "card|c3|k3|forward|vocab|pronouns|pronouns|3|yo|ik\n"
    "card|c4|k4|forward|vocab|nouns|nouns|4|la casa|het huis\n";

}  // namespace Kova::Testing
