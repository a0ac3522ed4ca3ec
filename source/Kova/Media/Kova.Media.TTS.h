#pragma once
// TKovaTTSSpeaker: reads texts aloud with an installed voice picked by
// language tag ("es-ES") and gender. This class keeps the settings, clamped to
// their ranges (speech rate 0..2, volume 0..1, pitch 0.5..2, all 1.0 at first;
// 1.0 is the voice's normal rate), chooses voices and takes its lock; every
// platform operation is a Do... operation a back end overrides. The base ones
// raise ENotImplemented ("TTS: DoSpeak not implemented on this platform"), so
// a platform without a back end fails on first use; DoShutdown does nothing.
//  - The voice of the last speech is kept: a speech without a voice of its own
//    (no match at all) speaks with it.
//  - Choosing by language and gender: the first voice of the language (a
//    prefix match after lower-casing: "es" finds "es-ES" and "es-MX") with that
//    gender; else the language's first voice; else, and for an unspecified
//    gender, the back end's default for the language.
//  - OnStarted and OnFinished come from the back end, on the main thread.
// The lock is re-entrant: the back end reads the settings and lists voices
// while it is held.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Kova.Core.Component.h"

namespace Kova {

enum TTTSVoiceQuality : uint8_t { vqDefault, vqEnhanced, vqPremium };
enum TTTSVoiceGender : uint8_t { vgUnspecified, vgMale, vgFemale };

struct TTTSVoice {
  // The platform's voice token id; empty means no voice.
  std::string Identifier;
  std::string Name;
  // A language tag such as "en-US".
  std::string Language;
  TTTSVoiceQuality Quality = vqDefault;
  TTTSVoiceGender Gender = vgUnspecified;

  static TTTSVoice Empty() { return {}; }
  bool IsEmpty() const { return Identifier.empty(); }
};

using TTTSStartedEvent = std::function<void(TCoreObject* ASender, const std::string& AText)>;
using TTTSFinishedEvent = std::function<void(TCoreObject* ASender, const std::string& AText, bool ACompleted)>;

class TKovaTTSSpeaker : public TKovaComponent {
public:
  explicit TKovaTTSSpeaker(TKovaObject* AOwner);

  TTTSVoice CurrentVoice() const;
  float SpeechRate() const;
  void SpeechRate(float AValue);
  float Volume() const;
  void Volume(float AValue);
  float Pitch() const;
  void Pitch(float AValue);

  TTTSStartedEvent OnStarted;
  TTTSFinishedEvent OnFinished;

  std::vector<TTTSVoice> GetAvailableVoices();
  // The available voices, in listed order, whose language begins with
  // ALanguage (ASCII case ignored); an empty ALanguage takes every voice.
  std::vector<TTTSVoice> GetVoicesForLanguage(const std::string& ALanguage);
  // The back end's choice for the language.
  TTTSVoice GetDefaultVoiceForLanguage(const std::string& ALanguage);
  TTTSVoice GetDefaultVoiceForLanguage(const std::string& ALanguage, TTTSVoiceGender AGender);

  // Asynchronous. An empty text does nothing; an empty voice keeps the voice
  // of the last speech.
  void Speak(const std::string& AText, const TTTSVoice& AVoice);
  void Speak(const std::string& AText, const std::string& ALanguage, TTTSVoiceGender AGender);

protected:
  // Calls DoShutdown while the back end is still whole.
  void BeforeDestruction() override;

  // The back end reports speech through these.
  void NotifyStarted(const std::string& AText);
  void NotifyFinished(const std::string& AText, bool ACompleted);

  virtual std::vector<TTTSVoice> DoGetAvailableVoices();
  virtual TTTSVoice DoGetDefaultVoiceForLanguage(const std::string& ALanguage);
  virtual void DoSpeak(const std::string& AText, const TTTSVoice& AVoice);
  virtual void DoStop();
  virtual bool DoPause();
  virtual bool DoResume();
  virtual bool DoIsSpeaking();
  virtual bool DoIsPaused();
  virtual void DoShutdown();

  // Guards the settings, the current voice and the back-end calls.
  mutable std::recursive_mutex FLock;

private:
  TTTSVoice FCurrentVoice;
  float FSpeechRate = 1.0f;
  float FVolume = 1.0f;
  float FPitch = 1.0f;
};

}  // namespace Kova
