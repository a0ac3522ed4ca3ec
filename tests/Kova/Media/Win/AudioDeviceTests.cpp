// The audio player on the system's XAudio2 under Wine, with the answer sounds
// the build lays out in the deployed-assets folder. The program runs twice,
// each run a ctest entry of its own: as the machine is, without a sound device
// (the NoAudioDevice cases), and with ALSA's null device as the default one
// (the NullAudioDevice cases), which the Unix side of the Wine process takes
// from ALSA_CONFIG_PATH, so it is set from outside.
#include <gtest/gtest.h>

#include <string>

#include "ChildProcess.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Media.Platform.Win.AudioPlayer.h"
#include "Kova.Media.SoundBank.h"
#include "Kova.Storage.FileSystem.h"
#include "Kova.Storage.h"
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Windows.h"
#include "StartedRuntime.h"
#include "TempFolder.h"

namespace Kova {
namespace {

class TDeployedSounds : public testing::Test {
protected:
  std::string Sound(const std::string& AName) {
    return Storage().GetFileSystem()->GetDeployedAssetsPath() + "\\" + AName;
  }

  Testing::TStartedRuntime started;
  TWinAudioPlayer* player = New<TWinAudioPlayer>(started.Runtime());
};

using NoAudioDevice = TDeployedSounds;
using NullAudioDevice = TDeployedSounds;
using NoXAudio2Library = TDeployedSounds;

TEST_F(NoAudioDevice, ThePlayerLoadsButPlaysNothingAndSaysWhyAtEveryPlay) {
  ASSERT_TRUE(player->LoadSound("correct", Sound("success.wav")));
  TLogCapture log;
  EXPECT_EQ(player->Play("correct", 1.0f), 0u);
  EXPECT_EQ(player->Play("correct", 1.0f, 1.5f), 0u);
  int noDevice = 0, notPlaying = 0;
  for (const std::string& line : log.Lines()) {
    noDevice += line == "AudioPlayer: Failed to create mastering voice";
    notPlaying += line == "AudioPlayer: XAudio2 not initialized, cannot play";
  }
  EXPECT_EQ(noDevice, 2);
  EXPECT_EQ(notPlaying, 2);
  EXPECT_FALSE(log.Contains("AudioPlayer: XAudio2 initialized successfully"));
  player->Free();
  EXPECT_FALSE(log.Contains("AudioPlayer: XAudio2 shutdown complete"));
}

TEST_F(NoAudioDevice, TheBankLoadsAndPlaysWithoutRaising) {
  TKovaSoundBank* bank = New<TKovaSoundBank>(started.Runtime());
  TLogCapture log;
  EXPECT_NO_THROW({
    bank->Load("correct", Sound("success.wav"));
    bank->Load("wrong", Sound("failure.wav"));
    bank->SetMasterVolumePercent(25);
    bank->PlayWithPitch("correct", 1.0f, 1.2f);
    bank->Play("wrong");
  });
  EXPECT_TRUE(log.Contains("AudioPlayer: Loaded sound: correct"));
  EXPECT_TRUE(log.Contains("AudioPlayer: Loaded sound: wrong"));
  EXPECT_TRUE(log.Contains("AudioPlayer: Failed to create mastering voice"));
}

// Run only by the case below, in a copy of this program for which Wine leaves
// out the XAudio2 library. Even a key that is not loaded starts the engine.
TEST_F(NoXAudio2Library, DISABLED_ChildFindsNoEngine) {
  TLogCapture log;
  EXPECT_EQ(player->Play("correct", 1.0f), 0u);
  EXPECT_TRUE(log.Contains("AudioPlayer: Failed to create XAudio2 engine"));
  EXPECT_FALSE(log.Contains("AudioPlayer: Failed to create mastering voice"));
}

// Wine takes the DLL overrides of a program from the registry, by the
// program's file name: the copy's name has one of its own, an empty one for
// the library, which leaves it out.
TEST_F(NoAudioDevice, AMissingLibraryIsAnEngineThatCannotBeMade) {
  const wchar_t* const appDefaults = L"Software\\Wine\\AppDefaults\\KovaWithoutXAudio2.exe";
  Testing::TTempFolder folder;
  const std::string copy = folder / "KovaWithoutXAudio2.exe";
  ASSERT_TRUE(CopyFileW(ToWide(Testing::SelfPath()).c_str(), ToWide(copy).c_str(), FALSE));
  HKEY overrides = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(appDefaults) + L"\\DllOverrides").c_str(), 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &overrides, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(overrides, L"xaudio2_9", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t));
  RegCloseKey(overrides);
  const DWORD exitCode = Testing::RunTestCases(copy, "NoXAudio2Library.DISABLED_ChildFindsNoEngine");
  RegDeleteTreeW(HKEY_CURRENT_USER, appDefaults);
  EXPECT_EQ(exitCode, 0u);
}

TEST_F(NullAudioDevice, PlayingTheDeployedSoundsAnswersTheirHandles) {
  ASSERT_TRUE(player->LoadSound("correct", Sound("success.wav")));
  ASSERT_TRUE(player->LoadSound("wrong", Sound("failure.wav")));
  TLogCapture log;
  EXPECT_EQ(player->Play("correct", 1.0f), 1u);
  EXPECT_TRUE(log.Contains("AudioPlayer: XAudio2 initialized successfully"));
  EXPECT_TRUE(log.Contains("AudioPlayer: Playing correct"));
  EXPECT_EQ(player->Play("wrong", 0.5f, 2.0f), 2u);
  TPlayOptions loop;
  loop.Loop = true;
  EXPECT_EQ(player->Play("correct", loop), 3u);
  player->SetMasterVolumePercent(25);
  EXPECT_EQ(player->Play("correct", 1.0f, 0.5f), 4u);
  player->Free();
  EXPECT_TRUE(log.Contains("AudioPlayer: XAudio2 shutdown complete"));
}

TEST_F(NullAudioDevice, TheBankPlaysItsSoundsByName) {
  TKovaSoundBank* bank = New<TKovaSoundBank>(started.Runtime());
  bank->Load("correct", Sound("success.wav"));
  TLogCapture log;
  bank->PlayWithPitch("correct", 1.0f, 1.5f);
  bank->Play("correct");
  EXPECT_TRUE(log.Contains("AudioPlayer: XAudio2 initialized successfully"));
  int playing = 0;
  for (const std::string& line : log.Lines()) playing += line == "AudioPlayer: Playing correct";
  EXPECT_EQ(playing, 2);
}

}  // namespace
}  // namespace Kova
