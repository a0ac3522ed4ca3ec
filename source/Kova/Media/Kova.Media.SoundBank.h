#pragma once
// TKovaSoundBank: named sound effects ("correct", "wrong") loaded from WAV
// files once and played by name, with a volume and a pitch, under one master
// volume. A thin component over the audio player it makes and owns; the
// sounds live in the player's cache, under keys compared exactly. The bank
// never reports a failure to its caller: a missing file, a file the player
// refuses or cannot read (it is logged once, at its load) leaves the key
// unloaded, and playing a key that is not loaded is silent. Main thread only;
// the player's lock serialises what reaches it.
#include <cstdint>
#include <string>

#include "Kova.Core.Component.h"

namespace Kova {

class TKovaAudioPlayer;

class TKovaSoundBank : public TKovaComponent {
public:
  explicit TKovaSoundBank(TKovaObject* AOwner);

  // A key already loaded keeps its first sound.
  void Load(const std::string& AKey, const std::string& AFileName);
  void Play(const std::string& AKey);
  void Play(const std::string& AKey, float AVolume);
  // Pitch is a frequency ratio (2 is an octave up); the player clamps it to
  // 0.5..2 and the volume to 0..1.
  void PlayWithPitch(const std::string& AKey, float AVolume, float APitch);

  // The player's, clamped to 0..1; setting applies to the sounds playing.
  float MasterVolume();
  void SetMasterVolume(float AValue);
  // The master volume on the player's perceptual curve.
  int32_t MasterVolumePercent();
  void SetMasterVolumePercent(int32_t AValue);
  // A stored setting, 8 at first; the bank plays nothing differently for it.
  int32_t PoolSize() const { return FPoolSize; }
  void SetPoolSize(int32_t AValue) { FPoolSize = AValue; }

private:
  // Owned by the bank.
  TKovaAudioPlayer* FAudioPlayer = nullptr;
  int32_t FPoolSize = 8;
};

}  // namespace Kova
