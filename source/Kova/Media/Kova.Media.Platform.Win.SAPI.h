#pragma once
// What the Windows speaker needs of SAPI 5: the system's SAPI declarations
// (Win32 only; the unit's Win32 source defines their GUIDs), the event-mask
// routine SPFEI, the mappings of the speaker's settings and of a voice token's
// attributes, and the reading of a token. The mappings are neutral.
//  - SAPIRate: a speech rate (1.0 normal) as SAPI's rate -10..+10,
//    round((rate - 1) x 10) with ties to even: 0.7 gives -3, 2.0 gives +10.
//  - SAPIVolume: a volume 0..1 as SAPI's 0..100.
//  - LanguageIDToCode: a voice's "Language" attribute, a hexadecimal Windows
//    language id ("409"), as its tag ("en-US"); compared whole after
//    lower-casing, so an id outside the table, or a list "809;409", comes back
//    lower-cased and otherwise as it was.
//  - GenderFromAttribute: a "Gender" attribute, ASCII case ignored: "Male",
//    "Female", anything else unspecified.
#include <cstdint>
#include <string>

#include "Kova.Media.TTS.h"

#ifdef _WIN32
#include "Kova.Platform.Windows.h"
#include <sapi.h>
// The routine below takes the header's macro of that name.
#undef SPFEI
#endif

namespace Kova {

// The event bit of AEvent with SAPI's two flag-check bits (30 and 33).
uint64_t SPFEI(uint32_t AEvent);
int32_t SAPIRate(float ASpeechRate);
uint16_t SAPIVolume(float AVolume);
std::string LanguageIDToCode(const std::string& ALanguageID);
TTTSVoiceGender GenderFromAttribute(const std::string& AGender);

#ifdef _WIN32
// The token's id (Wine gives only the key name); empty when it cannot be read.
std::string SAPITokenId(ISpObjectToken* AToken);
// A string value of the token's "Attributes" key; empty for a nil token, a
// key that does not open or a value that cannot be read.
std::string SAPIVoiceAttribute(ISpObjectToken* AToken, const wchar_t* AName);
#endif

}  // namespace Kova
