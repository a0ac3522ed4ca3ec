/*
 * Holds a speaker's settings and current voice under one lock, and settles which voice to use
 * before the text reaches a back end. Speaking by language resolves a voice first and then joins
 * the overload that takes a voice, which remembers it and calls DoSpeak with the lock held. Events
 * travel the other way, from the back end through the Notify methods to the handlers.
 */
#include "Kova.Media.TTS.h"

#include <algorithm>

#include "Kova.Core.Types.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// Being noreturn lets the Do... operations that answer a value end with this call and no return
// statement.
[[noreturn]] void RaiseNotImplemented(const char* AOperation) {
  KOVA_TRACK();
  throw ENotImplemented(std::string("TTS: ") + AOperation + " not implemented on this platform");
}

}  // namespace

TKovaTTSSpeaker::TKovaTTSSpeaker(TKovaObject* AOwner) : TKovaComponent(AOwner) { KOVA_TRACK(); }

void TKovaTTSSpeaker::BeforeDestruction() {
  KOVA_TRACK();
  // Called here because a virtual call from the base destructor would no longer reach the back
  // end's override. It must also come before the inherited step.
  DoShutdown();
  TKovaComponent::BeforeDestruction();
}

TTTSVoice TKovaTTSSpeaker::CurrentVoice() const {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  // The copy is made before the lock is released, so the caller never sees a voice half replaced
  // by Speak.
  return FCurrentVoice;
}

float TKovaTTSSpeaker::SpeechRate() const {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return FSpeechRate;
}

void TKovaTTSSpeaker::SpeechRate(float AValue) {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  // Out-of-range values are pulled to the nearest bound, not refused: 3.5 is stored as 2 and -1 as
  // 0.
  FSpeechRate = std::clamp(AValue, 0.0f, 2.0f);
}

float TKovaTTSSpeaker::Volume() const {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return FVolume;
}

void TKovaTTSSpeaker::Volume(float AValue) {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  FVolume = std::clamp(AValue, 0.0f, 1.0f);
}

float TKovaTTSSpeaker::Pitch() const {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return FPitch;
}

void TKovaTTSSpeaker::Pitch(float AValue) {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  // The floor is 0.5 here, so a pitch of 0 becomes 0.5, while rate and volume accept 0.
  FPitch = std::clamp(AValue, 0.5f, 2.0f);
}

std::vector<TTTSVoice> TKovaTTSSpeaker::GetAvailableVoices() {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return DoGetAvailableVoices();
}

std::vector<TTTSVoice> TKovaTTSSpeaker::GetVoicesForLanguage(const std::string& ALanguage) {
  KOVA_TRACK();
  const std::string wanted = LowerCase(ALanguage);
  // The lock is held only while listing; the filtering below works on this private copy.
  std::vector<TTTSVoice> voices = GetAvailableVoices();
  std::erase_if(voices, [&](const TTTSVoice& voice) { return !LowerCase(voice.Language).starts_with(wanted); });
  return voices;
}

TTTSVoice TKovaTTSSpeaker::GetDefaultVoiceForLanguage(const std::string& ALanguage) {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return DoGetDefaultVoiceForLanguage(ALanguage);
}

TTTSVoice TKovaTTSSpeaker::GetDefaultVoiceForLanguage(const std::string& ALanguage, TTTSVoiceGender AGender) {
  KOVA_TRACK();
  // Without this return the search below would look for voices whose own gender is vgUnspecified,
  // instead of taking the back end's default.
  if (AGender == vgUnspecified) return GetDefaultVoiceForLanguage(ALanguage);
  const std::vector<TTTSVoice> voices = GetVoicesForLanguage(ALanguage);
  // With es-ES female and es-MX male listed, "es" and vgMale give es-MX; if both were female, the
  // fallback would give es-ES, the first listed.
  const auto match =
      std::find_if(voices.begin(), voices.end(), [&](const TTTSVoice& voice) { return voice.Gender == AGender; });
  if (match != voices.end()) return *match;
  if (!voices.empty()) return voices.front();
  return GetDefaultVoiceForLanguage(ALanguage);
}

void TKovaTTSSpeaker::Speak(const std::string& AText, const TTTSVoice& AVoice) {
  KOVA_TRACK();
  // Returns before the voice is stored, so an empty text leaves the current voice as it was even
  // when AVoice names another.
  if (AText.empty()) return;
  std::lock_guard<std::recursive_mutex> lock(FLock);
  // Stored before DoSpeak runs, so the new voice stays current even if DoSpeak raises. Until some
  // speech has supplied a voice, DoSpeak receives an empty one.
  if (!AVoice.IsEmpty()) FCurrentVoice = AVoice;
  DoSpeak(AText, FCurrentVoice);
}

void TKovaTTSSpeaker::Speak(const std::string& AText, const std::string& ALanguage, TTTSVoiceGender AGender) {
  KOVA_TRACK();
  // The voice is looked up before the text is tested, so an empty text still costs a lookup.
  Speak(AText, GetDefaultVoiceForLanguage(ALanguage, AGender));
}

void TKovaTTSSpeaker::NotifyStarted(const std::string& AText) {
  KOVA_TRACK();
  // Calling an unset std::function would throw, hence the test. The lock is not taken here.
  if (OnStarted) OnStarted(this, AText);
}

void TKovaTTSSpeaker::NotifyFinished(const std::string& AText, bool ACompleted) {
  KOVA_TRACK();
  if (OnFinished) OnFinished(this, AText, ACompleted);
}

std::vector<TTTSVoice> TKovaTTSSpeaker::DoGetAvailableVoices() {
  KOVA_TRACK();
  RaiseNotImplemented("DoGetAvailableVoices");
}

TTTSVoice TKovaTTSSpeaker::DoGetDefaultVoiceForLanguage(const std::string& ALanguage) {
  KOVA_TRACK();
  (void)ALanguage;
  RaiseNotImplemented("DoGetDefaultVoiceForLanguage");
}

void TKovaTTSSpeaker::DoSpeak(const std::string& AText, const TTTSVoice& AVoice) {
  KOVA_TRACK();
  (void)AText, (void)AVoice;
  RaiseNotImplemented("DoSpeak");
}

void TKovaTTSSpeaker::DoStop() {
  KOVA_TRACK();
  RaiseNotImplemented("DoStop");
}

bool TKovaTTSSpeaker::DoPause() {
  KOVA_TRACK();
  RaiseNotImplemented("DoPause");
}

bool TKovaTTSSpeaker::DoResume() {
  KOVA_TRACK();
  RaiseNotImplemented("DoResume");
}

bool TKovaTTSSpeaker::DoIsSpeaking() {
  KOVA_TRACK();
  RaiseNotImplemented("DoIsSpeaking");
}

bool TKovaTTSSpeaker::DoIsPaused() {
  KOVA_TRACK();
  RaiseNotImplemented("DoIsPaused");
}

// Unlike its neighbours this must not raise: BeforeDestruction calls it for every speaker,
// including one without a back end.
void TKovaTTSSpeaker::DoShutdown() { KOVA_TRACK(); }

}  // namespace Kova
