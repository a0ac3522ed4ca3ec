/*
 * Plays WAV sounds held in memory through XAudio2. Loading parses a file into FSounds; the first
 * play starts COM and the engine; each play then creates a source voice over the cached samples
 * and records it in FPlaybacks under a new handle. Voices read those samples in place, so a sound
 * must outlive its voices: unloading and shutdown both stop playbacks before they drop sounds.
 * One-shot voices that have run out stay recorded until a later play sweeps them up. The maps have
 * no lock of their own and rely on the base class's.
 */
#include "Kova.Media.Platform.Win.AudioPlayer.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Kova.Dev.Logger.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

void LogAudio(const std::string& AText) { DevLogger->Log(AText, LogGeneral); }

// A whole file read as a stream of little-endian values. Skipping may pass
// the end, as seeking would; reading there raises EReadError.
class TWAVReader {
public:
  explicit TWAVReader(std::string ABytes) : FBytes(std::move(ABytes)) {}

  uint64_t Size() const { return FBytes.size(); }
  uint64_t Position() const { return FPosition; }
  // Takes no notice of the end; the next Read does the checking.
  void Skip(uint64_t ACount) { FPosition += ACount; }

  void Read(void* ATarget, uint64_t ACount) {
    KOVA_TRACK();
    // The position is tested first, as a skip may have passed the end and the subtraction would
    // then wrap. With 10 bytes and the position at 8, a read of 4 finds 2 left and throws, leaving
    // the position as it was.
    if (FPosition > FBytes.size() || FBytes.size() - FPosition < ACount) throw EReadError();
    // An empty target may have a null address, which memcpy must not be given even for zero bytes.
    if (ACount > 0) std::memcpy(ATarget, FBytes.data() + FPosition, ACount);
    FPosition += ACount;
  }
  std::string ReadId() {
    KOVA_TRACK();
    std::string id(4, '\0');
    Read(id.data(), 4);
    return id;
  }
  uint16_t ReadU16() {
    KOVA_TRACK();
    uint8_t b[2];
    Read(b, 2);
    // Put together byte by byte, so the host's byte order does not matter: 44 AC (hex) gives
    // 0xAC44, which is 44100.
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  uint32_t ReadU32() {
    KOVA_TRACK();
    uint8_t b[4];
    Read(b, 4);
    // Widened before shifting, because a top byte of 0x80 or more would not fit a signed int.
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
  }

private:
  std::string FBytes;
  uint64_t FPosition = 0;
};

constexpr uint16_t kFormatPCM = 1;
// 12 bytes of RIFF header, 8 + 16 of format chunk and 8 of data header make 44.
constexpr uint64_t kSmallestWAV = 44;  // the RIFF header, a PCM format chunk and a data chunk's header
// Fixed when a voice is created, so widening the pitch range in the base class's Play means
// raising this too.
constexpr float kMaxFrequencyRatio = 2.0f;  // the top of the pitch range

}  // namespace

// Starts neither COM nor the engine; that waits for the first play.
TWinAudioPlayer::TWinAudioPlayer(TKovaObject* AOwner) : TKovaAudioPlayer(AOwner), FCalls(XAudio2Calls()) {
  KOVA_TRACK();
}

// ---- The WAV reader ----

bool TWinAudioPlayer::ParseWAVFile(const std::string& AFileName, TCachedSound& ASound) {
  KOVA_TRACK();
  // Clears what the caller passed in. After a false answer the format may be partly filled, so the
  // result must then be dropped, as DoLoadSound does with its local.
  ASound = TCachedSound();
  if (!PlatformFiles::FileExists(AFileName)) {
    LogAudio("AudioPlayer: WAV file not found: " + AFileName);
    return false;
  }
  TWAVReader file(PlatformFiles::ReadFile(AFileName));
  if (file.Size() < kSmallestWAV) {
    LogAudio("AudioPlayer: WAV file too small: " + AFileName);
    return false;
  }
  if (file.ReadId() != "RIFF") {
    LogAudio("AudioPlayer: Not a valid WAV file (missing RIFF): " + AFileName);
    return false;
  }
  file.ReadU32();  // the RIFF size, which files do not always get right
  if (file.ReadId() != "WAVE") {
    LogAudio("AudioPlayer: Not a valid WAV file (missing WAVE): " + AFileName);
    return false;
  }
  // A chunk's header needs 8 bytes, and the chunk at least one more.
  while (file.Position() + 8 < file.Size()) {
    const std::string id = file.ReadId();
    const uint32_t size = file.ReadU32();
    // Identifiers are four characters, so the trailing blank belongs to the name.
    if (id == "fmt ") {
      if (file.ReadU16() != kFormatPCM) {
        LogAudio("AudioPlayer: Only PCM format supported: " + AFileName);
        return false;
      }
      TWaveFormatEx& format = ASound.WaveFormat;
      format.FormatTag = kFormatPCM;
      format.Channels = file.ReadU16();
      format.SamplesPerSec = file.ReadU32();
      format.AvgBytesPerSec = file.ReadU32();
      format.BlockAlign = file.ReadU16();
      format.BitsPerSample = file.ReadU16();
      format.ExtraSize = 0;
      // The tag and the fields above take 16 bytes; a format chunk of 18 leaves 2 to pass over.
      if (size > 16) file.Skip(size - 16);
    } else if (id == "data") {
      // Tested before the resize, so that a nonsense size cannot ask for up to 4 GB. A size within
      // the file's length that still runs past its end makes Read throw EReadError.
      if (size > file.Size()) {
        LogAudio("AudioPlayer: Invalid data chunk size: " + AFileName);
        return false;
      }
      ASound.PCMData.resize(size);
      file.Read(ASound.PCMData.data(), size);
      const uint32_t rate = ASound.WaveFormat.AvgBytesPerSec;
      // The product needs 64 bits: 10,000,000 bytes times 1000 exceeds 32. At 176,400 bytes per
      // second, 88,200 bytes last 500 ms. A rate of zero gives 0 instead of a division by zero.
      ASound.DurationMs = rate == 0 ? 0 : static_cast<uint32_t>(uint64_t{size} * 1000 / rate);
      ASound.FileName = AFileName;
      LogAudio("AudioPlayer: Parsed WAV successfully: " + AFileName);
      // The walk ends at the first data chunk, so the format has to come before it.
      return true;
    } else {
      // Chunks start on even offsets: an odd chunk is followed by a pad byte.
      file.Skip(static_cast<uint64_t>(size) + (size & 1));
    }
  }
  LogAudio("AudioPlayer: No data chunk found in WAV file: " + AFileName);
  return false;
}

bool TWinAudioPlayer::DoLoadSound(const std::string& AKey, const std::string& AFileName) {
  KOVA_TRACK();
  // The first sound stays, since playing voices may still be reading its samples.
  if (FSounds.count(AKey)) {
    LogAudio("AudioPlayer: Sound already loaded: " + AKey);
    return true;
  }
  TCachedSound sound;
  if (!ParseWAVFile(AFileName, sound)) return false;
  // Stored after a complete parse, so a failed load leaves no entry and the key can be tried
  // again.
  FSounds.emplace(AKey, std::move(sound));
  LogAudio("AudioPlayer: Loaded sound: " + AKey);
  return true;
}

void TWinAudioPlayer::DoUnloadSound(const std::string& AKey) {
  KOVA_TRACK();
  if (!FSounds.count(AKey)) return;
  // Has to come before the erase, which frees the samples the voices read.
  DoStopByKey(AKey);
  FSounds.erase(AKey);
  LogAudio("AudioPlayer: Unloaded sound: " + AKey);
}

bool TWinAudioPlayer::DoIsLoaded(const std::string& AKey) {
  KOVA_TRACK();
  return FSounds.count(AKey) > 0;
}

// ---- The engine ----

void TWinAudioPlayer::EnsureInitialized() {
  KOVA_TRACK();
  // A failed start leaves the flag false, so the next play tries again.
  if (!FInitialized) InitializeXAudio2();
}

void TWinAudioPlayer::InitializeXAudio2() {
  KOVA_TRACK();
  const THResult com = FCalls.CoInitializeEx();
  // The changed-mode answer means COM already runs on this thread in another mode. That is good
  // enough to go on, but the call did not count, so FCOMInitialized stays false and no
  // CoUninitialize is made for it.
  if (!Succeeded(com) && com != HResultChangedMode) {
    LogAudio("AudioPlayer: Failed to initialize COM");
    return;
  }
  FCOMInitialized = com != HResultChangedMode;
  if (!Succeeded(FCalls.XAudio2Create(FXAudio2, 0, XAudio2DefaultProcessor))) {
    LogAudio("AudioPlayer: Failed to create XAudio2 engine");
    FXAudio2 = nullptr;
    UninitializeCOM();
    return;
  }
  // No input channels and no sample rate: the device's own.
  if (!Succeeded(FCalls.CreateMasteringVoice(FXAudio2, FMasterVoice, 0, 0, 0))) {
    LogAudio("AudioPlayer: Failed to create mastering voice");
    FMasterVoice = nullptr;
    FCalls.Release(FXAudio2);
    FXAudio2 = nullptr;
    UninitializeCOM();
    return;
  }
  // Each failing step undoes the earlier ones in reverse: mastering voice, engine, COM.
  if (!Succeeded(FCalls.StartEngine(FXAudio2))) {
    LogAudio("AudioPlayer: Failed to start XAudio2 engine");
    FCalls.DestroyVoice(FMasterVoice);
    FMasterVoice = nullptr;
    FCalls.Release(FXAudio2);
    FXAudio2 = nullptr;
    UninitializeCOM();
    return;
  }
  // Set last, so true means that engine and mastering voice both exist and run.
  FInitialized = true;
  LogAudio("AudioPlayer: XAudio2 initialized successfully");
}

void TWinAudioPlayer::UninitializeCOM() {
  KOVA_TRACK();
  if (FCOMInitialized) FCalls.CoUninitialize();
  // Cleared so that a second call cannot give COM back twice.
  FCOMInitialized = false;
}

void TWinAudioPlayer::ShutdownXAudio2() {
  KOVA_TRACK();
  if (!FInitialized) return;
  // Source voices feed the mastering voice, so they must be gone before it is destroyed.
  DoStopAll();
  FCalls.StopEngine(FXAudio2);
  FCalls.DestroyVoice(FMasterVoice);
  FMasterVoice = nullptr;
  FCalls.Release(FXAudio2);
  FXAudio2 = nullptr;
  UninitializeCOM();
  FInitialized = false;
  LogAudio("AudioPlayer: XAudio2 shutdown complete");
}

void TWinAudioPlayer::DoShutdown() {
  KOVA_TRACK();
  ShutdownXAudio2();
  // Runs even if the engine never started, since sounds can be loaded without it.
  FSounds.clear();
}

// ---- Playbacks ----

TAudioPlaybackHandle TWinAudioPlayer::DoPlay(const std::string& AKey, const TPlayOptions& AOptions) {
  KOVA_TRACK();
  EnsureInitialized();
  if (!FInitialized) {
    LogAudio("AudioPlayer: XAudio2 not initialized, cannot play");
    return 0;
  }
  const auto found = FSounds.find(AKey);
  if (found == FSounds.end()) {
    LogAudio("AudioPlayer: Sound not loaded: " + AKey);
    return 0;
  }
  const TCachedSound& sound = found->second;
  // Ended voices are released before another is made, which keeps them from piling up.
  CleanupFinishedPlaybacks();

  TXAudio2SourceVoice* voice = nullptr;
  if (!Succeeded(FCalls.CreateSourceVoice(FXAudio2, voice, sound.WaveFormat, 0, kMaxFrequencyRatio))) {
    LogAudio("AudioPlayer: Failed to create source voice");
    return 0;
  }
  TXAudio2Buffer buffer;
  buffer.AudioBytes = static_cast<uint32_t>(sound.PCMData.size());
  // The buffer points at the cached bytes; it does not copy them.
  buffer.AudioData = sound.PCMData.data();
  if (AOptions.Loop) {
    buffer.LoopCount = XAudio2LoopInfinite;  // the whole buffer, until stopped
  } else {
    // Tells the engine that no further buffer follows, so running dry is the expected end.
    buffer.Flags = XAudio2EndOfStream;
  }
  if (!Succeeded(FCalls.SubmitSourceBuffer(voice, buffer))) {
    LogAudio("AudioPlayer: Failed to submit buffer");
    FCalls.DestroyVoice(voice);
    return 0;
  }
  // Volume 0.5 under a master of 0.5 plays at 0.25, set before the start so that the first samples
  // have the right level. MasterVolume takes the lock again, which works because it is re-entrant.
  FCalls.SetVolume(voice, static_cast<float>(static_cast<double>(AOptions.Volume) * MasterVolume()), 0);
  // A new voice already runs at ratio 1, so a pitch such as 1.0005 is left alone.
  if (std::fabs(static_cast<double>(AOptions.Pitch) - 1.0) > 0.001) FCalls.SetFrequencyRatio(voice, AOptions.Pitch, 0);
  if (!Succeeded(FCalls.Start(voice, 0, 0))) {
    LogAudio("AudioPlayer: Failed to start voice");
    FCalls.DestroyVoice(voice);
    return 0;
  }
  // A handle is used up once the voice has started. Zero means failure and is skipped should the
  // counter wrap.
  ++FNextHandle;
  if (FNextHandle == 0) ++FNextHandle;
  FPlaybacks[FNextHandle] =
      TPlaybackInstance{FNextHandle, AKey, voice, AOptions.Loop, AOptions.Volume, AOptions.Pitch, Now(), true};
  LogAudio("AudioPlayer: Playing " + AKey);
  return FNextHandle;
}

void TWinAudioPlayer::CleanupFinishedPlaybacks() {
  KOVA_TRACK();
  std::vector<TAudioPlaybackHandle> finished;
  for (const auto& [handle, playback] : FPlaybacks) {
    // A looping voice keeps its buffer queued and ends through a stop.
    if (!playback.Active || playback.IsLooping || !playback.SourceVoice) continue;
    TXAudio2VoiceState state;
    FCalls.GetState(playback.SourceVoice, state, 0);
    // An empty queue means the single submitted buffer has been played. Handles are collected
    // first, because erasing inside the loop would invalidate its iterator.
    if (state.BuffersQueued == 0) finished.push_back(handle);
  }
  for (const TAudioPlaybackHandle handle : finished) {
    FCalls.DestroyVoice(FPlaybacks.at(handle).SourceVoice);
    FPlaybacks.erase(handle);
  }
}

void TWinAudioPlayer::DoStop(TAudioPlaybackHandle AHandle) {
  KOVA_TRACK();
  const auto found = FPlaybacks.find(AHandle);
  if (found == FPlaybacks.end()) return;
  if (TXAudio2SourceVoice* voice = found->second.SourceVoice) {
    // Stop halts the voice, the flush drops its pending buffer, and destroying it ends the use of
    // the samples.
    FCalls.Stop(voice, 0, 0);
    FCalls.FlushSourceBuffers(voice);
    FCalls.DestroyVoice(voice);
  }
  FPlaybacks.erase(found);
}

void TWinAudioPlayer::DoStopByKey(const std::string& AKey) {
  KOVA_TRACK();
  // DoStop erases from FPlaybacks, so the handles are gathered before the first stop.
  std::vector<TAudioPlaybackHandle> handles;
  for (const auto& [handle, playback] : FPlaybacks)
    if (playback.Key == AKey) handles.push_back(handle);
  for (const TAudioPlaybackHandle handle : handles) DoStop(handle);
}

void TWinAudioPlayer::DoStopAll() {
  KOVA_TRACK();
  std::vector<TAudioPlaybackHandle> handles;
  for (const auto& [handle, playback] : FPlaybacks) handles.push_back(handle);
  for (const TAudioPlaybackHandle handle : handles) DoStop(handle);
}

void TWinAudioPlayer::DoSetVolume(TAudioPlaybackHandle AHandle, float AVolume) {
  KOVA_TRACK();
  const auto found = FPlaybacks.find(AHandle);
  if (found == FPlaybacks.end() || !found->second.SourceVoice) return;
  FCalls.SetVolume(found->second.SourceVoice, static_cast<float>(static_cast<double>(AVolume) * MasterVolume()), 0);
  // Kept without the master volume, so that DoSetMasterVolume can work out the level afresh.
  found->second.Volume = AVolume;
}

void TWinAudioPlayer::DoSetPitch(TAudioPlaybackHandle AHandle, float APitch) {
  KOVA_TRACK();
  const auto found = FPlaybacks.find(AHandle);
  if (found == FPlaybacks.end() || !found->second.SourceVoice) return;
  FCalls.SetFrequencyRatio(found->second.SourceVoice, APitch, 0);
  found->second.Pitch = APitch;
}

// Rescales from each stored volume, so repeated changes do not add up: 0.8 under a new master of
// 0.25 gives 0.2. With nothing playing it does nothing, and later plays read the stored master
// volume.
void TWinAudioPlayer::DoSetMasterVolume(float AVolume) {
  KOVA_TRACK();
  for (const auto& [handle, playback] : FPlaybacks)
    if (playback.SourceVoice)
      FCalls.SetVolume(playback.SourceVoice, static_cast<float>(static_cast<double>(playback.Volume) * AVolume), 0);
}

}  // namespace Kova
