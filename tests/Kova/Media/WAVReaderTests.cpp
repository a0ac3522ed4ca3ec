// The WAV reader on files built byte by byte: what it takes, what it refuses
// and with which text, and what it raises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kova.Dev.Logger.h"
#include "Kova.Media.Platform.Win.AudioPlayer.h"
#include "TempFolder.h"
#include "TestRoot.h"
#include "WAVBytes.h"

namespace Kova {
namespace {

using namespace Testing;

// The smallest file with a data chunk: RIFF header, 16-byte format chunk, empty data chunk.
const std::string kEmptyData = RiffWave({MonoFormat(), Chunk("data", "")});

// One file and what the reader must make of it. Refusal decides which half of the loop below
// checks the row: a text means the load fails with it, an empty one means the fields after it are
// compared.
struct TWAVCase {
  const char* Name;
  std::string Bytes;
  // Empty when the file loads.
  std::string Refusal;
  // Of a file that loads.
  std::string PCM{};
  // These defaults repeat what MonoFormat() writes, so only rows with another format, or with none
  // read, give the last three values.
  uint16_t Channels = 1;
  uint32_t Rate = 22050;
  uint16_t Bits = 16;
};

// Chunk() adds no pad byte, so the LIST row appends one by hand: 3 body bytes plus 1 put the
// format chunk back on an even offset. The row with 1000 declared bytes is a 48-byte file (12 + 24
// + 8 + 4). In the last row the data comes first, and the format stays all zero.
std::vector<TWAVCase> WAVCases() {
  return {
      {"43 bytes", kEmptyData.substr(0, 43), "AudioPlayer: WAV file too small: "},
      {"44 bytes with an empty data chunk", kEmptyData, "AudioPlayer: No data chunk found in WAV file: "},
      {"one data byte", RiffWave({MonoFormat(), Chunk("data", "\x7f")}), "", "\x7f"},
      {"an odd LIST chunk with its pad byte first",
       RiffWave({Chunk("LIST", "abc") + std::string(1, '\0'), MonoFormat(), Chunk("data", "pcm bytes")}), "",
       "pcm bytes"},
      {"float samples (tag 3)", RiffWave({Chunk("fmt ", FormatBody(3, 1, 22050, 32)), Chunk("data", "abcd")}),
       "AudioPlayer: Only PCM format supported: "},
      {"the extensible format (tag 0xFFFE)",
       RiffWave({Chunk("fmt ", FormatBody(0xFFFE, 1, 22050, 16, Le16(0))), Chunk("data", "ab")}),
       "AudioPlayer: Only PCM format supported: "},
      {"an 18-byte format chunk", RiffWave({Chunk("fmt ", FormatBody(1, 2, 44100, 16, Le16(0))), Chunk("data", "wxyz")}),
       "", "wxyz", 2, 44100, 16},
      {"a data size beyond the file's size", RiffWave({MonoFormat(), Chunk("data", "abcd", 1000)}),
       "AudioPlayer: Invalid data chunk size: "},
      {"RIFX in place of RIFF", "RIFX" + kEmptyData.substr(4) + "x", "AudioPlayer: Not a valid WAV file (missing RIFF): "},
      {"AVI in place of WAVE", kEmptyData.substr(0, 8) + "AVI " + kEmptyData.substr(12) + "x",
       "AudioPlayer: Not a valid WAV file (missing WAVE): "},
      {"data before any format", RiffWave({Chunk("data", "early"), MonoFormat()}), "", "early", 0, 0, 0},
  };
}

class WAVReader : public testing::Test {
protected:
  TTempFolder folder;
};

TEST_F(WAVReader, TakesPCMFilesAndRefusesTheOthersNamingTheFile) {
  int index = 0;
  for (const TWAVCase& c : WAVCases()) {
    SCOPED_TRACE(c.Name);
    // The log texts end in the path, so a name of its own for each case ties a message to its
    // file.
    const std::string path = folder / ("case" + std::to_string(index++) + ".wav");
    TTempFolder::WriteBytes(path, c.Bytes);
    TCachedSound sound;
    sound.PCMData = {1, 2, 3};  // the reader starts from nothing
    TLogCapture log;
    const bool loaded = TWinAudioPlayer::ParseWAVFile(path, sound);
    if (!c.Refusal.empty()) {
      EXPECT_FALSE(loaded);
      EXPECT_TRUE(log.Contains(c.Refusal + path));
      // A refusal also drops the three bytes set above, so a caller can't play an earlier sound by
      // mistake.
      EXPECT_TRUE(sound.PCMData.empty());
      continue;
    }
    // A failed ASSERT leaves the whole test, so the rows after it don't run.
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(log.Contains("AudioPlayer: Parsed WAV successfully: " + path));
    // Built from iterators, not from a C string, so the length counts and a zero byte would not
    // end the comparison.
    EXPECT_EQ(std::string(sound.PCMData.begin(), sound.PCMData.end()), c.PCM);
    const TWaveFormatEx& format = sound.WaveFormat;
    // The tag is 1 for PCM. Zero channels mark the row whose data came before its format, where
    // the tag was not read either.
    EXPECT_EQ(format.FormatTag, c.Channels ? 1 : 0);
    EXPECT_EQ(format.Channels, c.Channels);
    EXPECT_EQ(format.SamplesPerSec, c.Rate);
    // The 18-byte row gives 44100 * 2 * 16 / 8 = 176400 bytes a second and a block of 4; a default
    // row gives 44100 and 2.
    EXPECT_EQ(format.AvgBytesPerSec, c.Rate * c.Channels * c.Bits / 8);
    EXPECT_EQ(format.BlockAlign, c.Channels * c.Bits / 8);
    EXPECT_EQ(format.BitsPerSample, c.Bits);
    EXPECT_EQ(format.ExtraSize, 0);
  }
}

// A missing file is answered with false and a log line, unlike a truncated one, which raises.
TEST_F(WAVReader, AMissingFileIsRefused) {
  const std::string path = folder / "nowhere.wav";
  TCachedSound sound;
  TLogCapture log;
  EXPECT_FALSE(TWinAudioPlayer::ParseWAVFile(path, sound));
  EXPECT_TRUE(log.Contains("AudioPlayer: WAV file not found: " + path));
}

// The duration is bytes * 1000 / byte rate, cut down: 4410 bytes at 44100 give 100, 4409 give
// 99.98 and so 99. With the data before the format the rate is still 0, and the answer is 0
// instead of a division by zero.
TEST_F(WAVReader, TheDurationIsWholeMillisecondsAtTheByteRateAndTheSoundKeepsItsPath) {
  const struct {
    const char* Name;
    std::string Bytes;
    uint32_t DurationMs;
  } cases[] = {
      {"100 ms at 44100 bytes a second", RiffWave({MonoFormat(), Chunk("data", std::string(4410, 'a'))}), 100},
      {"a byte short of 100 ms", RiffWave({MonoFormat(), Chunk("data", std::string(4409, 'a'))}), 99},
      {"no byte rate", RiffWave({Chunk("data", std::string(4410, 'a')), MonoFormat()}), 0},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = folder / ("timed" + std::to_string(index++) + ".wav");
    TTempFolder::WriteBytes(path, c.Bytes);
    TCachedSound sound;
    ASSERT_TRUE(TWinAudioPlayer::ParseWAVFile(path, sound));
    EXPECT_EQ(sound.DurationMs, c.DurationMs);
    EXPECT_EQ(sound.FileName, path);
  }
}

// Within the file's size but beyond its end: the stream's own error.
TEST_F(WAVReader, ADataChunkEndingBeyondTheFileRaisesFromTheReaderAndThePlayer) {
  const std::string path = folder / "short.wav";
  const std::string bytes = RiffWave({MonoFormat(), Chunk("data", "abcd", 40)});
  // The file has 48 bytes, so a declared 40 passes the size check although only 4 bytes follow the
  // header. Were the file shorter than 40, the reader would refuse it and not raise.
  ASSERT_GE(bytes.size(), 40u);
  TTempFolder::WriteBytes(path, bytes);
  TCachedSound sound;
  EXPECT_THROW(TWinAudioPlayer::ParseWAVFile(path, sound), EReadError);

  TOwnedPtr<TTestRoot> root(New<TTestRoot>());
  TWinAudioPlayer* player = New<TWinAudioPlayer>(root.get());
  // LoadSound lets the reader's exception through to its caller.
  EXPECT_THROW(player->LoadSound("short", path), EReadError);
  // Nothing of it was kept under the key, and the player goes on.
  const std::string good = WriteMonoSound(folder, "good", "ok");
  // Capturing starts after the failed load, so the line found below comes from the second one,
  // under the same key.
  TLogCapture log;
  EXPECT_TRUE(player->LoadSound("short", good));
  EXPECT_TRUE(log.Contains("AudioPlayer: Loaded sound: short"));
}

}  // namespace
}  // namespace Kova
