/*
 * Each speaker drives one SAPI voice and turns its queued events into started and finished
 * notifications. Construction enters the speaker in a list of live ones, then makes the voice and
 * hooks SAPICallback to it; the callback checks that list before HandleSAPIEvent drains the queue.
 * Listing the voices fills a voice cache and a token cache together, and DoSpeak finds the chosen
 * voice only through the latter, so a voice can be applied only once the list has been read.
 * FIsPaused is the speaker's own record, kept by speaking, stopping, pausing, resuming and the end
 * event.
 */
#include "Kova.Media.Platform.Win.TTS.h"

#include <wrl/client.h>

#include <algorithm>

#include "Kova.Core.Exceptions.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Media.Platform.Win.SAPI.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Host.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

using Microsoft::WRL::ComPtr;

namespace {

void LogSpeechText(const std::string& AText) { DevLogger->Log(AText, LogSpeech); }

// The speakers that exist: SAPI's callback carries a speaker that may have
// been freed since. Main thread only.
std::vector<TWinTTSSpeaker*>& LiveSpeakers() {
  KOVA_TRACK();
  static std::vector<TWinTTSSpeaker*> speakers;
  return speakers;
}

// Compares addresses only and never dereferences, so it may be asked about a speaker that is
// already freed.
bool IsLive(TWinTTSSpeaker* ASpeaker) {
  KOVA_TRACK();
  const std::vector<TWinTTSSpeaker*>& speakers = LiveSpeakers();
  return std::find(speakers.begin(), speakers.end(), ASpeaker) != speakers.end();
}

// Turns a failed result into an exception, which CreateVoice catches and logs; success codes other
// than S_OK pass.
void CheckSAPI(HRESULT AResult, const char* ACall) {
  KOVA_TRACK();
  if (FAILED(AResult)) throw Exception(Format("%s failed (0x%08X)", ACall, static_cast<unsigned>(AResult)));
}

// The LPARAM is the speaker address that CreateVoice registered; it must pass IsLive before
// anything is called on it.
void __stdcall SAPICallback(WPARAM, LPARAM ASpeaker) {
  KOVA_TRACK();
  auto* speaker = reinterpret_cast<TWinTTSSpeaker*>(ASpeaker);
  if (!speaker || !IsLive(speaker)) return;
  // Nothing raised may cross back into SAPI.
  TApplication::Instance().Guard(speaker, [speaker] { speaker->HandleSAPIEvent(); });
}

}  // namespace

TWinTTSSpeaker::TWinTTSSpeaker(TKovaObject* AOwner) : TKovaTTSSpeaker(AOwner) {
  KOVA_TRACK();
  LiveSpeakers().push_back(this);
  // Whatever it answers (already initialised, another threading model), the
  // voice below is tried; COM stays initialised for the thread's life.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  CreateVoice();
}

void TWinTTSSpeaker::CreateVoice() {
  KOVA_TRACK();
  try {
    // Made in two steps: a class that cannot be created raises and is logged with its code, while
    // an object without ISpVoice is logged and leaves FVoice nil.
    ComPtr<IUnknown> object;
    CheckSAPI(CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&object)), "CoCreateInstance(SpVoice)");
    ComPtr<ISpVoice> voice;
    if (FAILED(object.As(&voice))) {
      LogSpeechText("TTS: Failed to create SAPI voice");
      return;
    }
    // Detach hands the reference to FVoice, and DoShutdown releases it. The assignment comes
    // before the checks below, so a failure there still leaves a usable voice.
    FVoice = voice.Detach();
    // The first mask selects the events that trigger the callback, the second those that SAPI
    // queues. HandleSAPIEvent reads the queue, so an event must be in both.
    const uint64_t interest = SPFEI(SPEI_START_INPUT_STREAM) | SPFEI(SPEI_END_INPUT_STREAM);
    CheckSAPI(FVoice->SetInterest(interest, interest), "SetInterest");
    CheckSAPI(FVoice->SetNotifyCallbackFunction(&SAPICallback, 0, reinterpret_cast<LPARAM>(this)),
              "SetNotifyCallbackFunction");
    LogSpeechText("TTS: Windows SAPI speaker initialized");
  } catch (const std::exception& e) {
    // A voice made before the failure is kept: it may still speak.
    LogSpeechText("TTS: Exception creating SAPI voice: " + ExceptionMessage(e));
  }
}

// The order matters: the voice goes first, with its callback, then the tokens, and the speaker
// leaves the live list before the inherited part runs.
void TWinTTSSpeaker::BeforeDestruction() {
  KOVA_TRACK();
  DoShutdown();
  ReleaseTokens();
  FAvailableVoicesCache.clear();
  FVoicesCachePopulated = false;
  std::erase(LiveSpeakers(), this);
  TKovaTTSSpeaker::BeforeDestruction();
}

// The map is emptied by the swap before the first Release, so the member never holds a token that
// has been given up.
void TWinTTSSpeaker::ReleaseTokens() {
  KOVA_TRACK();
  std::map<std::string, ISpObjectToken*> tokens;
  tokens.swap(FTokenCache);
  for (const auto& [identifier, token] : tokens) token->Release();
}

// Only a completed listing is cached, even one with no voices; after a failure the next call
// enumerates again.
std::vector<TTTSVoice> TWinTTSSpeaker::DoGetAvailableVoices() {
  KOVA_TRACK();
  if (FVoicesCachePopulated) return FAvailableVoicesCache;
  try {
    ComPtr<ISpObjectTokenCategory> category;
    ComPtr<IEnumSpObjectTokens> tokens;
    ULONG count = 0;
    if (FAILED(CoCreateInstance(CLSID_SpObjectTokenCategory, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&category))) ||
        FAILED(category->SetId(SPCAT_VOICES, FALSE)) || FAILED(category->EnumTokens(nullptr, nullptr, &tokens)) ||
        !tokens || FAILED(tokens->GetCount(&count)))
      return {};
    std::vector<TTTSVoice> voices;
    voices.reserve(count);
    ComPtr<ISpObjectToken> token;
    // ReleaseAndGetAddressOf gives up the previous token before Next writes the new one; otherwise
    // each round would leak a reference. The loop also ends early when Next has fewer tokens than
    // were counted.
    for (ULONG taken = 0; taken < count && tokens->Next(1, token.ReleaseAndGetAddressOf(), nullptr) == S_OK; ++taken) {
      if (!token) continue;
      TTTSVoice voice;
      voice.Identifier = SAPITokenId(token.Get());
      voice.Name = SAPIVoiceAttribute(token.Get(), L"Name");
      if (voice.Name.empty()) voice.Name = "Unknown Voice";
      voice.Language = LanguageIDToCode(SAPIVoiceAttribute(token.Get(), L"Language"));
      voice.Gender = GenderFromAttribute(SAPIVoiceAttribute(token.Get(), L"Gender"));
      if (!voice.Identifier.empty()) {
        // A new identifier starts as a nil slot. For a repeated one the earlier token is released
        // and the later kept, so each entry holds exactly one reference, its own, beside the one
        // the ComPtr drops.
        ISpObjectToken*& cached = FTokenCache[voice.Identifier];
        if (cached) cached->Release();
        cached = token.Get();
        cached->AddRef();
      }
      voices.push_back(std::move(voice));
    }
    FAvailableVoicesCache = voices;
    FVoicesCachePopulated = true;
    LogSpeechText(Format("TTS: Found %d Windows SAPI voices (cached)", static_cast<int>(voices.size())));
    return voices;
  } catch (const std::exception& e) {
    LogSpeechText("TTS: Exception enumerating voices: " + ExceptionMessage(e));
    return {};
  }
}

TTTSVoice TWinTTSSpeaker::DoGetDefaultVoiceForLanguage(const std::string& ALanguage) {
  KOVA_TRACK();
  const std::vector<TTTSVoice> voices = DoGetAvailableVoices();
  const std::string wanted = LowerCase(ALanguage);
  for (const TTTSVoice& voice : voices) {
    if (LowerCase(voice.Language) != wanted) continue;
    LogSpeechText(Format("TTS: Default voice for %s: %s", ALanguage, voice.Name));
    return voice;
  }
  // A second pass, so that an exact match late in the list beats an earlier partial one. "en"
  // takes the first of "en-US" and "en-GB", but "en-AU" matches neither, as neither text begins
  // with the other.
  for (const TTTSVoice& voice : voices) {
    const std::string language = LowerCase(voice.Language);
    if (!language.starts_with(wanted) && !wanted.starts_with(language)) continue;
    LogSpeechText(Format("TTS: Default voice for %s (prefix match): %s", ALanguage, voice.Name));
    return voice;
  }
  LogSpeechText(Format("TTS: No voice found for language %s", ALanguage));
  return TTTSVoice::Empty();
}

void TWinTTSSpeaker::DoSpeak(const std::string& AText, const TTTSVoice& AVoice) {
  KOVA_TRACK();
  if (!FVoice) return;
  DoStop();
  // Set before Speak, because the start and end events report this text.
  FCurrentText = AText;
  FIsPaused = false;
  if (!AVoice.IsEmpty()) {
    const auto token = FTokenCache.find(AVoice.Identifier);
    if (token != FTokenCache.end()) FVoice->SetVoice(token->second);
  }
  // A speech rate of 1.5 and a volume of 0.8 are sent as 5 and 80.
  const int32_t rate = SAPIRate(SpeechRate());
  const uint16_t volume = SAPIVolume(Volume());
  FVoice->SetRate(rate);
  FVoice->SetVolume(volume);
  FVoice->Speak(ToWide(AText).c_str(), SPF_ASYNC | SPF_PURGEBEFORESPEAK, nullptr);
  LogSpeechText(Format("TTS: Speaking via SAPI (rate=%d, vol=%d)", rate, static_cast<int>(volume)));
}

void TWinTTSSpeaker::DoStop() {
  KOVA_TRACK();
  if (!FVoice) return;
  ULONG skipped = 0;
  // Stopping is a skip over the largest signed 32-bit number of sentences, more than any queue
  // holds.
  FVoice->Skip(L"SENTENCE", 2147483647, &skipped);
  FIsPaused = false;
  LogSpeechText("TTS: SAPI speech stopped");
}

bool TWinTTSSpeaker::DoPause() {
  KOVA_TRACK();
  // The tests run left to right, so SAPI is asked to pause only while it is speaking and not
  // already paused by this speaker.
  if (!FVoice || FIsPaused || !DoIsSpeaking() || FVoice->Pause() != S_OK) return false;
  FIsPaused = true;
  LogSpeechText("TTS: SAPI speech paused");
  return true;
}

bool TWinTTSSpeaker::DoResume() {
  KOVA_TRACK();
  if (!FVoice || !FIsPaused || FVoice->Resume() != S_OK) return false;
  FIsPaused = false;
  LogSpeechText("TTS: SAPI speech resumed");
  return true;
}

bool TWinTTSSpeaker::DoIsSpeaking() {
  KOVA_TRACK();
  if (!FVoice) return false;
  SPVOICESTATUS status{};
  if (FAILED(FVoice->GetStatus(&status, nullptr))) return false;
  // The running state is a set of bits: a voice with neither bit set, or with the done bit, counts
  // as not speaking.
  return (status.dwRunningState & SPRS_IS_SPEAKING) && !(status.dwRunningState & SPRS_DONE);
}

bool TWinTTSSpeaker::DoIsPaused() {
  KOVA_TRACK();
  return FIsPaused;
}

// The callback is removed before the voice is released, and FVoice is nil before Release runs, so
// a call arriving meanwhile finds no voice. A second call returns at once, which BeforeDestruction
// relies on after an explicit shutdown.
void TWinTTSSpeaker::DoShutdown() {
  KOVA_TRACK();
  if (!FVoice) return;
  DoStop();
  FVoice->SetNotifyCallbackFunction(nullptr, 0, 0);
  FVoice->SetNotifySink(nullptr);
  ISpVoice* voice = FVoice;
  FVoice = nullptr;
  voice->Release();
  LogSpeechText("TTS: Windows SAPI speaker shutdown");
}

void TWinTTSSpeaker::HandleSAPIEvent() {
  KOVA_TRACK();
  if (!FVoice) return;
  SPEVENT event{};
  // One callback may stand for several events, so the queue is read until it is empty. FVoice is
  // tested each round because code run by a notification may shut the speaker down.
  while (FVoice && FVoice->GetEvents(1, &event, nullptr) == S_OK) {
    if (event.eEventId == SPEI_START_INPUT_STREAM) {
      NotifyStarted(FCurrentText);
      LogSpeechText("TTS: SAPI speech started");
    } else if (event.eEventId == SPEI_END_INPUT_STREAM) {
      // Cleared before the notification, so that a listener sees the speaker unpaused and whatever
      // it starts is not overwritten afterwards.
      FIsPaused = false;
      NotifyFinished(FCurrentText, true);
      LogSpeechText("TTS: SAPI speech finished");
    }
  }
}

}  // namespace Kova
