/*
 * Exercises TCompressionUtils in both directions, from round trips and format mismatches to
 * damaged or empty input, log lines and exchange with the system's gzip. The input comes from
 * fixed formulas and a fixed seed, so a failure repeats from run to run. Figures and errors come
 * back in a TCompressionResult that the caller passes in, and some tests fill it with stale values
 * first to see them reset. A log capture has to be opened before the calls whose lines a test
 * reads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

#include "Kova.Dev.Logger.h"
#include "Kova.Net.Compression.h"
#include "TempFolder.h"
#include "TestCounter.h"

namespace Kova {
namespace {

TBytes BytesOf(const std::string& text) { return TBytes(text.begin(), text.end()); }

// Event-log-like lines: compress well, but not to nothing.
TBytes Lines(size_t count) {
  std::string text;
  // The card numbers look scattered but repeat only after 10007 lines, as 7919 and 10007 share no
  // factor. For i = 2 the line has card 15838 % 10007 = 5831 and ms 62.
  for (size_t i = 0; i < count; ++i)
    text += "{\"event\":\"answer\",\"card\":" + std::to_string(i * 7919 % 10007) + ",\"ms\":" +
            std::to_string(i * 31 % 4000) + "}\r\n";
  return BytesOf(text);
}

TBytes Noise(size_t count) {
  // The C++ standard fixes the sequence of this generator for a given seed, so the same bytes come
  // out on every platform.
  std::mt19937 random(42);
  TBytes bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

bool StartsWith(const TBytes& data, const TBytes& prefix) {
  // The size is compared first, since std::equal would otherwise read past the end of shorter
  // data. An empty prefix matches anything.
  return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

// The two signature bytes of gzip, then method 8, which is deflate.
const TBytes kGZipMagic{0x1F, 0x8B, 0x08};

TEST(Compression, RoundTripsEveryAlgorithmAndLevel) {
  // 3 MiB of noise crosses the 1 MiB pieces on both sides of the stream.
  for (const TBytes& data : {Lines(2000), Noise(3 * 1048576 + 17), TBytes{'x'}}) {
    for (const TCompressionAlgorithm algorithm : {caZLib, caGZip, caDeflate}) {
      for (const TCompressionLevel level : {clNone, clFastest, clDefault, clMax}) {
        SCOPED_TRACE(testing::Message() << "size " << data.size() << ", algorithm " << int(algorithm) << ", level "
                                        << int(level));
        TCompressionResult packed;
        const TBytes compressed = TCompressionUtils::Compress(data, packed, algorithm, level);
        EXPECT_TRUE(packed.Success);
        EXPECT_EQ(packed.ErrorMessage, "");
        EXPECT_EQ(packed.Algorithm, algorithm);
        EXPECT_EQ(packed.OriginalSize, int64_t(data.size()));
        EXPECT_EQ(packed.CompressedSize, int64_t(compressed.size()));
        // The ratio is the share saved, not the share left: 1000 bytes packed into 250 give 0.75,
        // and a result larger than its input gives a negative number.
        EXPECT_DOUBLE_EQ(packed.CompressionRatio, 1.0 - double(compressed.size()) / double(data.size()));
        if (algorithm == caGZip) {
          EXPECT_TRUE(StartsWith(compressed, kGZipMagic));
        } else {
          EXPECT_EQ(compressed.at(0), 0x78);  // zlib header, deflate with a 32 KiB window
        }
        // Nothing is saved at this level, while the block headers and the wrapper still add bytes,
        // so the output must be larger than the input.
        if (level == clNone) {
          EXPECT_GT(compressed.size(), data.size());  // stored blocks
        }

        TCompressionResult unpacked;
        EXPECT_EQ(TCompressionUtils::Decompress(compressed, unpacked, algorithm), data);
        EXPECT_TRUE(unpacked.Success);
        // After a successful decompression the original size is that of the plain bytes and the
        // compressed size that of the input. The ratio stays 0 in this direction.
        EXPECT_EQ(unpacked.OriginalSize, int64_t(data.size()));
        EXPECT_EQ(unpacked.CompressedSize, int64_t(compressed.size()));
        EXPECT_EQ(unpacked.CompressionRatio, 0.0);
      }
    }
  }
}

TEST(Compression, ZLibAndDeflateAreOneFormatAndGZipIsKeptApart) {
  const TBytes data = Lines(100);
  EXPECT_EQ(TCompressionUtils::Decompress(TCompressionUtils::Compress(data, caDeflate, clDefault), caZLib), data);
  EXPECT_EQ(TCompressionUtils::Decompress(TCompressionUtils::Compress(data, caZLib, clDefault), caDeflate), data);

  // The zlib and deflate choices share one header, so what matters here is gzip data read as
  // either of them, and zlib data read as gzip.
  const struct {
    TCompressionAlgorithm packedWith, unpackedWith;
  } mismatches[] = {{caGZip, caZLib}, {caGZip, caDeflate}, {caZLib, caGZip}};
  for (const auto& m : mismatches) {
    const TBytes compressed = TCompressionUtils::Compress(data, m.packedWith, clFastest);
    TCompressionResult result;
    EXPECT_TRUE(TCompressionUtils::Decompress(compressed, result, m.unpackedWith).empty());
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.ErrorMessage, "incorrect header check");
    // The overload without a result reports a failure only as empty bytes. A caller that needs the
    // reason has to pass a result.
    EXPECT_EQ(TCompressionUtils::Decompress(compressed, m.unpackedWith), TBytes());
  }
}

TEST(Compression, DamagedInputFailsWithTheErrorAndSizesOfTheStart) {
  const TBytes good = TCompressionUtils::Compress(Lines(500), caGZip, clFastest);
  // The last 8 bytes of a gzip member are its CRC-32 and its length, so cutting 9 also takes the
  // last byte of the deflate data.
  TBytes truncated(good.begin(), good.end() - 9);
  TBytes badChecksum = good;
  badChecksum[good.size() - 8] ^= 0x01;  // first byte of the CRC-32
  TBytes badLength = good;
  // The length is stored with its lowest byte first, so this flips a bit worth 16 MiB while the
  // data and the checksum stay intact.
  badLength[good.size() - 1] ^= 0x01;  // last byte of the size
  TBytes badBlock = good;
  // Offset 10 holds only because this header carries no optional fields. The "header only" case
  // below relies on the same length.
  badBlock[10] = 0xFF;  // first byte of deflate data: a reserved block type
  const struct {
    const char* name;
    TBytes data;
    std::string error;
  } cases[] = {
      {"truncated", truncated, "unexpected end of compressed data"},
      {"header only", TBytes(good.begin(), good.begin() + 10), "unexpected end of compressed data"},
      {"checksum", badChecksum, "incorrect data check"},
      {"length", badLength, "incorrect length check"},
      {"block type", badBlock, "invalid block type"},
      {"not gzip", BytesOf("plain text, not compressed"), "incorrect header check"},
  };
  TLogCapture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCompressionResult result;
    result.CompressedSize = 99;  // left over from an earlier call
    EXPECT_TRUE(TCompressionUtils::Decompress(c.data, result, caGZip).empty());
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.ErrorMessage, c.error);
    // On failure the original size is that of the damaged input, not of any plain bytes, and the
    // compressed size is cleared, here from 99 to 0.
    EXPECT_EQ(result.OriginalSize, int64_t(c.data.size()));
    EXPECT_EQ(result.CompressedSize, 0);
    EXPECT_EQ(result.CompressionRatio, 0.0);
    EXPECT_TRUE(log.Contains("Compression: Failed to decompress - " + c.error));
  }
}

// Only the start is decompressed: a prefix is found before a damaged end.
TEST(Compression, APrefixIsMatchedAgainstTheStartOfTheDecompressedBytes) {
  std::string text;
  // The largest product, 19999 * 7919 = 158372081, still fits in an int.
  for (int i = 0; i < 20000; ++i) text += std::to_string(i * 7919 % 10007) + ",";
  const TBytes plain(text.begin(), text.end());
  const TBytes packed = TCompressionUtils::Compress(plain, caGZip, clDefault);
  TBytes damagedEnd = packed;
  // XOR with a value other than zero changes each byte of the second half, while the first half,
  // which is enough for the first 1000 plain bytes, stays intact.
  for (size_t i = damagedEnd.size() / 2; i < damagedEnd.size(); ++i) damagedEnd[i] ^= 0x5A;
  const TBytes head(plain.begin(), plain.begin() + 1000);
  TBytes changedHead = head;
  // Only the last byte differs, so a comparison that stops short of the prefix's end would wrongly
  // match.
  changedHead.back() ^= 1;
  TBytes longer = plain;
  // All of the content matches, but the prefix asks for one byte more than there is.
  longer.push_back('x');
  const struct {
    const char* name;
    // A reference, so the buffers named in the table must outlive it. The prefixes are copies.
    const TBytes& data;
    TBytes prefix;
    bool starts;
  } cases[] = {
      {"whole", packed, plain, true},
      {"head", packed, head, true},
      {"empty prefix", packed, {}, true},
      {"head's last byte changed", packed, changedHead, false},
      {"longer than the content", packed, longer, false},
      {"head before a damaged end", damagedEnd, head, true},
      {"whole of a damaged member", damagedEnd, plain, false},
      {"not compressed", plain, head, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TCompressionUtils::DecompressedStartsWith(c.data, c.prefix, caGZip), c.starts) << c.name;
}

TEST(Compression, EmptyInputGivesEmptyOutputWithoutErrorOrLog) {
  TLogCapture log;
  TCompressionResult packed, unpacked;
  packed.ErrorMessage = unpacked.ErrorMessage = "stale";
  EXPECT_TRUE(TCompressionUtils::Compress(TBytes(), packed, caGZip, clFastest).empty());
  EXPECT_TRUE(TCompressionUtils::Decompress(TBytes(), unpacked, caZLib).empty());
  for (const TCompressionResult& r : {packed, unpacked}) {
    // Empty input is neither a success nor an error: Success is false while the message is empty.
    // A caller that tests Success alone would take it for a failure.
    EXPECT_FALSE(r.Success);
    EXPECT_EQ(r.ErrorMessage, "");
    EXPECT_EQ(r.OriginalSize, 0);
    EXPECT_EQ(r.CompressedSize, 0);
  }
  // The algorithm asked for is filled in even though nothing was processed.
  EXPECT_EQ(packed.Algorithm, caGZip);
  EXPECT_EQ(unpacked.Algorithm, caZLib);
  EXPECT_TRUE(log.Lines().empty());
}

TEST(Compression, LogsSizesAndRatioNegativeWhenDataGrows) {
  const Testing::TTestCounter counter;  // stands still: the compression takes 0 ms
  TLogCapture log;
  TCompressionResult result;
  const TBytes noise = Noise(1000);
  const TBytes packed = TCompressionUtils::Compress(noise, result, caZLib, clMax);
  EXPECT_LT(result.CompressionRatio, 0);
  // The input is 1000 bytes, so a tenth of the packed size is its percentage. With 1011 packed
  // bytes, 1011 / 10 - 100 = 1 and 1011 % 10 = 1 give "-1.1%".
  const std::string expected = "Compression: compressed 1000 -> " + std::to_string(packed.size()) + " bytes (-" +
                               std::to_string(packed.size() / 10 - 100) + "." + std::to_string(packed.size() % 10) +
                               "%) in ";
  // The overload without a result must log its line as well, which makes the second of the two
  // lines expected below.
  TCompressionUtils::Decompress(packed, caZLib);
  const std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, expected.size()), expected);
  EXPECT_EQ(lines[0].substr(lines[0].size() - 2), "ms");
  EXPECT_EQ(lines[0], expected + "0ms");
  EXPECT_EQ(lines[1], "Compression: Decompressed " + std::to_string(packed.size()) + " -> 1000 bytes");
}

TEST(Compression, LevelsMapToZLibLevels) {
  EXPECT_EQ(TCompressionUtils::GetZLibLevel(clNone), 0);
  EXPECT_EQ(TCompressionUtils::GetZLibLevel(clFastest), 1);
  // Here -1 is zlib's own code for its default level, not a step on the scale from 0 to 9.
  EXPECT_EQ(TCompressionUtils::GetZLibLevel(clDefault), -1);
  EXPECT_EQ(TCompressionUtils::GetZLibLevel(clMax), 9);
}

#ifndef _WIN32
// The system's gzip reads what we write, and we read what it writes (with a
// file name in the header).
TEST(Compression, GZipMembersAreReadByTheSystemGZipAndBack) {
  using Testing::TTempFolder;
  const TTempFolder folder;
  const auto readFile = [](const std::string& path) { return BytesOf(TTempFolder::ReadBytes(path)); };
  const auto writeFile = [](const std::string& path, const TBytes& data) {
    TTempFolder::WriteBytes(path, std::string(data.begin(), data.end()));
  };
  const TBytes data = Lines(3000);

  const std::string ours = folder / "segment.jsonl.gz";
  writeFile(ours, TCompressionUtils::Compress(data, caGZip, clFastest));
  // This makes gzip check the stored checksum and length without writing a file. The quotes keep a
  // path with blanks in one piece.
  const std::string test = "gzip -t '" + ours + "'";
  EXPECT_EQ(std::system(test.c_str()), 0);
  const std::string unpack = "gzip -dc '" + ours + "' > '" + (folder / "unpacked") + "'";
  ASSERT_EQ(std::system(unpack.c_str()), 0);
  EXPECT_EQ(readFile(folder / "unpacked"), data);

  writeFile(folder / "theirs.jsonl", data);
  // On success gzip replaces the file by one with ".gz" added, so the packed bytes are read from
  // that name.
  const std::string pack = "gzip -9 '" + (folder / "theirs.jsonl") + "'";
  ASSERT_EQ(std::system(pack.c_str()), 0);
  const TBytes theirs = readFile(folder / "theirs.jsonl.gz");
  ASSERT_TRUE(StartsWith(theirs, kGZipMagic));
  // Byte 3 holds the header's flags. With a name present the deflate data starts later than at
  // byte 10, so the decompression below also shows that optional fields are skipped.
  EXPECT_NE(theirs[3] & 0x08, 0);  // the header carries the file name
  EXPECT_EQ(TCompressionUtils::Decompress(theirs, caGZip), data);
}
#endif

}  // namespace
}  // namespace Kova
