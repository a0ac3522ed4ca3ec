/*
 * Holds the platform-neutral half of the player: it brings arguments into range, takes the lock
 * and calls the back end's Do operations. The simpler Play overloads build a TPlayOptions and end
 * in the one that clamps, and the percent methods convert and go through the linear ones, so each
 * rule sits in one place.
 */
#include "Kova.Media.AudioPlayer.h"

#include <algorithm>
#include <cmath>

#include "Kova.Platform.Math.h"
#include "zorit.tracking.h"

namespace Kova {

TPlayOptions TPlayOptions::WithVolume(float AVolume) {
  KOVA_TRACK();
  TPlayOptions options;
  options.Volume = AVolume;
  return options;
}

float VolumePercentToLinear(int32_t APercent) {
  KOVA_TRACK();
  if (APercent <= 0) return 0.0f;
  if (APercent >= 100) return 1.0f;
  // 50 % gives (10^0.5 - 1) / 9, about 0.24.
  return static_cast<float>((std::pow(10.0, APercent / 100.0) - 1.0) / 9.0);
}

int32_t VolumeLinearToPercent(float AVolume) {
  KOVA_TRACK();
  if (AVolume <= 0.0f) return 0;
  if (AVolume >= 1.0f) return 100;
  // Undoes the curve: 0.24 gives log10(3.16), about 0.5, and so 50.
  return static_cast<int32_t>(RoundHalfEven(std::log10(9.0 * AVolume + 1.0) * 100.0));
}

TKovaAudioPlayer::TKovaAudioPlayer(TKovaObject* AOwner) : TKovaComponent(AOwner) {
  KOVA_TRACK();
}

void TKovaAudioPlayer::BeforeDestruction() {
  KOVA_TRACK();
  // Must run while the derived object is whole: from this class's destructor the virtual call
  // would no longer reach the back end.
  DoShutdown();
  TKovaComponent::BeforeDestruction();
}

bool TKovaAudioPlayer::LoadSound(const std::string& AKey, const std::string& AFileName) {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return DoLoadSound(AKey, AFileName);
}

TAudioPlaybackHandle TKovaAudioPlayer::Play(const std::string& AKey, float AVolume) {
  KOVA_TRACK();
  return Play(AKey, TPlayOptions::WithVolume(AVolume));
}

TAudioPlaybackHandle TKovaAudioPlayer::Play(const std::string& AKey, float AVolume, float APitch) {
  KOVA_TRACK();
  TPlayOptions options = TPlayOptions::WithVolume(AVolume);
  options.Pitch = APitch;
  return Play(AKey, options);
}

TAudioPlaybackHandle TKovaAudioPlayer::Play(const std::string& AKey, const TPlayOptions& AOptions) {
  KOVA_TRACK();
  // The caller's options are const, so a copy is clamped: a pitch of 3 plays as 2.
  TPlayOptions clamped = AOptions;
  clamped.Volume = std::clamp(clamped.Volume, 0.0f, 1.0f);
  clamped.Pitch = std::clamp(clamped.Pitch, 0.5f, 2.0f);
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return DoPlay(AKey, clamped);
}

float TKovaAudioPlayer::MasterVolume() {
  KOVA_TRACK();
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return FMasterVolume;
}

void TKovaAudioPlayer::SetMasterVolume(float AValue) {
  KOVA_TRACK();
  const float value = std::clamp(AValue, 0.0f, 1.0f);
  std::lock_guard<std::recursive_mutex> lock(FLock);
  // Stored and applied under one lock, so a play on another thread cannot start between the two
  // with the old level.
  FMasterVolume = value;
  DoSetMasterVolume(value);
}

int32_t TKovaAudioPlayer::MasterVolumePercent() {
  KOVA_TRACK();
  return VolumeLinearToPercent(MasterVolume());
}

void TKovaAudioPlayer::SetMasterVolumePercent(int32_t AValue) {
  KOVA_TRACK();
  SetMasterVolume(VolumePercentToLinear(AValue));
}

void TKovaAudioPlayer::SetMaxSimultaneousSounds(int32_t AValue) {
  KOVA_TRACK();
  FMaxSimultaneousSounds = std::clamp(AValue, 1, 64);
}

// Lets a caller hold several calls together; each Lock needs an Unlock on the same thread.
void TKovaAudioPlayer::Lock() {
  KOVA_TRACK();
  FLock.lock();
}

void TKovaAudioPlayer::Unlock() {
  KOVA_TRACK();
  FLock.unlock();
}

}  // namespace Kova
