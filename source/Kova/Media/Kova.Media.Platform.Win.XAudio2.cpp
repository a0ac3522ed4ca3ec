/*
 * Chooses which set of XAudio2 calls a player goes through, and supplies the base set, which fails
 * in an orderly way. The choice is made anew at each XAudio2Calls lookup from one shared atomic
 * pointer, so setting or clearing the override affects the next lookup and not a reference already
 * taken.
 */
#include "Kova.Media.Platform.Win.XAudio2.h"

#include "zorit.tracking.h"

namespace Kova {

std::atomic<TXAudio2Calls*> XAudio2CallsOverride{nullptr};

TXAudio2Calls& XAudio2Calls() {
  KOVA_TRACK();
  // Loaded once into a local, so that the null test and the dereference see the same pointer even
  // if another thread clears the override in between.
  TXAudio2Calls* standIn = XAudio2CallsOverride.load();
  return standIn ? *standIn : PlatformXAudio2Calls();
}

// ---- A system without XAudio2 ----

THResult TXAudio2Calls::CoInitializeEx() {
  KOVA_TRACK();
  return NotImplemented;
}

void TXAudio2Calls::CoUninitialize() { KOVA_TRACK(); }

THResult TXAudio2Calls::XAudio2Create(TXAudio2Engine*& AEngine, uint32_t, uint32_t) {
  KOVA_TRACK();
  // Cleared before failing, so a caller that looks at the pointer rather than the result finds no
  // engine; the two Create...Voice calls do the same.
  AEngine = nullptr;
  return NotImplemented;
}

void TXAudio2Calls::Release(TXAudio2Engine*) { KOVA_TRACK(); }

THResult TXAudio2Calls::CreateSourceVoice(TXAudio2Engine*, TXAudio2SourceVoice*& AVoice, const TWaveFormatEx&,
                                          uint32_t, float) {
  KOVA_TRACK();
  AVoice = nullptr;
  return NotImplemented;
}

THResult TXAudio2Calls::CreateMasteringVoice(TXAudio2Engine*, TXAudio2MasteringVoice*& AVoice, uint32_t, uint32_t,
                                             uint32_t) {
  KOVA_TRACK();
  AVoice = nullptr;
  return NotImplemented;
}

THResult TXAudio2Calls::StartEngine(TXAudio2Engine*) {
  KOVA_TRACK();
  return NotImplemented;
}

void TXAudio2Calls::StopEngine(TXAudio2Engine*) { KOVA_TRACK(); }

THResult TXAudio2Calls::SetVolume(TXAudio2SourceVoice*, float, uint32_t) {
  KOVA_TRACK();
  return NotImplemented;
}

THResult TXAudio2Calls::Start(TXAudio2SourceVoice*, uint32_t, uint32_t) {
  KOVA_TRACK();
  return NotImplemented;
}

THResult TXAudio2Calls::Stop(TXAudio2SourceVoice*, uint32_t, uint32_t) {
  KOVA_TRACK();
  return NotImplemented;
}

THResult TXAudio2Calls::SubmitSourceBuffer(TXAudio2SourceVoice*, const TXAudio2Buffer&) {
  KOVA_TRACK();
  return NotImplemented;
}

THResult TXAudio2Calls::FlushSourceBuffers(TXAudio2SourceVoice*) {
  KOVA_TRACK();
  return NotImplemented;
}

void TXAudio2Calls::GetState(TXAudio2SourceVoice*, TXAudio2VoiceState& AState, uint32_t) {
  KOVA_TRACK();
  // With no result to fail through, this answers an idle voice: 0 buffers queued, 0 samples played
  // and a null context.
  AState = {};
}

THResult TXAudio2Calls::SetFrequencyRatio(TXAudio2SourceVoice*, float, uint32_t) {
  KOVA_TRACK();
  return NotImplemented;
}

void TXAudio2Calls::DestroyVoice(TXAudio2SourceVoice*) { KOVA_TRACK(); }

void TXAudio2Calls::DestroyVoice(TXAudio2MasteringVoice*) { KOVA_TRACK(); }

}  // namespace Kova
