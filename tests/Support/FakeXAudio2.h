#pragma once
// Stands in for the platform's XAudio2 calls while it lives (for players made
// meanwhile): it records every call by name, in order, keeps a record of each
// source voice it makes, and answers E_FAIL for the calls named in Fail.
// A voice has a buffer queued until the test marks it played out.
#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Kova.Media.Platform.Win.XAudio2.h"

namespace Kova::Testing {

class TFakeXAudio2 : public TXAudio2Calls {
public:
  struct TVoice {
    TWaveFormatEx Format;
    float MaxFrequencyRatio = 0;
    TXAudio2Buffer Buffer;
    std::string Bytes;  // what the buffer pointed at when it was submitted
    std::optional<float> Volume;
    std::optional<float> FrequencyRatio;
    bool Started = false;
    bool Destroyed = false;
    uint32_t BuffersQueued = 0;
  };

  TFakeXAudio2() { XAudio2CallsOverride.store(this); }
  ~TFakeXAudio2() override { XAudio2CallsOverride.store(nullptr); }
  TFakeXAudio2(const TFakeXAudio2&) = delete;
  TFakeXAudio2& operator=(const TFakeXAudio2&) = delete;

  std::set<std::string> Fail;
  // What CoInitializeEx answers unless it is to fail.
  THResult CoInitializeResult = 0;
  // The processor XAudio2Create was last asked for.
  uint32_t Processor = 0;
  std::vector<std::string> Calls;
  // Source voices, in the order they were made.
  std::vector<std::unique_ptr<TVoice>> Voices;

  int Count(const std::string& AName) const { return int(std::count(Calls.begin(), Calls.end(), AName)); }
  TVoice& Voice(size_t AIndex) { return *Voices.at(AIndex); }
  // Voices made and not destroyed.
  int LiveVoices() const {
    return int(std::count_if(Voices.begin(), Voices.end(), [](const auto& v) { return !v->Destroyed; }));
  }
  void PlayOut(size_t AIndex) { Voice(AIndex).BuffersQueued = 0; }

  THResult CoInitializeEx() override { return Answer("CoInitializeEx", CoInitializeResult); }
  void CoUninitialize() override { Calls.push_back("CoUninitialize"); }
  THResult XAudio2Create(TXAudio2Engine*& AEngine, uint32_t, uint32_t AProcessor) override {
    AEngine = nullptr;
    const THResult result = Answer("XAudio2Create");
    if (Succeeded(result)) AEngine = Engine();
    Processor = AProcessor;
    return result;
  }
  void Release(TXAudio2Engine* AEngine) override { Calls.push_back(AEngine == Engine() ? "Release" : "Release(?)"); }
  THResult CreateSourceVoice(TXAudio2Engine* AEngine, TXAudio2SourceVoice*& AVoice, const TWaveFormatEx& AFormat,
                             uint32_t, float AMaxFrequencyRatio) override {
    AVoice = nullptr;
    const THResult result = Answer(AEngine == Engine() ? "CreateSourceVoice" : "CreateSourceVoice(?)");
    if (!Succeeded(result)) return result;
    auto voice = std::make_unique<TVoice>();
    voice->Format = AFormat;
    voice->MaxFrequencyRatio = AMaxFrequencyRatio;
    AVoice = reinterpret_cast<TXAudio2SourceVoice*>(voice.get());
    Voices.push_back(std::move(voice));
    return result;
  }
  THResult CreateMasteringVoice(TXAudio2Engine* AEngine, TXAudio2MasteringVoice*& AVoice, uint32_t, uint32_t,
                                uint32_t) override {
    AVoice = nullptr;
    const THResult result = Answer(AEngine == Engine() ? "CreateMasteringVoice" : "CreateMasteringVoice(?)");
    if (Succeeded(result)) AVoice = reinterpret_cast<TXAudio2MasteringVoice*>(&FMaster);
    return result;
  }
  THResult StartEngine(TXAudio2Engine*) override { return Answer("StartEngine"); }
  void StopEngine(TXAudio2Engine*) override { Calls.push_back("StopEngine"); }
  THResult SetVolume(TXAudio2SourceVoice* AVoice, float AVolume, uint32_t) override {
    Of(AVoice).Volume = AVolume;
    return Answer("SetVolume");
  }
  THResult Start(TXAudio2SourceVoice* AVoice, uint32_t, uint32_t) override {
    const THResult result = Answer("Start");
    Of(AVoice).Started = Succeeded(result);
    return result;
  }
  THResult Stop(TXAudio2SourceVoice*, uint32_t, uint32_t) override { return Answer("Stop"); }
  THResult SubmitSourceBuffer(TXAudio2SourceVoice* AVoice, const TXAudio2Buffer& ABuffer) override {
    const THResult result = Answer("SubmitSourceBuffer");
    if (!Succeeded(result)) return result;
    TVoice& voice = Of(AVoice);
    voice.Buffer = ABuffer;
    voice.Bytes.assign(reinterpret_cast<const char*>(ABuffer.AudioData), ABuffer.AudioBytes);
    voice.BuffersQueued = 1;
    return result;
  }
  THResult FlushSourceBuffers(TXAudio2SourceVoice* AVoice) override {
    Of(AVoice).BuffersQueued = 0;
    return Answer("FlushSourceBuffers");
  }
  void GetState(TXAudio2SourceVoice* AVoice, TXAudio2VoiceState& AState, uint32_t) override {
    Calls.push_back("GetState");
    AState = TXAudio2VoiceState();
    AState.BuffersQueued = Of(AVoice).BuffersQueued;
  }
  THResult SetFrequencyRatio(TXAudio2SourceVoice* AVoice, float ARatio, uint32_t) override {
    Of(AVoice).FrequencyRatio = ARatio;
    return Answer("SetFrequencyRatio");
  }
  void DestroyVoice(TXAudio2SourceVoice* AVoice) override {
    Calls.push_back("DestroyVoice(source)");
    Of(AVoice).Destroyed = true;
  }
  void DestroyVoice(TXAudio2MasteringVoice* AVoice) override {
    Calls.push_back(AVoice == reinterpret_cast<TXAudio2MasteringVoice*>(&FMaster) ? "DestroyVoice(master)"
                                                                                  : "DestroyVoice(?)");
  }

private:
  static constexpr THResult kFailed = static_cast<THResult>(0x80004005);  // E_FAIL

  THResult Answer(const std::string& AName, THResult ASuccess = 0) {
    Calls.push_back(AName);
    return Fail.count(AName) ? kFailed : ASuccess;
  }
  TXAudio2Engine* Engine() { return reinterpret_cast<TXAudio2Engine*>(&FEngine); }
  // A voice this fake made and has not destroyed; anything else fails the test's expectations loudly.
  TVoice& Of(TXAudio2SourceVoice* AVoice) {
    for (const auto& voice : Voices)
      if (reinterpret_cast<TXAudio2SourceVoice*>(voice.get()) == AVoice && !voice->Destroyed) return *voice;
    Calls.push_back("unknown or destroyed voice");
    static TVoice nowhere;
    return nowhere;
  }

  char FEngine = 0;
  char FMaster = 0;
};

}  // namespace Kova::Testing
