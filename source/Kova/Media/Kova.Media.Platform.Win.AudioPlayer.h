#pragma once
// TWinAudioPlayer: the audio player over XAudio2 2.9.
//  - Loading reads a PCM WAV file whole into the cache under its key (exact
//    case); a key already there keeps its first sound.
//  - The engine starts at the first play, not before: COM on the playing
//    thread (a thread already in another apartment is used as it is and never
//    uninitialised here), the engine, the mastering voice on the default
//    device, the engine's start. A failed step undoes the earlier ones, logs
//    and leaves the player without an engine; the next play tries again.
//    Without the library or a device nothing plays.
//  - Every play gets a voice of its own, which reads the cached bytes in place
//    (so a sound outlives its voices), and the next handle: 1, 2, ... in the
//    order of successful plays, skipping 0. Voices are never called back:
//    each play first ends the one-shot playbacks that have played out.
//  - Stopping a playback ends its voice and forgets it; unloading a key stops
//    its playbacks first, since their voices read its bytes.
//  - Shutting down ends every playback, then the engine, and empties the
//    cache; a player whose engine never started calls nothing of the
//    platform. A play afterwards starts the engine again.
// The platform's calls come from XAudio2Calls when the player is made, so a
// test can stand in for them.
#include <cstdint>
#include <map>
#include <string>

#include "Kova.Core.Types.h"
#include "Kova.Media.AudioPlayer.h"
#include "Kova.Media.Platform.Win.XAudio2.h"
#include "Kova.Platform.DateTime.h"
#include "Kova.Platform.Files.h"

namespace Kova {

// A sound file that ends before the data chunk it announces.
class EReadError : public EInOutError {
public:
  EReadError() : EInOutError("Stream read error") {}
};

// One loaded WAV file.
struct TCachedSound {
  // From the format chunk, with the tag taken as PCM and no extra bytes.
  TWaveFormatEx WaveFormat;
  // The data chunk exactly as stored.
  TBytes PCMData;
  // 0 when the format gives no byte rate.
  uint32_t DurationMs = 0;
  std::string FileName;
};

class TWinAudioPlayer : public TKovaAudioPlayer {
public:
  explicit TWinAudioPlayer(TKovaObject* AOwner);

  // Reads a RIFF/WAVE file with integer PCM: the chunks up to the first data
  // chunk, other chunks skipped with their pad byte. False (and a log text
  // naming the file) for a missing, short or foreign file, a format other
  // than PCM, a data chunk larger than the file, or none. A file that cannot
  // be opened raises EInOutError; a data chunk that ends beyond the file's
  // end, EReadError.
  static bool ParseWAVFile(const std::string& AFileName, TCachedSound& ASound);

protected:
  bool DoLoadSound(const std::string& AKey, const std::string& AFileName) override;
  void DoUnloadSound(const std::string& AKey) override;
  bool DoIsLoaded(const std::string& AKey) override;
  TAudioPlaybackHandle DoPlay(const std::string& AKey, const TPlayOptions& AOptions) override;
  void DoStop(TAudioPlaybackHandle AHandle) override;
  void DoStopByKey(const std::string& AKey) override;
  void DoStopAll() override;
  void DoSetVolume(TAudioPlaybackHandle AHandle, float AVolume) override;
  void DoSetPitch(TAudioPlaybackHandle AHandle, float APitch) override;
  void DoSetMasterVolume(float AVolume) override;
  void DoShutdown() override;

private:
  // One running playback.
  struct TPlaybackInstance {
    TAudioPlaybackHandle Handle;
    std::string Key;
    TXAudio2SourceVoice* SourceVoice;
    bool IsLooping;
    // The level asked for, before the master volume.
    float Volume;
    float Pitch;
    TDateTime StartTime;  // local time
    bool Active;
  };

  void EnsureInitialized();
  void InitializeXAudio2();
  // Undoes COM when this player initialised it.
  void UninitializeCOM();
  void ShutdownXAudio2();
  void CleanupFinishedPlaybacks();

  TXAudio2Calls& FCalls;
  TXAudio2Engine* FXAudio2 = nullptr;
  TXAudio2MasteringVoice* FMasterVoice = nullptr;
  std::map<std::string, TCachedSound> FSounds;
  std::map<TAudioPlaybackHandle, TPlaybackInstance> FPlaybacks;
  // The last handle given out.
  TAudioPlaybackHandle FNextHandle = 0;
  bool FInitialized = false;
  bool FCOMInitialized = false;
};

}  // namespace Kova
