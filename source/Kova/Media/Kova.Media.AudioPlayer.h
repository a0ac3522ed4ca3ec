#pragma once
// TKovaAudioPlayer: short sound effects, each read once into memory under a
// key and played on voices of its own, every play with its own volume and
// pitch, all under one master volume. This neutral player keeps the master
// volume and the limit setting, clamps the arguments and runs every public
// call under its re-entrant lock; a platform back end does the work in its Do
// operations, each called with the lock held. Failures are results, not
// exceptions: a load answers false, a play handle 0 (only errors of the file
// stream itself pass out of LoadSound). Freeing the player shuts the back end
// down without the lock, so no other thread may use a player being freed.
#include <cstdint>
#include <mutex>
#include <string>

#include "Kova.Core.Component.h"

namespace Kova {

// Names one playback; 0 is none, and what a failed play answers.
using TAudioPlaybackHandle = uint64_t;

struct TPlayOptions {
  float Volume = 1.0f;  // 0..1, the share of full level before the master volume
  float Pitch = 1.0f;   // frequency ratio: 1 unchanged, 2 an octave up
  bool Loop = false;    // plays until stopped

  // The defaults with this volume.
  static TPlayOptions WithVolume(float AVolume);
};

// The perceptual curve between a percentage and a linear level:
// (10^(percent/100) - 1) / 9, 0 at or below 0 % and 1 at or above 100 %.
float VolumePercentToLinear(int32_t APercent);
// Its inverse, rounded half to even: 0 at or below 0, 100 at or above 1.
int32_t VolumeLinearToPercent(float AVolume);

class TKovaAudioPlayer : public TKovaComponent {
public:
  explicit TKovaAudioPlayer(TKovaObject* AOwner);

  // False when the file is missing or no sound this player takes; a key
  // already loaded answers true and keeps its first sound.
  bool LoadSound(const std::string& AKey, const std::string& AFileName);
  // Volume is clamped to 0..1 and pitch to 0.5..2.
  TAudioPlaybackHandle Play(const std::string& AKey, float AVolume);
  TAudioPlaybackHandle Play(const std::string& AKey, float AVolume, float APitch);
  TAudioPlaybackHandle Play(const std::string& AKey, const TPlayOptions& AOptions);

  // 0..1; setting clamps and applies it to the sounds already playing.
  float MasterVolume();
  void SetMasterVolume(float AValue);
  // The master volume on the perceptual curve.
  int32_t MasterVolumePercent();
  void SetMasterVolumePercent(int32_t AValue);
  // A stored setting, kept within 1..64.
  int32_t MaxSimultaneousSounds() const { return FMaxSimultaneousSounds; }
  void SetMaxSimultaneousSounds(int32_t AValue);

  // The lock every public call holds around its back-end call; re-entrant.
  void Lock();
  void Unlock();

protected:
  void BeforeDestruction() override;

  virtual bool DoLoadSound(const std::string& AKey, const std::string& AFileName) = 0;
  // Stops the key's playbacks, then forgets its sound.
  virtual void DoUnloadSound(const std::string& AKey) = 0;
  virtual bool DoIsLoaded(const std::string& AKey) = 0;
  // AOptions are clamped already.
  virtual TAudioPlaybackHandle DoPlay(const std::string& AKey, const TPlayOptions& AOptions) = 0;
  // A handle that names no playback is ignored by these.
  virtual void DoStop(TAudioPlaybackHandle AHandle) = 0;
  virtual void DoStopByKey(const std::string& AKey) = 0;
  virtual void DoStopAll() = 0;
  // Unclamped; the volume is before the master volume.
  virtual void DoSetVolume(TAudioPlaybackHandle AHandle, float AVolume) = 0;
  virtual void DoSetPitch(TAudioPlaybackHandle AHandle, float APitch) = 0;
  virtual void DoSetMasterVolume(float AVolume) = 0;
  // Ends every playback and the engine and empties the sounds; a player
  // whose engine never started calls nothing of the platform here.
  virtual void DoShutdown() = 0;

private:
  float FMasterVolume = 1.0f;
  int32_t FMaxSimultaneousSounds = 8;
  std::recursive_mutex FLock;
};

}  // namespace Kova
