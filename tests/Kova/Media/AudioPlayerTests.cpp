// The audio player over stand-in XAudio2 calls: the volume curve, the clamps,
// the handles, the engine's start and its undoing, the voices' lives, the
// back end's stopping, unloading and re-tuning of playbacks, the lock and the
// shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FakeXAudio2.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Media.Platform.Win.AudioPlayer.h"
#include "TempFolder.h"
#include "TestRoot.h"
#include "WAVBytes.h"

namespace Kova {
namespace {

using namespace Testing;

TEST(VolumeCurve, PercentagesAndLevelsFollowThePerceptualCurve) {
  // The expected levels fit (10^(p/100) - 1) / 9: 50 % gives (3.16228 - 1) / 9 = 0.24025, so half
  // the scale is about a quarter of the amplitude. Percentages below 0 or above 100 take the value
  // of the nearer end.
  const struct {
    int32_t Percent;
    float Linear;
  } toLinear[] = {{25, 0.08647549f}, {50, 0.24025308f}, {75, 0.51371258f}, {0, 0.0f},
                  {-5, 0.0f},        {100, 1.0f},        {150, 1.0f}};
  for (const auto& c : toLinear) EXPECT_FLOAT_EQ(VolumePercentToLinear(c.Percent), c.Linear) << c.Percent << " %";

  // The way back is 100 * log10(1 + 9 * level): for 0.5 that is 100 * log10(5.5) = 74.04, so 74.
  // Levels outside 0 to 1 are held to the ends here as well.
  const struct {
    float Linear;
    int32_t Percent;
  } toPercent[] = {{0.5f, 74}, {0.08647549f, 25}, {0.0f, 0}, {-1.0f, 0}, {1.0f, 100}, {2.0f, 100}};
  for (const auto& c : toPercent) EXPECT_EQ(VolumeLinearToPercent(c.Linear), c.Percent) << c.Linear;
}

// The back end's own operations, which no public call of the player reaches.
class TBackEndPlayer : public TWinAudioPlayer {
public:
  using TWinAudioPlayer::TWinAudioPlayer;
  using TWinAudioPlayer::DoIsLoaded;
  using TWinAudioPlayer::DoSetPitch;
  using TWinAudioPlayer::DoSetVolume;
  using TWinAudioPlayer::DoStop;
  using TWinAudioPlayer::DoStopAll;
  using TWinAudioPlayer::DoStopByKey;
  using TWinAudioPlayer::DoUnloadSound;
};

class AudioPlayer : public testing::Test {
protected:
  // Made first, so that it outlives every player.
  TFakeXAudio2 xaudio2;
  TTempFolder folder;
  TOwnedPtr<TTestRoot> root{New<TTestRoot>()};
  // Not owned here: after player->Free() or root.reset() the pointer must not be used again.
  TBackEndPlayer* player = New<TBackEndPlayer>(root.get());

  // A failed ASSERT_TRUE leaves only this helper, not the test that called it, so the test would
  // go on without the sound.
  void Load(TKovaAudioPlayer* APlayer, const std::string& AKey, const std::string& APCM = "pcm!") {
    ASSERT_TRUE(APlayer->LoadSound(AKey, WriteMonoSound(folder, AKey, APCM)));
  }
};

TEST_F(AudioPlayer, ClampsVolumeAndPitchOnTheWayToTheVoice) {
  Load(player, "chime");
  // Volume is held to 0 to 1 and pitch to 0.5 to 2, so pitch 0.1 plays at 0.5 and 3.0 at 2.0. A
  // pitch very near 1 sets no ratio at all: 1.0005 leaves it unset, while 0.998 is passed on.
  const struct {
    float Volume, Pitch;
    float PlayedVolume;
    std::optional<float> Ratio;  // none: the ratio stays 1
  } cases[] = {
      {1.5f, 1.0f, 1.0f, std::nullopt}, {-0.5f, 1.0f, 0.0f, std::nullopt}, {0.6f, 0.1f, 0.6f, 0.5f},
      {1.0f, 3.0f, 1.0f, 2.0f},         {1.0f, 1.0005f, 1.0f, std::nullopt}, {1.0f, 0.998f, 1.0f, 0.998f},
  };
  // Voices are numbered in the order they were made, and each row's play makes exactly one.
  size_t voice = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.Volume << ", pitch " << c.Pitch);
    EXPECT_NE(player->Play("chime", c.Volume, c.Pitch), 0u);
    const TFakeXAudio2::TVoice& played = xaudio2.Voice(voice++);
    EXPECT_EQ(played.Volume, c.PlayedVolume);
    EXPECT_EQ(played.FrequencyRatio, c.Ratio);
    // XAudio2 fixes the highest ratio when a voice is created, so it has to cover the upper pitch
    // clamp even for a sound that starts at pitch 1.
    EXPECT_EQ(played.MaxFrequencyRatio, 2.0f);
    EXPECT_TRUE(played.Started);
  }
}

TEST_F(AudioPlayer, KeepsTheLimitOfSimultaneousSoundsWithinOneTo64) {
  EXPECT_EQ(player->MaxSimultaneousSounds(), 8);
  // A value out of range moves to the nearer end and is not refused: 100 set over a stored 1 gives
  // 64, and -3 after that gives 1.
  const struct {
    int32_t Set, Stored;
  } cases[] = {{0, 1}, {100, 64}, {-3, 1}, {1, 1}, {64, 64}, {9, 9}};
  for (const auto& c : cases) {
    player->SetMaxSimultaneousSounds(c.Set);
    EXPECT_EQ(player->MaxSimultaneousSounds(), c.Stored) << c.Set;
  }
}

TEST_F(AudioPlayer, HandlesCountSuccessfulPlaysOnlyAndAFailedVoiceIsDestroyed) {
  Load(player, "chime");
  EXPECT_EQ(player->Play("chime", 1.0f), 1u);
  EXPECT_EQ(player->Play("not loaded", 1.0f), 0u);
  // When CreateSourceVoice fails there is no voice to undo. In the other two rows one exists
  // already, and the player has to destroy it.
  const struct {
    const char* Call;
    const char* Text;
  } failures[] = {{"CreateSourceVoice", "AudioPlayer: Failed to create source voice"},
                  {"SubmitSourceBuffer", "AudioPlayer: Failed to submit buffer"},
                  {"Start", "AudioPlayer: Failed to start voice"}};
  for (const auto& f : failures) {
    SCOPED_TRACE(f.Call);
    xaudio2.Fail = {f.Call};
    TLogCapture log;
    EXPECT_EQ(player->Play("chime", 1.0f), 0u);
    EXPECT_TRUE(log.Contains(f.Text));
  }
  xaudio2.Fail.clear();
  // Four plays failed since handle 1: the key not loaded and the three rows above. None of them
  // used up a number, so this one gets 2.
  EXPECT_EQ(player->Play("chime", 1.0f), 2u);
  // The two that play; the voices of the failed plays are gone.
  EXPECT_EQ(xaudio2.LiveVoices(), 2);
}

TEST_F(AudioPlayer, LoadingStartsNoEngineAndAPlayerWithoutOneCallsNothingWhenFreed) {
  Load(player, "chime");
  // This player is loaded, turned down and freed by itself, while the fixture's goes with the
  // root. Neither has played, so not one call may be recorded, not even one for COM.
  TWinAudioPlayer* other = New<TWinAudioPlayer>(root.get());
  Load(other, "chime");
  other->SetMasterVolume(0.5f);
  other->Free();
  root.reset();
  EXPECT_EQ(xaudio2.Calls, std::vector<std::string>());
}

TEST_F(AudioPlayer, AFailedEngineStartUndoesItsStepsAndTheNextPlayTriesAgain) {
  // Calls holds the steps up to and including the failing one, then the undoing in reverse order.
  // The failed step itself is not undone: after a failed XAudio2Create only CoUninitialize
  // follows, with no Release.
  const struct {
    const char* Failing;
    const char* Text;
    std::vector<std::string> Calls;
  } cases[] = {
      {"CoInitializeEx", "AudioPlayer: Failed to initialize COM", {"CoInitializeEx"}},
      {"XAudio2Create", "AudioPlayer: Failed to create XAudio2 engine",
       {"CoInitializeEx", "XAudio2Create", "CoUninitialize"}},
      {"CreateMasteringVoice", "AudioPlayer: Failed to create mastering voice",
       {"CoInitializeEx", "XAudio2Create", "CreateMasteringVoice", "Release", "CoUninitialize"}},
      {"StartEngine", "AudioPlayer: Failed to start XAudio2 engine",
       {"CoInitializeEx", "XAudio2Create", "CreateMasteringVoice", "StartEngine", "DestroyVoice(master)", "Release",
        "CoUninitialize"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Failing);
    // Each row needs a new player, because one whose engine has started would not go through the
    // start again.
    TWinAudioPlayer* fresh = New<TWinAudioPlayer>(root.get());
    Load(fresh, "chime");
    // Drops what the previous row's player recorded, above all its shutdown, so that the list
    // holds this one play.
    xaudio2.Calls.clear();
    xaudio2.Fail = {c.Failing};
    TLogCapture log;
    EXPECT_EQ(fresh->Play("chime", 1.0f), 0u);
    EXPECT_EQ(xaudio2.Calls, c.Calls);
    EXPECT_TRUE(log.Contains(c.Text));
    EXPECT_TRUE(log.Contains("AudioPlayer: XAudio2 not initialized, cannot play"));
    EXPECT_FALSE(log.Contains("AudioPlayer: XAudio2 initialized successfully"));

    xaudio2.Fail.clear();
    // The same player succeeds once the call works, so a failed start is not remembered. The
    // handle is 1 because the failed play took none.
    EXPECT_EQ(fresh->Play("chime", 1.0f), 1u);
    EXPECT_TRUE(log.Contains("AudioPlayer: XAudio2 initialized successfully"));
    EXPECT_EQ(xaudio2.Processor, 1u);
    fresh->Free();
  }
}

TEST_F(AudioPlayer, ShutdownEndsThePlaybacksThenTheEngineAndUndoesOnlyItsOwnCOM) {
  // S_FALSE means COM was already initialized on this thread, but the call still counts and has to
  // be balanced. A changed mode is a failure that added nothing, so a CoUninitialize there would
  // take away someone else's; the player still plays in that case.
  const struct {
    THResult CoInitialize;
    int Uninitialized;
  } cases[] = {{0, 1}, {1, 1}, {HResultChangedMode, 0}};  // S_OK, S_FALSE, another apartment already
  for (const auto& c : cases) {
    SCOPED_TRACE(c.CoInitialize);
    xaudio2.CoInitializeResult = c.CoInitialize;
    TWinAudioPlayer* fresh = New<TWinAudioPlayer>(root.get());
    Load(fresh, "chime");
    TPlayOptions loop;
    loop.Loop = true;
    ASSERT_NE(fresh->Play("chime", 1.0f), 0u);
    ASSERT_NE(fresh->Play("chime", loop), 0u);
    xaudio2.Calls.clear();
    TLogCapture log;
    fresh->Free();
    // One group of three for the one-shot and one for the loop. The source voices go first because
    // they play into the mastering voice, and the engine is released after both kinds are gone.
    std::vector<std::string> expected = {"Stop", "FlushSourceBuffers", "DestroyVoice(source)",
                                         "Stop", "FlushSourceBuffers", "DestroyVoice(source)",
                                         "StopEngine", "DestroyVoice(master)", "Release"};
    if (c.Uninitialized) expected.push_back("CoUninitialize");
    EXPECT_EQ(xaudio2.Calls, expected);
    EXPECT_EQ(xaudio2.LiveVoices(), 0);
    EXPECT_TRUE(log.Contains("AudioPlayer: XAudio2 shutdown complete"));
  }
}

TEST_F(AudioPlayer, EachPlayFirstEndsTheOneShotPlaybacksThatHavePlayedOut) {
  Load(player, "chime");
  TPlayOptions loop;
  loop.Loop = true;
  // The five playbacks made here and the sixth below stay under the default limit of 8, so the
  // limit cannot be what ends any of them.
  for (int i = 0; i < 3; ++i) ASSERT_NE(player->Play("chime", 1.0f), 0u);
  ASSERT_NE(player->Play("chime", loop), 0u);
  ASSERT_NE(player->Play("chime", 1.0f), 0u);
  for (size_t i : {0, 1, 2, 3}) xaudio2.PlayOut(i);  // the fifth still plays; the loop reports nothing queued
  xaudio2.Calls.clear();
  ASSERT_NE(player->Play("chime", 1.0f), 0u);
  // The three that played out go before the new voice is made.
  const auto create = std::find(xaudio2.Calls.begin(), xaudio2.Calls.end(), "CreateSourceVoice");
  // Keeps create - 3 in the next check inside the vector.
  ASSERT_GE(create - xaudio2.Calls.begin(), 3);
  EXPECT_EQ(std::vector<std::string>(create - 3, create), std::vector<std::string>(3, "DestroyVoice(source)"));
  // Counts the whole play, so nothing was destroyed after the new voice was made either.
  EXPECT_EQ(xaudio2.Count("DestroyVoice(source)"), 3);
  for (size_t i : {0, 1, 2}) EXPECT_TRUE(xaudio2.Voice(i).Destroyed) << i;
  // Voice 3 is the loop. An empty queue does not mean that it has ended, so the cleanup has to
  // pass over it; 5 is the voice just made.
  for (size_t i : {3, 4, 5}) EXPECT_FALSE(xaudio2.Voice(i).Destroyed) << i;
}

TEST_F(AudioPlayer, EveryVoiceReadsTheCachedBytesOnceOrUntilStopped) {
  Load(player, "chime", "sample bytes");
  TPlayOptions loop;
  loop.Loop = true;
  ASSERT_NE(player->Play("chime", 1.0f), 0u);
  ASSERT_NE(player->Play("chime", loop), 0u);
  const TFakeXAudio2::TVoice& once = xaudio2.Voice(0);
  const TFakeXAudio2::TVoice& looping = xaudio2.Voice(1);
  EXPECT_EQ(once.Bytes, "sample bytes");
  // A one-shot marks its only buffer as the end of the stream; the loop leaves the flag out
  // because it has no end of its own.
  EXPECT_EQ(once.Buffer.Flags, XAudio2EndOfStream);
  EXPECT_EQ(once.Buffer.LoopCount, 0u);
  EXPECT_EQ(looping.Bytes, "sample bytes");
  EXPECT_EQ(looping.Buffer.Flags, 0u);
  // With a begin and a length of 0, XAudio2 repeats the whole buffer.
  EXPECT_EQ(looping.Buffer.LoopBegin, 0u);
  EXPECT_EQ(looping.Buffer.LoopLength, 0u);
  EXPECT_EQ(looping.Buffer.LoopCount, XAudio2LoopInfinite);
  // Both read the cache in place.
  EXPECT_EQ(once.Buffer.AudioData, looping.Buffer.AudioData);
  // The format read from the sound file reaches the voice: tag 1 is PCM, here mono with 16 bits at
  // 22050 Hz.
  const TWaveFormatEx& format = once.Format;
  EXPECT_EQ(format.FormatTag, 1);
  EXPECT_EQ(format.Channels, 1);
  EXPECT_EQ(format.SamplesPerSec, 22050u);
  EXPECT_EQ(format.BitsPerSample, 16);
}

TEST_F(AudioPlayer, TheMasterVolumeScalesEveryPlaybackAtOnceAndKeepsItsOwnLevel) {
  Load(player, "chime");
  TPlayOptions loop = TPlayOptions::WithVolume(0.8f);
  loop.Loop = true;
  ASSERT_NE(player->Play("chime", 0.5f), 0u);
  ASSERT_NE(player->Play("chime", loop), 0u);
  // Also reaches voices that already play: 0.5 * 0.5 = 0.25 and 0.8 * 0.5 = 0.4. A playback
  // started later gets the same factor.
  player->SetMasterVolume(0.5f);
  EXPECT_FLOAT_EQ(*xaudio2.Voice(0).Volume, 0.25f);
  EXPECT_FLOAT_EQ(*xaudio2.Voice(1).Volume, 0.4f);
  ASSERT_NE(player->Play("chime", 1.0f), 0u);
  EXPECT_FLOAT_EQ(*xaudio2.Voice(2).Volume, 0.5f);

  // The percentage goes through the curve, so 25 becomes 0.0865. The loop's new level is 0.8 *
  // 0.0865 = 0.0692, worked out from its own 0.8 and not from the 0.4 it had last.
  player->SetMasterVolumePercent(25);
  EXPECT_FLOAT_EQ(player->MasterVolume(), 0.08647549f);
  EXPECT_EQ(player->MasterVolumePercent(), 25);
  EXPECT_FLOAT_EQ(*xaudio2.Voice(1).Volume, 0.8f * 0.08647549f);
  player->SetMasterVolume(1.7f);
  EXPECT_EQ(player->MasterVolume(), 1.0f);
  player->SetMasterVolume(-0.2f);
  EXPECT_EQ(player->MasterVolume(), 0.0f);
}

TEST_F(AudioPlayer, AKeyKeepsItsFirstSoundAndKeysAreExact) {
  Load(player, "chime", "first");
  TLogCapture log;
  // Answers true although the new file is not taken: the key counts as loaded, and its old bytes
  // stay. A caller cannot tell from the result which sound the key holds.
  EXPECT_TRUE(player->LoadSound("chime", WriteMonoSound(folder, "other", "second")));
  EXPECT_TRUE(log.Contains("AudioPlayer: Sound already loaded: chime"));
  ASSERT_NE(player->Play("chime", 1.0f), 0u);
  EXPECT_EQ(xaudio2.Voice(0).Bytes, "first");
  EXPECT_EQ(player->Play("Chime", 1.0f), 0u);
  EXPECT_TRUE(log.Contains("AudioPlayer: Sound not loaded: Chime"));
}

TEST_F(AudioPlayer, PlayingAKeyNotLoadedAnswersNoneAndLeavesTheEngineStarted) {
  TLogCapture log;
  EXPECT_EQ(player->Play("correct", 1.0f), 0u);
  EXPECT_EQ(player->Play("correct", 1.0f), 0u);
  EXPECT_TRUE(log.Contains("AudioPlayer: Sound not loaded: correct"));
  // The engine starts before the key is looked up, so even a play that finds no sound starts it.
  // The second play finds it running and does not start it again.
  EXPECT_EQ(xaudio2.Count("StartEngine"), 1);
  EXPECT_EQ(xaudio2.Count("CreateSourceVoice"), 0);
}

TEST_F(AudioPlayer, StoppingEndsTheNamedPlaybacksOnlyAndForgetsThem) {
  Load(player, "chime");
  Load(player, "buzz");
  TPlayOptions loop;
  loop.Loop = true;
  // The plays make voices 0 and 1 for chime and 2 and 3 for buzz, a one-shot and a loop each.
  const TAudioPlaybackHandle chime1 = player->Play("chime", 1.0f);
  ASSERT_NE(player->Play("chime", loop), 0u);
  const TAudioPlaybackHandle buzz = player->Play("buzz", 1.0f);
  ASSERT_NE(player->Play("buzz", loop), 0u);
  xaudio2.Calls.clear();

  player->DoStopByKey("Chime");  // keys are exact
  // Only four plays were made, so no playback has this handle, and stopping it has to be harmless.
  player->DoStop(999);
  EXPECT_EQ(xaudio2.Calls, std::vector<std::string>());

  player->DoStopByKey("chime");
  EXPECT_EQ(xaudio2.Calls, (std::vector<std::string>{"Stop", "FlushSourceBuffers", "DestroyVoice(source)", "Stop",
                                                     "FlushSourceBuffers", "DestroyVoice(source)"}));
  for (size_t i : {0, 1}) EXPECT_TRUE(xaudio2.Voice(i).Destroyed) << i;
  for (size_t i : {2, 3}) EXPECT_FALSE(xaudio2.Voice(i).Destroyed) << i;

  // A stopped playback is gone: stopping it again calls nothing.
  xaudio2.Calls.clear();
  player->DoStop(chime1);
  EXPECT_EQ(xaudio2.Calls, std::vector<std::string>());
  player->DoStop(buzz);
  EXPECT_TRUE(xaudio2.Voice(2).Destroyed);
  // Stopping by handle ends one playback; the loop with the same key goes on.
  EXPECT_FALSE(xaudio2.Voice(3).Destroyed);

  player->DoStopAll();
  EXPECT_EQ(xaudio2.LiveVoices(), 0);
  // Nothing is left for the shutdown to stop.
  xaudio2.Calls.clear();
  player->Free();
  EXPECT_EQ(xaudio2.Count("Stop"), 0);
}

TEST_F(AudioPlayer, UnloadingStopsTheKeysPlaybacksFirstThenForgetsItsSound) {
  Load(player, "chime");
  Load(player, "buzz");
  TPlayOptions loop;
  loop.Loop = true;
  ASSERT_NE(player->Play("chime", loop), 0u);
  ASSERT_NE(player->Play("buzz", loop), 0u);
  xaudio2.Calls.clear();
  TLogCapture log;
  // Voices read the cached bytes in place, so a playback left running would read memory that the
  // unloading gives up. That is why its voice has to be destroyed before the sound goes.
  player->DoUnloadSound("chime");
  EXPECT_EQ(xaudio2.Calls, (std::vector<std::string>{"Stop", "FlushSourceBuffers", "DestroyVoice(source)"}));
  EXPECT_TRUE(xaudio2.Voice(0).Destroyed);
  EXPECT_FALSE(xaudio2.Voice(1).Destroyed);
  EXPECT_TRUE(log.Contains("AudioPlayer: Unloaded sound: chime"));
  EXPECT_FALSE(player->DoIsLoaded("chime"));
  EXPECT_TRUE(player->DoIsLoaded("buzz"));
  // The engine is still running, so the 0 comes from the missing sound alone.
  EXPECT_EQ(player->Play("chime", 1.0f), 0u);
  EXPECT_TRUE(log.Contains("AudioPlayer: Sound not loaded: chime"));

  // A key not loaded changes nothing.
  TLogCapture again;
  player->DoUnloadSound("chime");
  EXPECT_FALSE(again.Contains("AudioPlayer: Unloaded sound: chime"));
  EXPECT_TRUE(player->DoIsLoaded("buzz"));
}

TEST_F(AudioPlayer, OnePlaybacksVolumeAndPitchChangeUnclampedAndTheVolumeFollowsTheMaster) {
  Load(player, "chime");
  player->SetMasterVolume(0.5f);
  const TAudioPlaybackHandle first = player->Play("chime", 1.0f);
  ASSERT_NE(player->Play("chime", 1.0f), 0u);

  // The voice gets the new level times the master volume: 0.6 * 0.5 = 0.3. The second playback
  // keeps its 0.5.
  player->DoSetVolume(first, 0.6f);
  // Reaches the voice as 3.0, where Play would have made it 2.0. The limits belong to Play, so
  // whoever calls these operations has to keep to the range.
  player->DoSetPitch(first, 3.0f);
  EXPECT_FLOAT_EQ(*xaudio2.Voice(0).Volume, 0.3f);
  EXPECT_EQ(xaudio2.Voice(0).FrequencyRatio, 3.0f);
  EXPECT_FLOAT_EQ(*xaudio2.Voice(1).Volume, 0.5f);
  EXPECT_EQ(xaudio2.Voice(1).FrequencyRatio, std::nullopt);
  // The new level is the playback's own from now on.
  player->SetMasterVolume(1.0f);
  EXPECT_FLOAT_EQ(*xaudio2.Voice(0).Volume, 0.6f);
  player->DoSetVolume(first, 1.5f);
  EXPECT_FLOAT_EQ(*xaudio2.Voice(0).Volume, 1.5f);

  xaudio2.Calls.clear();
  // An unknown handle is passed over without a call to any voice.
  player->DoSetVolume(999, 0.1f);
  player->DoSetPitch(999, 0.7f);
  EXPECT_EQ(xaudio2.Calls, std::vector<std::string>());
}

TEST_F(AudioPlayer, AHeldLockKeepsOtherThreadsOutUntilItIsLetGo) {
  player->Lock();
  // The lock counts its holds: two calls to Lock need two to Unlock, both from this thread.
  player->Lock();  // re-entrant
  std::atomic<bool> through{false};
  std::thread other([&] {
    // The setter takes the same lock, so it waits here while the test holds it.
    player->SetMasterVolume(0.25f);
    through = true;
  });
  // Gives the other thread time to get through if the lock did not hold. A slow machine can only
  // hide such an error; it cannot make a working lock fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(through);
  player->Unlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // One hold is left after the first Unlock, so the setter still has to wait.
  EXPECT_FALSE(through);
  player->Unlock();
  // After the join the setter has returned, so both values below are final.
  other.join();
  EXPECT_TRUE(through);
  EXPECT_EQ(player->MasterVolume(), 0.25f);
}

}  // namespace
}  // namespace Kova
