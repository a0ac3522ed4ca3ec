/*
 * Plain conversions from the speaker's settings and a voice token's text to SAPI's numbers and the
 * speaker's own values; nothing here touches COM or a voice.
 */
#include "Kova.Media.Platform.Win.SAPI.h"

#include <map>

#include "Kova.Platform.Math.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

uint64_t SPFEI(uint32_t AEvent) {
  KOVA_TRACK();
  return (uint64_t(1) << AEvent) | (uint64_t(1) << 30) | (uint64_t(1) << 33);
}

int32_t SAPIRate(float ASpeechRate) {
  KOVA_TRACK();
  // Rates from 0.0 to 2.0 stay within -10..+10; nothing is clamped here. A tie goes to the even
  // neighbour: 1.25 makes 2.5 and gives 2.
  return static_cast<int32_t>(RoundHalfEven((static_cast<double>(ASpeechRate) - 1.0) * 10.0));
}

uint16_t SAPIVolume(float AVolume) {
  KOVA_TRACK();
  return static_cast<uint16_t>(RoundHalfEven(static_cast<double>(AVolume) * 100.0));
}

std::string LanguageIDToCode(const std::string& ALanguageID) {
  KOVA_TRACK();
  // The keys must be lower-case, since the lookup uses the lower-cased id: "40A" is found as
  // "40a".
  static const std::map<std::string, std::string> tags = {
      {"409", "en-US"}, {"809", "en-GB"}, {"40a", "es-ES"}, {"80a", "es-MX"}, {"40c", "fr-FR"}, {"407", "de-DE"},
      {"410", "it-IT"}, {"411", "ja-JP"}, {"412", "ko-KR"}, {"804", "zh-CN"}, {"404", "zh-TW"}, {"416", "pt-BR"},
      {"816", "pt-PT"}, {"413", "nl-NL"}, {"415", "pl-PL"}, {"419", "ru-RU"}, {"408", "el-GR"}};
  const std::string id = LowerCase(ALanguageID);
  const auto it = tags.find(id);
  return it == tags.end() ? id : it->second;
}

TTTSVoiceGender GenderFromAttribute(const std::string& AGender) {
  KOVA_TRACK();
  const std::string gender = LowerCase(AGender);
  if (gender == "male") return vgMale;
  if (gender == "female") return vgFemale;
  return vgUnspecified;
}

}  // namespace Kova
