#include "Kova.Media.Platform.Win.XAudio2.h"

#include "zorit.tracking.h"

namespace Kova {

std::atomic<TXAudio2Calls*> XAudio2CallsOverride{nullptr};

TXAudio2Calls& XAudio2Calls() {
  KOVA_TRACK_CHECKED("XAudio2Calls");
  TXAudio2Calls* standIn = XAudio2CallsOverride.load();
  return standIn ? *standIn : PlatformXAudio2Calls();
}

// ---- A system without XAudio2 ----

THResult TXAudio2Calls::CoInitializeEx() {
  KOVA_TRACK_CHECKED("TXAudio2Calls.CoInitializeEx");
  return NotImplemented;
}

void TXAudio2Calls::CoUninitialize() { KOVA_TRACK_CHECKED("TXAudio2Calls.CoUninitialize"); }

THResult TXAudio2Calls::XAudio2Create(TXAudio2Engine*& AEngine, uint32_t, uint32_t) {
  KOVA_TRACK_CHECKED("TXAudio2Calls.XAudio2Create");
  AEngine = nullptr;
  return NotImplemented;
}

void TXAudio2Calls::Release(TXAudio2Engine*) { KOVA_TRACK_CHECKED("TXAudio2Calls.Release"); }

THResult TXAudio2Calls::CreateSourceVoice(TXAudio2Engine*, TXAudio2SourceVoice*& AVoice, const TWaveFormatEx&,
                                          uint32_t, float) {
  KOVA_TRACK_CHECKED("TXAudio2Calls.CreateSourceVoice");
  AVoice = nullptr;
  return NotImplemented;
}

THResult TXAudio2Calls::CreateMasteringVoice(TXAudio2Engine*, TXAudio2MasteringVoice*& AVoice, uint32_t, uint32_t,
                                             uint32_t) {
  KOVA_TRACK_CHECKED("TXAudio2Calls.CreateMasteringVoice");
  AVoice = nullptr;
  return NotImplemented;
}

THResult TXAudio2Calls::StartEngine(TXAudio2Engine*) {
  KOVA_TRACK_CHECKED("TXAudio2Calls.StartEngine");
  return NotImplemented;
}

void TXAudio2Calls::StopEngine(TXAudio2Engine*) { KOVA_TRACK_CHECKED("TXAudio2Calls.StopEngine"); }

THResult TXAudio2Calls::SetVolume(TXAudio2SourceVoice*, float, uint32_t) {
  KOVA_TRACK_CHECKED("TXAudio2Calls.SetVolume");
  return NotImplemented;
}

THResult TXAudio2Calls::Start(TXAudio2SourceVoice*, uint32_t, uint32_t) {
  KOVA_TRACK_CHECKED("TXAudio2Calls.Start");
  return NotImplemented;
}

THResult TXAudio2Calls::Stop(TXAudio2SourceVoice*, uint32_t, uint32_t) {
  KOVA_TRACK_CHECKED("TXAudio2Calls.Stop");
  return NotImplemented;
}

THResult TXAudio2Calls::SubmitSourceBuffer(TXAudio2SourceVoice*, const TXAudio2Buffer&) {
  KOVA_TRACK_CHECKED("TXAudio2Calls.SubmitSourceBuffer");
  return NotImplemented;
}

THResult TXAudio2Calls::FlushSourceBuffers(TXAudio2SourceVoice*) {
  KOVA_TRACK_CHECKED("TXAudio2Calls.FlushSourceBuffers");
  return NotImplemented;
}

void TXAudio2Calls::GetState(TXAudio2SourceVoice*, TXAudio2VoiceState& AState, uint32_t) {
  KOVA_TRACK_CHECKED("TXAudio2Calls.GetState");
  AState = {};
}

THResult TXAudio2Calls::SetFrequencyRatio(TXAudio2SourceVoice*, float, uint32_t) {
  KOVA_TRACK_CHECKED("TXAudio2Calls.SetFrequencyRatio");
  return NotImplemented;
}

void TXAudio2Calls::DestroyVoice(TXAudio2SourceVoice*) { KOVA_TRACK_CHECKED("TXAudio2Calls.DestroyVoice"); }

void TXAudio2Calls::DestroyVoice(TXAudio2MasteringVoice*) { KOVA_TRACK_CHECKED("TXAudio2Calls.DestroyVoice"); }

}  // namespace Kova
