#pragma once
// The XAudio2 2.9 calls the Windows audio player makes: one thin call per
// engine or voice method it uses, each answering the method's HRESULT (or
// nothing), with the trailing arguments the player never varies fixed inside.
// They are the virtual methods of TXAudio2Calls, so that a test can count
// them or make them fail; players take the calls XAudio2Calls answers when
// they are made. TXAudio2Calls itself is a system without XAudio2: each call
// fails with E_NOTIMPL and makes nothing.
// The platform's calls (the unit's Win32 part) load xaudio2_9.dll at the first
// XAudio2Create and keep it for the process: there is no import library for
// it, and a missing library is a failed XAudio2Create, not a program that
// cannot start. Their CreateMasteringVoice first asks the system for a
// default audio endpoint and answers that failure when there is none, since
// without one the engine crashes the process instead of failing. Outside
// Windows the platform's calls are those of TXAudio2Calls.
// The records have the platform's field order and widths.
#include <atomic>
#include <cstdint>

namespace Kova {

using THResult = int32_t;
inline bool Succeeded(THResult AResult) { return AResult >= 0; }
// CoInitializeEx on a thread that already lives in another apartment.
inline constexpr THResult HResultChangedMode = static_cast<THResult>(0x80010106);

// The platform's objects, known to the player only by their addresses.
struct TXAudio2Engine;
struct TXAudio2SourceVoice;
struct TXAudio2MasteringVoice;

// WAVEFORMATEX.
struct TWaveFormatEx {
  uint16_t FormatTag = 0;
  uint16_t Channels = 0;
  uint32_t SamplesPerSec = 0;
  uint32_t AvgBytesPerSec = 0;
  uint16_t BlockAlign = 0;
  uint16_t BitsPerSample = 0;
  uint16_t ExtraSize = 0;
};

// XAUDIO2_BUFFER.
struct TXAudio2Buffer {
  uint32_t Flags = 0;
  uint32_t AudioBytes = 0;
  const uint8_t* AudioData = nullptr;
  uint32_t PlayBegin = 0;
  uint32_t PlayLength = 0;
  uint32_t LoopBegin = 0;
  uint32_t LoopLength = 0;
  uint32_t LoopCount = 0;
  void* Context = nullptr;
};
inline constexpr uint32_t XAudio2EndOfStream = 0x40;
inline constexpr uint32_t XAudio2LoopInfinite = 255;
inline constexpr uint32_t XAudio2DefaultProcessor = 1;

// XAUDIO2_VOICE_STATE.
struct TXAudio2VoiceState {
  void* CurrentBufferContext = nullptr;
  uint32_t BuffersQueued = 0;
  uint64_t SamplesPlayed = 0;
};

class TXAudio2Calls {
public:
  virtual ~TXAudio2Calls() = default;

  // COM on the calling thread, as a multithreaded apartment.
  virtual THResult CoInitializeEx();
  virtual void CoUninitialize();

  virtual THResult XAudio2Create(TXAudio2Engine*& AEngine, uint32_t AFlags, uint32_t AProcessor);
  virtual void Release(TXAudio2Engine* AEngine);
  // No callback, sends or effects.
  virtual THResult CreateSourceVoice(TXAudio2Engine* AEngine, TXAudio2SourceVoice*& AVoice,
                                     const TWaveFormatEx& AFormat, uint32_t AFlags, float AMaxFrequencyRatio);
  // The default device, no effects, stream category 0.
  virtual THResult CreateMasteringVoice(TXAudio2Engine* AEngine, TXAudio2MasteringVoice*& AVoice,
                                        uint32_t AInputChannels, uint32_t AInputSampleRate, uint32_t AFlags);
  virtual THResult StartEngine(TXAudio2Engine* AEngine);
  virtual void StopEngine(TXAudio2Engine* AEngine);

  virtual THResult SetVolume(TXAudio2SourceVoice* AVoice, float AVolume, uint32_t AOperationSet);
  virtual THResult Start(TXAudio2SourceVoice* AVoice, uint32_t AFlags, uint32_t AOperationSet);
  virtual THResult Stop(TXAudio2SourceVoice* AVoice, uint32_t AFlags, uint32_t AOperationSet);
  // No WMA data.
  virtual THResult SubmitSourceBuffer(TXAudio2SourceVoice* AVoice, const TXAudio2Buffer& ABuffer);
  virtual THResult FlushSourceBuffers(TXAudio2SourceVoice* AVoice);
  virtual void GetState(TXAudio2SourceVoice* AVoice, TXAudio2VoiceState& AState, uint32_t AFlags);
  virtual THResult SetFrequencyRatio(TXAudio2SourceVoice* AVoice, float ARatio, uint32_t AOperationSet);
  virtual void DestroyVoice(TXAudio2SourceVoice* AVoice);
  virtual void DestroyVoice(TXAudio2MasteringVoice* AVoice);

protected:
  // E_NOTIMPL.
  static constexpr THResult NotImplemented = static_cast<THResult>(0x80004001);
};

// The platform's calls (the unit's Win32 and Posix parts); they live as long as the process.
TXAudio2Calls& PlatformXAudio2Calls();
// Calls that stand in for the platform's while set; nil when none.
extern std::atomic<TXAudio2Calls*> XAudio2CallsOverride;
// The stand-in calls when set, else the platform's.
TXAudio2Calls& XAudio2Calls();

}  // namespace Kova
