/*
 * Carries out the player's audio calls on the real XAudio2 and COM. The engine and voice pointers
 * it hands out are the native interface pointers under another type, cast back on each call, and
 * results are returned for the caller to judge. The calls depend on an order: COM on the thread,
 * the engine, the mastering voice, then source voices, with teardown in reverse. The only thing
 * kept between calls is the library's entry point.
 */
#include "Kova.Media.Platform.Win.XAudio2.h"

// The system's XAudio2 2.9 and device declarations, as the toolchain ships them.
#include <mmdeviceapi.h>
#include <xaudio2.h>

#include "Kova.Platform.Windows.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// The pointer is never a Kova object, only the address of an IXAudio2; it must not be dereferenced
// or deleted as its declared type.
IXAudio2* EngineOf(TXAudio2Engine* AEngine) { return reinterpret_cast<IXAudio2*>(AEngine); }
IXAudio2SourceVoice* VoiceOf(TXAudio2SourceVoice* AVoice) { return reinterpret_cast<IXAudio2SourceVoice*>(AVoice); }
IXAudio2MasteringVoice* VoiceOf(TXAudio2MasteringVoice* AVoice) {
  return reinterpret_cast<IXAudio2MasteringVoice*>(AVoice);
}

using TXAudio2CreateProc = HRESULT(WINAPI*)(IXAudio2**, UINT32, XAUDIO2_PROCESSOR);

// XAudio2Create of xaudio2_9.dll, which is loaded on the first call and kept
// for the process (an engine made from it may live until the process ends);
// nil when the library or its entry is missing, with the failure in AResult.
TXAudio2CreateProc LoadedXAudio2Create(HRESULT& AResult) {
  KOVA_TRACK();
  // Filled by the initialiser below, which runs once. Later calls repeat the stored failure, so a
  // library missing at the first call stays missing for the process.
  static HRESULT failure = S_OK;
  static const TXAudio2CreateProc proc = [] {
    const HMODULE library = LoadLibraryW(L"xaudio2_9.dll");
    const FARPROC entry = library ? GetProcAddress(library, "XAudio2Create") : nullptr;
    if (!entry) {
      // Read at once, before another call can change it. Error 126 becomes 0x8007007E; an error of
      // 0 would become S_OK and hide the failure, hence E_FAIL.
      const DWORD error = GetLastError();
      failure = error ? HRESULT_FROM_WIN32(error) : E_FAIL;
    }
    return reinterpret_cast<TXAudio2CreateProc>(reinterpret_cast<void*>(entry));
  }();
  AResult = failure;
  return proc;
}

// S_OK when the system has a default device to play on; else why not
// (E_NOTFOUND when there is none).
HRESULT DefaultAudioEndpoint() {
  KOVA_TRACK();
  IMMDeviceEnumerator* enumerator = nullptr;
  HRESULT result = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                    reinterpret_cast<void**>(&enumerator));
  if (FAILED(result)) return result;
  IMMDevice* device = nullptr;
  // Only the existence of a device matters, so it is released at once. COM must already be running
  // on this thread, or the enumerator cannot be made.
  result = enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device);
  if (device) device->Release();
  enumerator->Release();
  return result;
}

// Copied field by field, so the two structures need not share a layout.
WAVEFORMATEX NativeFormat(const TWaveFormatEx& AFormat) {
  KOVA_TRACK();
  WAVEFORMATEX format{};
  format.wFormatTag = AFormat.FormatTag;
  format.nChannels = AFormat.Channels;
  format.nSamplesPerSec = AFormat.SamplesPerSec;
  format.nAvgBytesPerSec = AFormat.AvgBytesPerSec;
  format.nBlockAlign = AFormat.BlockAlign;
  format.wBitsPerSample = AFormat.BitsPerSample;
  format.cbSize = AFormat.ExtraSize;
  return format;
}

XAUDIO2_BUFFER NativeBuffer(const TXAudio2Buffer& ABuffer) {
  KOVA_TRACK();
  XAUDIO2_BUFFER buffer{};
  buffer.Flags = ABuffer.Flags;
  buffer.AudioBytes = ABuffer.AudioBytes;
  // Only the pointer is passed on: the sound's bytes must stay in place until the voice has
  // finished with them or is destroyed.
  buffer.pAudioData = ABuffer.AudioData;
  buffer.PlayBegin = ABuffer.PlayBegin;
  buffer.PlayLength = ABuffer.PlayLength;
  buffer.LoopBegin = ABuffer.LoopBegin;
  buffer.LoopLength = ABuffer.LoopLength;
  buffer.LoopCount = ABuffer.LoopCount;
  buffer.pContext = ABuffer.Context;
  return buffer;
}

class TWinXAudio2Calls : public TXAudio2Calls {
public:
  THResult CoInitializeEx() override {
    KOVA_TRACK();
    // The leading :: reaches the system's function instead of this method. S_FALSE, for a thread
    // already initialised, also has to be balanced by CoUninitialize; a thread in another
    // apartment gets RPC_E_CHANGED_MODE, which must not be.
    return ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  }

  void CoUninitialize() override {
    KOVA_TRACK();
    ::CoUninitialize();
  }

  THResult XAudio2Create(TXAudio2Engine*& AEngine, uint32_t AFlags, uint32_t AProcessor) override {
    KOVA_TRACK();
    // Cleared first, so that a missing library leaves the caller with nil and not an old pointer.
    AEngine = nullptr;
    HRESULT result = S_OK;
    const TXAudio2CreateProc create = LoadedXAudio2Create(result);
    if (!create) return result;
    IXAudio2* engine = nullptr;
    result = create(&engine, AFlags, static_cast<XAUDIO2_PROCESSOR>(AProcessor));
    AEngine = reinterpret_cast<TXAudio2Engine*>(engine);
    return result;
  }

  void Release(TXAudio2Engine* AEngine) override {
    KOVA_TRACK();
    EngineOf(AEngine)->Release();
  }

  THResult CreateSourceVoice(TXAudio2Engine* AEngine, TXAudio2SourceVoice*& AVoice, const TWaveFormatEx& AFormat,
                             uint32_t AFlags, float AMaxFrequencyRatio) override {
    KOVA_TRACK();
    const WAVEFORMATEX format = NativeFormat(AFormat);
    IXAudio2SourceVoice* voice = nullptr;
    const HRESULT result =
        EngineOf(AEngine)->CreateSourceVoice(&voice, &format, AFlags, AMaxFrequencyRatio, nullptr, nullptr, nullptr);
    AVoice = reinterpret_cast<TXAudio2SourceVoice*>(voice);
    return result;
  }

  THResult CreateMasteringVoice(TXAudio2Engine* AEngine, TXAudio2MasteringVoice*& AVoice, uint32_t AInputChannels,
                                uint32_t AInputSampleRate, uint32_t AFlags) override {
    KOVA_TRACK();
    AVoice = nullptr;
    // Without a default device the engine is not asked at all: the caller gets the endpoint's
    // error and a nil voice.
    const HRESULT endpoint = DefaultAudioEndpoint();
    if (FAILED(endpoint)) return endpoint;
    IXAudio2MasteringVoice* voice = nullptr;
    // The nil device id selects the default device, and the other nil means no effects.
    const HRESULT result = EngineOf(AEngine)->CreateMasteringVoice(&voice, AInputChannels, AInputSampleRate, AFlags,
                                                                   nullptr, nullptr, AudioCategory_Other);
    AVoice = reinterpret_cast<TXAudio2MasteringVoice*>(voice);
    return result;
  }

  THResult StartEngine(TXAudio2Engine* AEngine) override {
    KOVA_TRACK();
    return EngineOf(AEngine)->StartEngine();
  }

  void StopEngine(TXAudio2Engine* AEngine) override {
    KOVA_TRACK();
    EngineOf(AEngine)->StopEngine();
  }

  THResult SetVolume(TXAudio2SourceVoice* AVoice, float AVolume, uint32_t AOperationSet) override {
    KOVA_TRACK();
    // An operation set of 0 applies the change at once; another value defers it until the engine
    // commits that set. The same holds for Start, Stop and SetFrequencyRatio.
    return VoiceOf(AVoice)->SetVolume(AVolume, AOperationSet);
  }

  THResult Start(TXAudio2SourceVoice* AVoice, uint32_t AFlags, uint32_t AOperationSet) override {
    KOVA_TRACK();
    return VoiceOf(AVoice)->Start(AFlags, AOperationSet);
  }

  THResult Stop(TXAudio2SourceVoice* AVoice, uint32_t AFlags, uint32_t AOperationSet) override {
    KOVA_TRACK();
    // Stopping keeps the position and the queued buffers, so Start would continue from there.
    return VoiceOf(AVoice)->Stop(AFlags, AOperationSet);
  }

  THResult SubmitSourceBuffer(TXAudio2SourceVoice* AVoice, const TXAudio2Buffer& ABuffer) override {
    KOVA_TRACK();
    const XAUDIO2_BUFFER buffer = NativeBuffer(ABuffer);
    // XAudio2 copies the buffer structure during the call, so a local is enough; the audio bytes
    // are not copied.
    return VoiceOf(AVoice)->SubmitSourceBuffer(&buffer, nullptr);
  }

  THResult FlushSourceBuffers(TXAudio2SourceVoice* AVoice) override {
    KOVA_TRACK();
    // On a running voice the buffer being played stays queued; stop the voice first to drop that
    // one too.
    return VoiceOf(AVoice)->FlushSourceBuffers();
  }

  void GetState(TXAudio2SourceVoice* AVoice, TXAudio2VoiceState& AState, uint32_t AFlags) override {
    KOVA_TRACK();
    XAUDIO2_VOICE_STATE state{};
    // BuffersQueued falls to 0 once everything submitted has played out, which is how a finished
    // one-shot can be told without callbacks.
    VoiceOf(AVoice)->GetState(&state, AFlags);
    AState.CurrentBufferContext = state.pCurrentBufferContext;
    AState.BuffersQueued = state.BuffersQueued;
    AState.SamplesPlayed = state.SamplesPlayed;
  }

  THResult SetFrequencyRatio(TXAudio2SourceVoice* AVoice, float ARatio, uint32_t AOperationSet) override {
    KOVA_TRACK();
    return VoiceOf(AVoice)->SetFrequencyRatio(ARatio, AOperationSet);
  }

  void DestroyVoice(TXAudio2SourceVoice* AVoice) override {
    KOVA_TRACK();
    // Waits until the audio thread has let go of the voice; afterwards its sound bytes may be
    // freed and the pointer is dead.
    VoiceOf(AVoice)->DestroyVoice();
  }

  void DestroyVoice(TXAudio2MasteringVoice* AVoice) override {
    KOVA_TRACK();
    // Comes after the source voices are gone, since a voice that others still send to is not
    // destroyed.
    VoiceOf(AVoice)->DestroyVoice();
  }
};

}  // namespace

// One shared object, made at the first call and kept until the process ends.
TXAudio2Calls& PlatformXAudio2Calls() {
  KOVA_TRACK();
  static TWinXAudio2Calls calls;
  return calls;
}

}  // namespace Kova
