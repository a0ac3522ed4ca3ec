#pragma once
// A speaker whose back end lists a fixed set of voices and records what it is
// asked to speak: speech output cannot run in the tests. Its default for a
// language is "default-<tag>" for the tags in Defaults and no voice for any
// other. Each speech is recorded with the voice and the settings the back end
// saw.
#include <string>
#include <vector>

#include "Kova.Media.TTS.h"

namespace Kova::Testing {

inline TTTSVoice Voice(const std::string& AId, const std::string& ALanguage, TTTSVoiceGender AGender) {
  TTTSVoice voice;
  voice.Identifier = AId;
  voice.Name = AId;
  voice.Language = ALanguage;
  voice.Gender = AGender;
  return voice;
}

class TFakeSpeaker : public TKovaTTSSpeaker {
public:
  struct TSpeech {
    std::string Text;
    std::string VoiceId;
    float Rate;
    float Volume;
  };

  using TKovaTTSSpeaker::TKovaTTSSpeaker;

  std::vector<TTTSVoice> Voices;
  std::vector<std::string> Defaults;
  std::vector<TSpeech> Speeches;
  std::vector<std::string> DefaultRequests;
  int* ShutdownCount = nullptr;

protected:
  std::vector<TTTSVoice> DoGetAvailableVoices() override { return Voices; }
  TTTSVoice DoGetDefaultVoiceForLanguage(const std::string& ALanguage) override {
    DefaultRequests.push_back(ALanguage);
    for (const std::string& tag : Defaults)
      if (tag == ALanguage) return Voice("default-" + tag, tag, vgUnspecified);
    return TTTSVoice::Empty();
  }
  // Reads the settings while the speaker holds its lock, as a back end does.
  void DoSpeak(const std::string& AText, const TTTSVoice& AVoice) override {
    Speeches.push_back({AText, AVoice.Identifier, SpeechRate(), Volume()});
  }
  void DoShutdown() override {
    if (ShutdownCount) ++*ShutdownCount;
  }
};

}  // namespace Kova::Testing
