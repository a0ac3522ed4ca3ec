// The answer sounds the build makes and lays out beside this program: PCM the
// player takes, short, silent at both ends (no click), and the success chime
// higher than the soft failure tone and rising.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Kova.Media.Platform.Win.AudioPlayer.h"
#include "Kova.Platform.Files.h"
#include "Kova.Storage.FileSystem.h"
#include "Kova.Storage.h"
#include "StartedRuntime.h"

namespace Kova {
namespace {

std::vector<int16_t> Samples(const TCachedSound& ASound) {
  std::vector<int16_t> samples(ASound.PCMData.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = int16_t(ASound.PCMData[2 * i] | (ASound.PCMData[2 * i + 1] << 8));
  return samples;
}

// Sign changes per second over a stretch: twice the frequency of a plain tone.
double CrossingsPerSecond(const std::vector<int16_t>& ASamples, size_t AFrom, size_t ATo, uint32_t ARate) {
  int crossings = 0;
  for (size_t i = AFrom + 1; i < ATo; ++i) crossings += (ASamples[i - 1] < 0) != (ASamples[i] < 0);
  return crossings * double(ARate) / double(ATo - AFrom);
}

TEST(AnswerSounds, AreShortMonoPCMThatStartsAndEndsInSilence) {
  Testing::TStartedRuntime started;
  const std::string folder = Storage().GetFileSystem()->GetDeployedAssetsPath() + PlatformFiles::PathDelim;
  double lowest[2] = {};
  int index = 0;
  for (const char* name : {"success.wav", "failure.wav"}) {
    SCOPED_TRACE(name);
    TCachedSound sound;
    ASSERT_TRUE(TWinAudioPlayer::ParseWAVFile(folder + name, sound));
    const TWaveFormatEx& format = sound.WaveFormat;
    EXPECT_EQ(format.Channels, 1);
    EXPECT_EQ(format.BitsPerSample, 16);
    EXPECT_EQ(format.BlockAlign, 2);
    EXPECT_EQ(format.AvgBytesPerSec, format.SamplesPerSec * 2);
    const std::vector<int16_t> samples = Samples(sound);
    const double seconds = double(samples.size()) / format.SamplesPerSec;
    EXPECT_GT(seconds, 0.2);
    EXPECT_LT(seconds, 0.6);
    int peak = 0;
    for (const int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 32767 / 5);  // heard
    EXPECT_LT(peak, 32767 * 9 / 10);  // not clipped
    // No jump from or into silence.
    const size_t edge = format.SamplesPerSec / 1000;  // 1 ms
    for (size_t i = 0; i < edge; ++i) {
      EXPECT_LT(std::abs(int(samples[i])), peak / 10) << "at the start, sample " << i;
      EXPECT_LT(std::abs(int(samples[samples.size() - 1 - i])), peak / 10) << "at the end, sample " << i;
    }
    const size_t tenth = format.SamplesPerSec / 10;
    lowest[index++] = CrossingsPerSecond(samples, 0, tenth, format.SamplesPerSec);
    if (std::string(name) == "success.wav") {
      EXPECT_GT(CrossingsPerSecond(samples, samples.size() - 2 * tenth, samples.size(), format.SamplesPerSec),
                lowest[0] * 1.2)
          << "the chime's second note is higher";
    }
  }
  EXPECT_LT(lowest[1], 2 * 300.0) << "the failure tone is low";
  EXPECT_GT(lowest[0], 2 * lowest[1]);
}

}  // namespace
}  // namespace Kova
