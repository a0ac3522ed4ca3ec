#pragma once
// TWinTTSSpeaker: the speaker over SAPI 5 through COM. Win32 only.
//  - Making it initialises COM on the calling thread (apartment-threaded) and
//    makes one SAPI voice that reports the start and the end of each speech
//    through a notify callback on that thread. A failure is logged and leaves
//    the speaker without a voice: it then stays silent and reports nothing,
//    while listing and choosing voices still work. Construction never raises.
//  - The voices are listed once, through SAPI's voice token category, and
//    kept with their tokens; a voice without "Name" is "Unknown Voice". The
//    category is filtered by nobody (Wine ignores a required-attribute
//    filter): selection works on the whole list.
//  - The back end's default for a language: the first voice whose tag equals
//    it (ASCII case ignored), else the first whose tag begins with it or is
//    its beginning (a voice without a tag always is); else no voice.
//  - Speaking stops and purges what is still queued, takes the chosen voice
//    when its token is known (else SAPI keeps its voice), sends the rate and
//    volume and returns at once. SAPI's results are not examined: Wine
//    answers E_NOTIMPL to every call that speaks, which leaves it silent.
//  - OnFinished reports ACompleted true also for a stopped speech.
// Main thread only: SAPI calls back on the thread that made the speaker,
// through its message loop, and only for speakers that still exist.
#include <map>
#include <string>
#include <vector>

#include "Kova.Media.TTS.h"

struct ISpObjectToken;
struct ISpVoice;

namespace Kova {

class TWinTTSSpeaker : public TKovaTTSSpeaker {
public:
  explicit TWinTTSSpeaker(TKovaObject* AOwner);

  // Takes SAPI's queued events one at a time; the notify callback calls it.
  void HandleSAPIEvent();

protected:
  void BeforeDestruction() override;

  std::vector<TTTSVoice> DoGetAvailableVoices() override;
  TTTSVoice DoGetDefaultVoiceForLanguage(const std::string& ALanguage) override;
  void DoSpeak(const std::string& AText, const TTTSVoice& AVoice) override;
  void DoStop() override;
  bool DoPause() override;
  bool DoResume() override;
  bool DoIsSpeaking() override;
  bool DoIsPaused() override;
  void DoShutdown() override;

private:
  void CreateVoice();
  void ReleaseTokens();

  // Nil when its creation failed, and after shutdown.
  ISpVoice* FVoice = nullptr;
  // The text handed to SAPI last; the events report it.
  std::string FCurrentText;
  bool FIsPaused = false;
  std::vector<TTTSVoice> FAvailableVoicesCache;
  bool FVoicesCachePopulated = false;
  // A token, held, for each listed voice Identifier.
  std::map<std::string, ISpObjectToken*> FTokenCache;
};

}  // namespace Kova
