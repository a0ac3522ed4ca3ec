/*
 * Passes named sounds to a single audio player and logs each load and play on the way. The player
 * is made in the constructor and used unchecked everywhere after it. Load filters out missing
 * files and turns read errors into log lines, while the play and volume methods forward their
 * values as given.
 */
#include "Kova.Media.SoundBank.h"

#include "Kova.Dev.Logger.h"
#include "Kova.Media.Platform.Win.AudioPlayer.h"
#include "Kova.Platform.Files.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

void LogSoundBank(const std::string& AText) { DevLogger->Log(AText, LogGeneral); }

// Asset paths of a mobile package, which no file-exists test can see.
constexpr std::string_view kAndroidAssetPrefix = "file:///android_asset/";

}  // namespace

TKovaSoundBank::TKovaSoundBank(TKovaObject* AOwner) : TKovaComponent(AOwner) {
  KOVA_TRACK();
  FAudioPlayer = New<TWinAudioPlayer>(this);
  // This limit is set once; SetPoolSize changes only the bank's stored number and does not reach
  // the player.
  FAudioPlayer->SetMaxSimultaneousSounds(8);
}

void TKovaSoundBank::Load(const std::string& AKey, const std::string& AFileName) {
  KOVA_TRACK();
  LogSoundBank(Format("SoundBank.Load: Key=%s, File=%s", AKey, AFileName));
  // The prefix only skips the existence test: the path still goes to the player whole, prefix
  // included.
  if (AFileName.starts_with(kAndroidAssetPrefix)) {
    LogSoundBank("SoundBank.Load: Android asset URI - skipping FileExists check");
  } else if (!PlatformFiles::FileExists(AFileName)) {
    LogSoundBank(Format("SoundBank.Load: FILE NOT FOUND: %s", AFileName));
    return;
  }
  // A file that is there but cannot be read is one sound less, not a failed
  // answer: the key stays unloaded and its plays are silent.
  bool loaded = false;
  // Two kinds of failure meet here: LoadSound answering false, which is logged at the end, and
  // EInOutError, which is logged in the handler. Other exception types are not caught.
  try {
    loaded = FAudioPlayer->LoadSound(AKey, AFileName);
  } catch (const EInOutError& e) {
    LogSoundBank(Format("SoundBank.Load: Cannot read %s: %s: %s", AFileName, e.ClassName(), e.Message));
    return;
  }
  // Both texts take exactly one argument, the key, so either can be chosen for the same Format
  // call.
  LogSoundBank(Format(loaded ? "SoundBank.Load: Loaded %s" : "SoundBank.Load: Failed to load %s", AKey));
}

void TKovaSoundBank::Play(const std::string& AKey) {
  KOVA_TRACK();
  Play(AKey, 1.0f);
}

void TKovaSoundBank::Play(const std::string& AKey, float AVolume) {
  KOVA_TRACK();
  LogSoundBank(Format("SoundBank.Play: Key=%s, Volume=%.2f", AKey, AVolume));
  FAudioPlayer->Play(AKey, AVolume);
}

void TKovaSoundBank::PlayWithPitch(const std::string& AKey, float AVolume, float APitch) {
  KOVA_TRACK();
  // Logged as asked, before the player's clamping: a pitch of 3 appears as 3.00 but plays at 2.
  LogSoundBank(Format("SoundBank.PlayWithPitch: Key=%s, Volume=%.2f, Pitch=%.2f", AKey, AVolume, APitch));
  FAudioPlayer->Play(AKey, AVolume, APitch);
}

float TKovaSoundBank::MasterVolume() {
  KOVA_TRACK();
  return FAudioPlayer->MasterVolume();
}

void TKovaSoundBank::SetMasterVolume(float AValue) {
  KOVA_TRACK();
  FAudioPlayer->SetMasterVolume(AValue);
}

int32_t TKovaSoundBank::MasterVolumePercent() {
  KOVA_TRACK();
  return FAudioPlayer->MasterVolumePercent();
}

void TKovaSoundBank::SetMasterVolumePercent(int32_t AValue) {
  KOVA_TRACK();
  FAudioPlayer->SetMasterVolumePercent(AValue);
}

}  // namespace Kova
