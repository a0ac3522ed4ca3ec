// The neutral speaker over a back end that lists a fixed set of voices and
// records what it is asked to speak (TFakeSpeaker): settings, voice choice,
// speaking.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeSpeaker.h"
#include "Kova.Core.Types.h"
#include "Kova.Media.TTS.h"
#include "RaisedMessage.h"
#include "TestRoot.h"

namespace Kova {
namespace {

using Testing::TFakeSpeaker;
using Testing::Voice;

// Each test gets a new fixture, so settings, the current voice and recorded speeches never carry
// over from one test to another.
class SpeakerTest : public testing::Test {
protected:
  SpeakerTest() {
    FSpeaker = New<TFakeSpeaker>(FRoot);
    // Order matters, since a language's first voice is the fallback. Where a language has two
    // voices the female one is listed first, so a request for a male voice cannot pass by merely
    // taking the first.
    FSpeaker->Voices = {Voice("es-f", "es-ES", vgFemale), Voice("mx-m", "es-MX", vgMale),
                        Voice("us-f", "en-US", vgFemale), Voice("gb-m", "en-GB", vgMale),
                        Voice("nl-f", "nl-NL", vgFemale)};
    // Languages for which the back end has a default, reported as "default-" plus the tag. "es-ES"
    // also has a listed voice, so a needless question to the back end would show as
    // "default-es-ES" instead of "es-f".
    FSpeaker->Defaults = {"nl", "de-DE", "es-ES"};
  }
  // Only the root is freed here, which also works after a test has freed the speaker itself.
  ~SpeakerTest() override { FRoot->Free(); }

  std::vector<std::string> Ids(const std::vector<TTTSVoice>& AVoices) {
    std::vector<std::string> ids;
    for (const TTTSVoice& voice : AVoices) ids.push_back(voice.Identifier);
    return ids;
  }

  // The initializer runs before the constructor body, which needs the root to create the speaker.
  Testing::TTestRoot* FRoot = New<Testing::TTestRoot>();
  TFakeSpeaker* FSpeaker;
};

TEST_F(SpeakerTest, SettingsStartAtOneAndAreClampedToTheirRanges) {
  EXPECT_EQ(FSpeaker->SpeechRate(), 1.0f);
  EXPECT_EQ(FSpeaker->Volume(), 1.0f);
  EXPECT_EQ(FSpeaker->Pitch(), 1.0f);
  EXPECT_TRUE(FSpeaker->CurrentVoice().IsEmpty());

  // One value goes to all three setters to show their different ranges: rate 0 to 2, volume 0 to
  // 1, pitch 0.5 to 2. So 0.2 stays as it is for rate and volume but becomes 0.5 for pitch, and
  // 1.5 is cut only for volume.
  const struct {
    float Value;
    float Rate, Volume, Pitch;
  } cases[] = {{3.0f, 2.0f, 1.0f, 2.0f},   {0.2f, 0.2f, 0.2f, 0.5f}, {-1.0f, 0.0f, 0.0f, 0.5f},
               {0.7f, 0.7f, 0.7f, 0.7f},   {1.5f, 1.5f, 1.0f, 1.5f}, {2.5f, 2.0f, 1.0f, 2.0f}};
  for (const auto& c : cases) {
    FSpeaker->SpeechRate(c.Value);
    FSpeaker->Volume(c.Value);
    FSpeaker->Pitch(c.Value);
    EXPECT_EQ(FSpeaker->SpeechRate(), c.Rate) << c.Value;
    EXPECT_EQ(FSpeaker->Volume(), c.Volume) << c.Value;
    EXPECT_EQ(FSpeaker->Pitch(), c.Pitch) << c.Value;
  }
}

TEST_F(SpeakerTest, VoicesForALanguageMatchItsBeginningInAnyCase) {
  const struct {
    const char* Language;
    std::vector<std::string> Ids;
  } cases[] = {{"EN", {"us-f", "gb-m"}},
               {"es", {"es-f", "mx-m"}},
               {"es-mx", {"mx-m"}},
               {"", {"es-f", "mx-m", "us-f", "gb-m", "nl-f"}},
               {"fr", {}},
               // A tag longer than the voice's does not match it.
               {"nl-NL-x", {}}};
  // The comparison also fixes the order, which is that of the voice list. An empty language is the
  // beginning of every tag and so returns all five voices.
  for (const auto& c : cases) EXPECT_EQ(Ids(FSpeaker->GetVoicesForLanguage(c.Language)), c.Ids) << c.Language;
}

// Each row speaks first with "earlier", then with the voice chosen for the
// language and gender; a choice that finds nothing keeps "earlier".
TEST_F(SpeakerTest, SpeakingByLanguageAndGenderChoosesTheVoice) {
  const struct {
    const char* Language;
    TTTSVoiceGender Gender;
    const char* Expected;
    const char* Why;
  } cases[] = {
      {"es", vgMale, "mx-m", "the gender's voice, though not the language's first"},
      {"EN", vgMale, "gb-m", "the gender's voice, language in capitals"},
      {"en", vgFemale, "us-f", "the gender's voice"},
      {"es-ES", vgMale, "es-f", "no voice of that gender: the language's first"},
      {"nl", vgMale, "nl-f", "no voice of that gender: the language's first"},
      {"nl", vgUnspecified, "default-nl", "no gender: the back end's default, though voices match"},
      {"de-DE", vgFemale, "default-de-DE", "no voice of the language: the back end's default"},
      {"fr-FR", vgMale, "earlier", "nothing at all: the previous voice"},
      {"fr-FR", vgUnspecified, "earlier", "nothing at all: the previous voice"},
  };
  for (const auto& c : cases) {
    FSpeaker->Speeches.clear();
    // This voice is not in the list and is used as given. It also resets the current voice, so a
    // row that finds nothing cannot pass or fail because of the row before it.
    FSpeaker->Speak("first", Voice("earlier", "xx", vgUnspecified));
    FSpeaker->Speak("second", c.Language, c.Gender);
    ASSERT_EQ(FSpeaker->Speeches.size(), 2u) << c.Why;
    EXPECT_EQ(FSpeaker->Speeches[1].VoiceId, c.Expected) << c.Language << ", " << c.Why;
    // The chosen voice must be remembered as well as spoken with, because later speeches without a
    // voice use it.
    EXPECT_EQ(FSpeaker->CurrentVoice().Identifier, c.Expected) << c.Language << ", " << c.Why;
  }
}

TEST_F(SpeakerTest, OnlyAnUnmatchedGenderChoiceAsksTheBackEndsDefault) {
  // "es" with vgFemale finds es-f, and "es-ES" with vgMale falls back to the language's first
  // voice, so neither call reaches the back end.
  FSpeaker->GetDefaultVoiceForLanguage("es", vgFemale);
  FSpeaker->GetDefaultVoiceForLanguage("es-ES", vgMale);
  EXPECT_TRUE(FSpeaker->DefaultRequests.empty());
  FSpeaker->GetDefaultVoiceForLanguage("fr", vgFemale);
  // Spanish voices are listed, but without a gender they are not considered and the question goes
  // straight to the back end.
  FSpeaker->GetDefaultVoiceForLanguage("es", vgUnspecified);
  EXPECT_EQ(FSpeaker->DefaultRequests, (std::vector<std::string>{"fr", "es"}));
}

TEST_F(SpeakerTest, AnEmptyTextSpeaksNothingAndKeepsTheVoice) {
  FSpeaker->Speak("hola", Voice("es-f", "es-ES", vgFemale));
  FSpeaker->Speak("", Voice("us-f", "en-US", vgFemale));
  // Both forms of Speak must test the text before they choose a voice; otherwise the current voice
  // would now be us-f or gb-m.
  FSpeaker->Speak("", "en", vgMale);
  ASSERT_EQ(FSpeaker->Speeches.size(), 1u);
  EXPECT_EQ(FSpeaker->CurrentVoice().Identifier, "es-f");
}

TEST_F(SpeakerTest, TheBackEndSpeaksWithTheSettingsOfTheMoment) {
  FSpeaker->SpeechRate(0.7f);
  FSpeaker->Volume(0.5f);
  FSpeaker->Speak("hallo", "nl-NL", vgFemale);
  FSpeaker->SpeechRate(3.0f);
  // An empty voice means the current one, so nl-f speaks again. The rate set just before, 3.0, is
  // clamped to 2.0 and applies to this speech only; the first keeps its recorded 0.7.
  FSpeaker->Speak("dag", TTTSVoice::Empty());
  ASSERT_EQ(FSpeaker->Speeches.size(), 2u);
  EXPECT_EQ(FSpeaker->Speeches[0].Text, "hallo");
  EXPECT_EQ(FSpeaker->Speeches[0].VoiceId, "nl-f");
  EXPECT_EQ(FSpeaker->Speeches[0].Rate, 0.7f);
  EXPECT_EQ(FSpeaker->Speeches[0].Volume, 0.5f);
  EXPECT_EQ(FSpeaker->Speeches[1].VoiceId, "nl-f");
  EXPECT_EQ(FSpeaker->Speeches[1].Rate, 2.0f);
}

TEST_F(SpeakerTest, FreeingTheSpeakerShutsItsBackEndDownOnce) {
  // The count lives outside the speaker because it is read after the speaker is gone. The speaker
  // has to be freed before this local goes out of scope.
  int shutdowns = 0;
  FSpeaker->ShutdownCount = &shutdowns;
  FSpeaker->Free();
  EXPECT_EQ(shutdowns, 1);
}

// A platform without a back end fails on the first use, and freeing it is quiet.
TEST(BareSpeaker, EveryUseRaisesNotImplemented) {
  auto* root = New<Testing::TTestRoot>();
  auto* speaker = New<TKovaTTSSpeaker>(root);
  EXPECT_EQ(Testing::RaisedMessage<ENotImplemented>([&] { speaker->GetAvailableVoices(); }),
            "TTS: DoGetAvailableVoices not implemented on this platform");
  // The message names the default-voice operation, so without a gender the voice list is not read
  // first; that would have raised its own message.
  EXPECT_EQ(Testing::RaisedMessage<ENotImplemented>([&] { speaker->GetDefaultVoiceForLanguage("en"); }),
            "TTS: DoGetDefaultVoiceForLanguage not implemented on this platform");
  // The text must not be empty, since an empty one returns before the back end is reached and
  // nothing would be raised.
  EXPECT_EQ(Testing::RaisedMessage<ENotImplemented>([&] { speaker->Speak("hi", TTTSVoice::Empty()); }),
            "TTS: DoSpeak not implemented on this platform");
  EXPECT_NO_THROW(speaker->Free());
  root->Free();
}

}  // namespace
}  // namespace Kova
