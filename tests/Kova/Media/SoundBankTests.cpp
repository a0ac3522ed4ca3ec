// The sound bank over a player with stand-in XAudio2 calls: loading by name,
// what a missing, refused or unreadable file leaves, playing by name and the
// master volume.
#include <gtest/gtest.h>

#include <string>

#include "FakeXAudio2.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Media.SoundBank.h"
#include "TempFolder.h"
#include "TestRoot.h"
#include "WAVBytes.h"

#ifdef _WIN32
#include "Kova.Platform.Strings.h"
#include "Kova.Platform.Windows.h"
#endif

namespace Kova {
namespace {

using namespace Testing;

// A file that is there but cannot be read. On Windows a sound file that
// another handle holds open without sharing; natively the process's own
// memory file, whose first page is never mapped, so reading it fails.
class TUnreadableFile {
public:
  explicit TUnreadableFile(const TTempFolder& AFolder) {
#ifdef _WIN32
    Path = AFolder / "held.wav";
    TTempFolder::WriteBytes(Path, RiffWave({MonoFormat(), Chunk("data", "held")}));
    FHandle = CreateFileW(ToWide(Path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
#else
    (void)AFolder;
    Path = "/proc/self/mem";
#endif
  }
  ~TUnreadableFile() {
#ifdef _WIN32
    if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
#endif
  }
  TUnreadableFile(const TUnreadableFile&) = delete;
  TUnreadableFile& operator=(const TUnreadableFile&) = delete;

  std::string Path;

private:
#ifdef _WIN32
  HANDLE FHandle = INVALID_HANDLE_VALUE;
#endif
};

int LinesWith(const TLogCapture& ALog, const std::string& AFragment) {
  int count = 0;
  for (const std::string& line : ALog.Lines()) count += line.find(AFragment) != std::string::npos;
  return count;
}

class SoundBank : public testing::Test {
protected:
  TFakeXAudio2 xaudio2;
  TTempFolder folder;
  TOwnedPtr<TTestRoot> root{New<TTestRoot>()};
  TKovaSoundBank* bank = New<TKovaSoundBank>(root.get());

  // The bytes the last voice was given, or "(silent)" when the last play made none.
  std::string Played(size_t AVoicesBefore) {
    return xaudio2.Voices.size() > AVoicesBefore ? xaudio2.Voices.back()->Bytes : "(silent)";
  }
  std::string PlayedNow(const std::string& AKey) {
    const size_t before = xaudio2.Voices.size();
    bank->Play(AKey);
    return Played(before);
  }
};

TEST_F(SoundBank, PlaysByNameAndASecondLoadKeepsTheFirstSound) {
  EXPECT_EQ(PlayedNow("correct"), "(silent)");
  bank->Load("correct", WriteMonoSound(folder, "success", "rising"));
  bank->Load("correct", WriteMonoSound(folder, "failure", "falling"));
  EXPECT_EQ(PlayedNow("correct"), "rising");
  EXPECT_EQ(PlayedNow("wrong"), "(silent)");
}

TEST_F(SoundBank, AMissingFileLeavesTheKeyUnloadedUntilALoadThatFindsOne) {
  const std::string missing = folder / "nowhere.wav";
  TLogCapture log;
  bank->Load("correct", missing);
  EXPECT_TRUE(log.Contains("SoundBank.Load: FILE NOT FOUND: " + missing));
  EXPECT_FALSE(log.Contains("AudioPlayer: WAV file not found"));  // the player was not asked
  EXPECT_EQ(PlayedNow("correct"), "(silent)");
  bank->Load("correct", WriteMonoSound(folder, "success", "rising"));
  EXPECT_EQ(PlayedNow("correct"), "rising");
}

TEST_F(SoundBank, AFileThePlayerRefusesLeavesTheKeyUnloaded) {
  const std::string path = folder / "float.wav";
  TTempFolder::WriteBytes(path, RiffWave({Chunk("fmt ", FormatBody(3, 1, 22050, 32)), Chunk("data", "abcd")}));
  TLogCapture log;
  bank->Load("correct", path);
  EXPECT_TRUE(log.Contains("SoundBank.Load: Failed to load correct"));
  EXPECT_EQ(PlayedNow("correct"), "(silent)");
}

// A file that is there but cannot be read costs the sound, never the answer
// that plays it: the failure is logged once, at its load, and the plays of
// the key are silent.
TEST_F(SoundBank, AFileThatCannotBeReadIsLoggedOnceAndItsPlaysAreSilent) {
  const std::string truncated = folder / "truncated.wav";
  TTempFolder::WriteBytes(truncated, RiffWave({MonoFormat(), Chunk("data", "abcd", 40)}));
  TUnreadableFile unreadable(folder);
  for (const std::string& path : {truncated, unreadable.Path}) {
    SCOPED_TRACE(path);
    TLogCapture log;
    EXPECT_NO_THROW(bank->Load("wrong", path));
    EXPECT_EQ(LinesWith(log, "SoundBank.Load: Cannot read " + path + ": "), 1);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(PlayedNow("wrong"), "(silent)");
      bank->PlayWithPitch("wrong", 1.0f, 1.5f);
    }
    EXPECT_EQ(xaudio2.Count("CreateSourceVoice"), 0);
    EXPECT_EQ(LinesWith(log, "Cannot read"), 1);
    EXPECT_EQ(LinesWith(log, "AudioPlayer: Sound not loaded: wrong"), 6);
  }
  bank->Load("wrong", WriteMonoSound(folder, "failure", "falling"));
  EXPECT_EQ(PlayedNow("wrong"), "falling");
}

TEST_F(SoundBank, PitchAndVolumeReachThePlayerClamped) {
  bank->Load("correct", WriteMonoSound(folder, "success", "rising"));
  bank->PlayWithPitch("correct", 1.0f, 2.5f);
  bank->Play("correct", 0.3f);
  ASSERT_EQ(xaudio2.Voices.size(), 2u);
  EXPECT_EQ(xaudio2.Voice(0).FrequencyRatio, 2.0f);
  EXPECT_EQ(xaudio2.Voice(0).Volume, 1.0f);
  EXPECT_EQ(xaudio2.Voice(1).FrequencyRatio, std::nullopt);
  EXPECT_FLOAT_EQ(*xaudio2.Voice(1).Volume, 0.3f);
}

TEST_F(SoundBank, TheMasterVolumeIsThePlayersOnItsCurve) {
  bank->SetMasterVolumePercent(25);
  EXPECT_FLOAT_EQ(bank->MasterVolume(), 0.08647549f);
  EXPECT_EQ(bank->MasterVolumePercent(), 25);
  bank->SetMasterVolume(1.7f);
  EXPECT_EQ(bank->MasterVolume(), 1.0f);
  EXPECT_EQ(bank->MasterVolumePercent(), 100);
  bank->SetMasterVolumePercent(0);
  EXPECT_EQ(bank->MasterVolume(), 0.0f);
}

TEST_F(SoundBank, ThePoolSizeStartsAt8AndLimitsNoPlays) {
  EXPECT_EQ(bank->PoolSize(), 8);
  bank->SetPoolSize(2);
  EXPECT_EQ(bank->PoolSize(), 2);
  bank->Load("correct", WriteMonoSound(folder, "success", "ok"));
  for (int i = 0; i < 10; ++i) bank->Play("correct");
  EXPECT_EQ(xaudio2.LiveVoices(), 10);
}

TEST_F(SoundBank, AnAssetAddressSkipsTheExistenceTestAndGoesToThePlayer) {
  TLogCapture log;
  bank->Load("correct", "file:///android_asset/success.wav");
  EXPECT_TRUE(log.Contains("SoundBank.Load: Android asset URI - skipping FileExists check"));
  EXPECT_TRUE(log.Contains("AudioPlayer: WAV file not found: file:///android_asset/success.wav"));
  EXPECT_EQ(PlayedNow("correct"), "(silent)");
}

}  // namespace
}  // namespace Kova
