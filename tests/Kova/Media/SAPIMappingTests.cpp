// What the Windows speaker sends to SAPI and reads from its voice tokens,
// checked natively: the settings' mapping, the event mask and the attributes.
#include <gtest/gtest.h>

#include <string>

#include "Kova.Media.Platform.Win.SAPI.h"

namespace Kova {
namespace {

TEST(SAPIMapping, SpeechRateBecomesSAPIRateRoundedHalfToEven) {
  const struct {
    float Rate;
    int32_t Expected;
  } cases[] = {{1.0f, 0}, {0.7f, -3}, {2.0f, 10}, {0.0f, -10}, {1.3f, 3},
               // Exact halves go to the even neighbour.
               {0.75f, -2}, {1.25f, 2}, {0.25f, -8}, {1.75f, 8}};
  for (const auto& c : cases) EXPECT_EQ(SAPIRate(c.Rate), c.Expected) << "rate " << c.Rate;
}

TEST(SAPIMapping, VolumeBecomesSAPIVolume) {
  const struct {
    float Volume;
    uint16_t Expected;
  } cases[] = {{0.5f, 50}, {1.0f, 100}, {0.0f, 0}, {0.123f, 12},
               // Exact halves go to the even neighbour.
               {0.125f, 12}, {0.375f, 38}};
  for (const auto& c : cases) EXPECT_EQ(SAPIVolume(c.Volume), c.Expected) << "volume " << c.Volume;
}

TEST(SAPIMapping, EventMaskCarriesTheFlagCheckBits) {
  EXPECT_EQ(SPFEI(1) | SPFEI(2), 0x240000006ull);
  EXPECT_EQ(SPFEI(0), 0x240000001ull);
}

TEST(SAPIMapping, LanguageIdsBecomeTags) {
  const struct {
    const char* Id;
    const char* Tag;
  } cases[] = {{"409", "en-US"}, {"809", "en-GB"}, {"40a", "es-ES"}, {"413", "nl-NL"}, {"80a", "es-MX"},
               {"40c", "fr-FR"}, {"407", "de-DE"}, {"410", "it-IT"}, {"411", "ja-JP"}, {"412", "ko-KR"},
               {"804", "zh-CN"}, {"404", "zh-TW"}, {"416", "pt-BR"}, {"816", "pt-PT"}, {"415", "pl-PL"},
               {"419", "ru-RU"}, {"408", "el-GR"},
               // Compared after lower-casing.
               {"40A", "es-ES"},
               // Not in the table: lower-cased, otherwise as written.
               {"c0a", "c0a"}, {"C0A", "c0a"}, {"809;409", "809;409"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(LanguageIDToCode(c.Id), c.Tag) << "id " << c.Id;
}

TEST(SAPIMapping, GenderAttributeIgnoresCase) {
  const struct {
    const char* Attribute;
    TTTSVoiceGender Gender;
  } cases[] = {{"Male", vgMale},         {"male", vgMale},           {"Female", vgFemale}, {"FEMALE", vgFemale},
               {"Neutral", vgUnspecified}, {"", vgUnspecified}, {" Female", vgUnspecified}};
  for (const auto& c : cases) EXPECT_EQ(GenderFromAttribute(c.Attribute), c.Gender) << "'" << c.Attribute << "'";
}

}  // namespace
}  // namespace Kova
