// The SAPI speaker under Wine: SAPI lists voice tokens but speaks nothing
// (every call that speaks answers E_NOTIMPL). The test registers voices of its
// own in the machine's voice tokens and removes them afterwards.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Kova.Dev.Logger.h"
#include "Kova.Media.Platform.Win.TTS.h"
#include "TestRoot.h"

namespace Kova {
namespace {

// Ends in a backslash, so a voice's key name can be appended directly.
const wchar_t* const TokensKey = L"SOFTWARE\\Microsoft\\Speech\\Voices\\Tokens\\";

// One voice token to write. Key names the registry key, is what Find looks for, and stands in as
// the token's default value when Name is null.
struct TTestVoice {
  const wchar_t* Key;
  // Null: the attribute is not written.
  const wchar_t* Name;
  // A Windows language id in hexadecimal without a prefix: 413 is listed as nl-NL and 409 as
  // en-US.
  const wchar_t* Language;
  const wchar_t* Gender;
};

// Each row takes another path through the speaker's mapping: a plain voice; one without a name and
// with its gender in lower case; and one whose language is listed as the raw id and whose gender
// is neither male nor female.
const TTestVoice TestVoices[] = {
    {L"KovaTestAnna", L"Kova Test Anna", L"413", L"Female"},
    {L"KovaTestNoName", nullptr, L"409", L"male"},
    {L"KovaTestOther", L"Kova Test Other", L"c0a", L"Neutral"},
};

// Writes a text value; a null AName sets the key's default value. A failed write ends only this
// helper, and its caller goes on.
void SetString(HKEY AKey, const wchar_t* AName, const wchar_t* AValue) {
  // The registry wants the size in bytes with the terminating zero: L"413" is 4 characters, so 8
  // bytes.
  const DWORD bytes = static_cast<DWORD>((wcslen(AValue) + 1) * sizeof(wchar_t));
  ASSERT_EQ(RegSetValueExW(AKey, AName, 0, REG_SZ, reinterpret_cast<const BYTE*>(AValue), bytes), ERROR_SUCCESS);
}

class WinSpeaker : public testing::Test {
protected:
  // The voices must be in the registry before a test makes its speaker. After a fatal failure here
  // gtest skips the test body but still runs TearDown.
  void SetUp() override {
    for (const TTestVoice& voice : TestVoices) Register(voice);
  }
  void TearDown() override {
    // The root goes first, while the tokens still exist.
    FRoot->Free();
    // The whole tree is deleted because a token has an Attributes subkey. The result is ignored,
    // so a key that was not made does no harm.
    for (const TTestVoice& voice : TestVoices) RegDeleteTreeW(HKEY_LOCAL_MACHINE, (TokensKey + std::wstring(voice.Key)).c_str());
  }

  static void Register(const TTestVoice& AVoice) {
    HKEY token = nullptr;
    HKEY attributes = nullptr;
    const std::wstring path = TokensKey + std::wstring(AVoice.Key);
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &token, nullptr),
              ERROR_SUCCESS);
    // The nameless voice still gets a default value here, yet is listed as "Unknown Voice": the
    // listed name comes from the Name attribute.
    SetString(token, nullptr, AVoice.Name ? AVoice.Name : AVoice.Key);
    ASSERT_EQ(RegCreateKeyExW(token, L"Attributes", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &attributes, nullptr),
              ERROR_SUCCESS);
    if (AVoice.Name) SetString(attributes, L"Name", AVoice.Name);
    SetString(attributes, L"Language", AVoice.Language);
    SetString(attributes, L"Gender", AVoice.Gender);
    RegCloseKey(attributes);
    RegCloseKey(token);
  }

  // The listed voice of the test's token key; Windows gives the token's whole
  // path as its id, Wine only the key's name.
  static const TTTSVoice* Find(const std::vector<TTTSVoice>& AVoices, const std::string& AKey) {
    const auto found = std::find_if(AVoices.begin(), AVoices.end(), [&](const TTTSVoice& voice) {
      // The backslash makes the key match as a whole last path part, not as the tail of a longer
      // name.
      return voice.Identifier == AKey || voice.Identifier.ends_with("\\" + AKey);
    });
    // Points into AVoices, so it is good only as long as that vector; with a temporary one,
    // compare it with null and no more.
    return found == AVoices.end() ? nullptr : &*found;
  }

  Testing::TTestRoot* FRoot = New<Testing::TTestRoot>();
};

TEST_F(WinSpeaker, TheRegisteredVoicesAreListedWithTheirAttributes) {
  TWinTTSSpeaker* speaker = nullptr;
  ASSERT_NO_THROW(speaker = New<TWinTTSSpeaker>(FRoot));
  const std::vector<TTTSVoice> voices = speaker->GetAvailableVoices();

  const struct {
    const char* Key;
    const char* Name;
    const char* Language;
    TTTSVoiceGender Gender;
  } expected[] = {{"KovaTestAnna", "Kova Test Anna", "nl-NL", vgFemale},
                  {"KovaTestNoName", "Unknown Voice", "en-US", vgMale},
                  {"KovaTestOther", "Kova Test Other", "c0a", vgUnspecified}};
  // Looks up its own voices one by one and leaves the list's length open, since the machine may
  // have others.
  for (const auto& e : expected) {
    const TTTSVoice* voice = Find(voices, e.Key);
    // Ends the test before a null voice is read below.
    ASSERT_NE(voice, nullptr) << e.Key;
    EXPECT_EQ(voice->Name, e.Name) << e.Key;
    EXPECT_EQ(voice->Language, e.Language) << e.Key;
    EXPECT_EQ(voice->Gender, e.Gender) << e.Key;
    EXPECT_EQ(voice->Quality, vqDefault) << e.Key;
  }
}

// Wine's voice refuses SetInterest; the speaker keeps it, and speaking
// reaches it with the mapped settings, whatever it answers.
TEST_F(WinSpeaker, VoicesAreChosenFromTheRegisteredOnesAndSpeakingRaisesNothing) {
  TLogCapture log;
  TWinTTSSpeaker* speaker = New<TWinTTSSpeaker>(FRoot);
  // "nl" finds nl-NL, and asking for a male voice there still gives the female one: the language
  // outweighs the gender. "EN-us" shows that case does not count.
  const struct {
    const char* Language;
    TTTSVoiceGender Gender;
    const char* Key;
  } cases[] = {{"nl-NL", vgFemale, "KovaTestAnna"},
               {"nl", vgMale, "KovaTestAnna"},
               {"EN-us", vgMale, "KovaTestNoName"},
               {"c0a", vgUnspecified, "KovaTestOther"}};
  for (const auto& c : cases) {
    // Put in a vector so that Find's two forms of the id serve here too.
    const std::vector<TTTSVoice> chosen{speaker->GetDefaultVoiceForLanguage(c.Language, c.Gender)};
    EXPECT_NE(Find(chosen, c.Key), nullptr) << c.Language << ": " << chosen[0].Identifier;
  }

  // Set before speaking, since Speak passes them on: 0.7 becomes SAPI rate -3 and 0.5 becomes
  // volume 50, as the log line shows.
  speaker->SpeechRate(0.7f);
  speaker->Volume(0.5f);
  EXPECT_NO_THROW(speaker->Speak("Hallo", "nl-NL", vgFemale));
  EXPECT_TRUE(log.Contains("TTS: Speaking via SAPI (rate=-3, vol=50)"));
  // Speaking by language and gender also makes the voice it picked the current one.
  EXPECT_NE(Find({speaker->CurrentVoice()}, "KovaTestAnna"), nullptr) << speaker->CurrentVoice().Identifier;
  EXPECT_NO_THROW(speaker->Speak("Hallo nog eens", TTTSVoice::Empty()));
  EXPECT_NO_THROW(speaker->Free());
}

}  // namespace
}  // namespace Kova
