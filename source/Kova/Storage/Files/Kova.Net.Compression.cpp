#include "Kova.Net.Compression.h"

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "Kova.Core.Instrumenting.h"
#include "Kova.Dev.Logger.h"
#include "Kova.Platform.Exception.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {

// Data moves between input, stream and output in pieces of at most this size.
constexpr size_t kChunkSize = 1048576;

// 15 is a zlib stream; 16 more asks for a gzip member instead.
int WindowBits(TCompressionAlgorithm algorithm) { return algorithm == caGZip ? 15 + 16 : 15; }

// One zlib stream in either direction, ended on every way out.
class TZStream {
public:
  TZStream(bool compress, int windowBits, int level) : FCompress(compress) {
    KOVA_TRACK();
    const int code = compress ? deflateInit2(&FStream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY)
                              : inflateInit2(&FStream, windowBits);
    if (code != Z_OK) throw Exception(ErrorText(code));
  }

  // Runs only after a constructor that did not raise, so the stream is open.
  ~TZStream() { FCompress ? deflateEnd(&FStream) : inflateEnd(&FStream); }

  TZStream(const TZStream&) = delete;
  TZStream& operator=(const TZStream&) = delete;

  // Runs the whole input through the stream up to its end (the trailer
  // written or read); raises with zlib's text on a failure, and when the
  // input ends before the stream does.
  TBytes Run(const TBytes& input) {
    KOVA_TRACK();
    TBytes output;
    Pump(input, kChunkSize, [&](const Bytef* APiece, size_t ASize) {
      output.insert(output.end(), APiece, APiece + ASize);
      return true;
    });
    return output;
  }

  // Runs the input through the stream as Run does, handing each piece of
  // output (at most AChunkSize bytes) to ASink until the stream ends or ASink
  // returns false; false then.
  bool Pump(const TBytes& input, size_t AChunkSize, const std::function<bool(const Bytef*, size_t)>& ASink) {
    KOVA_TRACK();
    const std::unique_ptr<Bytef[]> buffer(new Bytef[AChunkSize]);
    size_t consumed = 0;
    for (;;) {
      if (FStream.avail_in == 0 && consumed < input.size()) {
        const size_t piece = std::min(kChunkSize, input.size() - consumed);
        FStream.next_in = const_cast<Bytef*>(input.data() + consumed);
        FStream.avail_in = static_cast<uInt>(piece);
        consumed += piece;
      }
      const bool lastPiece = consumed == input.size();
      FStream.next_out = buffer.get();
      FStream.avail_out = static_cast<uInt>(AChunkSize);
      const int code = FCompress ? deflate(&FStream, lastPiece ? Z_FINISH : Z_NO_FLUSH)
                                 : inflate(&FStream, Z_NO_FLUSH);
      const size_t produced = AChunkSize - FStream.avail_out;
      if (produced > 0 && !ASink(buffer.get(), produced)) return false;
      if (code == Z_STREAM_END) return true;
      if (code != Z_OK && code != Z_BUF_ERROR) throw Exception(ErrorText(code));
      // Room was left, so the stream wants input that is not there.
      if (!FCompress && lastPiece && FStream.avail_in == 0 && FStream.avail_out > 0)
        throw Exception("unexpected end of compressed data");
    }
  }

private:
  std::string ErrorText(int code) const { return FStream.msg ? std::string(FStream.msg) : std::string(zError(code)); }

  z_stream FStream{};
  bool FCompress;
};

void ResetResult(TCompressionResult& result, const TBytes& data, TCompressionAlgorithm algorithm) {
  result = TCompressionResult{};
  result.OriginalSize = static_cast<int64_t>(data.size());
  result.Algorithm = algorithm;
}

// A failure of the streams ends the operation with an empty result; the
// record keeps the sizes it started with.
TBytes Failed(TCompressionResult& result, const std::exception& error, const char* operation) {
  KOVA_TRACK();
  result.ErrorMessage = ExceptionMessage(error);
  DevLogger->Log(Format("Compression: Failed to %s - %s", operation, result.ErrorMessage), LogCompression);
  return {};
}

}  // namespace

int TCompressionUtils::GetZLibLevel(TCompressionLevel Level) {
  KOVA_TRACK();
  switch (Level) {
    case clNone: return Z_NO_COMPRESSION;
    case clFastest: return Z_BEST_SPEED;
    case clMax: return Z_BEST_COMPRESSION;
    default: return Z_DEFAULT_COMPRESSION;
  }
}

TBytes TCompressionUtils::Compress(const TBytes& Data, TCompressionAlgorithm Algorithm, TCompressionLevel Level) {
  KOVA_TRACK();
  TCompressionResult result;
  return Compress(Data, result, Algorithm, Level);
}

TBytes TCompressionUtils::Compress(const TBytes& Data, TCompressionResult& CompressionResult,
                                   TCompressionAlgorithm Algorithm, TCompressionLevel Level) {
  KOVA_TRACK();
  ResetResult(CompressionResult, Data, Algorithm);
  if (Data.empty()) return {};
  try {
    const int64_t start = TInstrumentingHelper::GetCurrentTimestamp();
    TZStream stream(true, WindowBits(Algorithm), GetZLibLevel(Level));
    TBytes result = stream.Run(Data);
    CompressionResult.Success = true;
    CompressionResult.CompressedSize = static_cast<int64_t>(result.size());
    CompressionResult.CompressionRatio = 1.0 - static_cast<double>(CompressionResult.CompressedSize) /
                                                   static_cast<double>(CompressionResult.OriginalSize);
    const int64_t elapsed = TInstrumentingHelper::GetCurrentTimestamp() - start;
    DevLogger->Log(Format("Compression: compressed %lld -> %lld bytes (%.1f%%) in %lldms",
                          static_cast<long long>(CompressionResult.OriginalSize),
                          static_cast<long long>(CompressionResult.CompressedSize),
                          CompressionResult.CompressionRatio * 100, static_cast<long long>(elapsed)),
                   LogCompression);
    return result;
  } catch (const std::exception& E) {
    return Failed(CompressionResult, E, "compress");
  }
}

TBytes TCompressionUtils::Decompress(const TBytes& Data, TCompressionAlgorithm Algorithm) {
  KOVA_TRACK();
  TCompressionResult result;
  return Decompress(Data, result, Algorithm);
}

TBytes TCompressionUtils::Decompress(const TBytes& Data, TCompressionResult& CompressionResult,
                                     TCompressionAlgorithm Algorithm) {
  KOVA_TRACK();
  ResetResult(CompressionResult, Data, Algorithm);
  if (Data.empty()) return {};
  try {
    TZStream stream(false, WindowBits(Algorithm), 0);
    TBytes result = stream.Run(Data);
    CompressionResult.Success = true;
    CompressionResult.CompressedSize = CompressionResult.OriginalSize;
    CompressionResult.OriginalSize = static_cast<int64_t>(result.size());
    DevLogger->Log(Format("Compression: Decompressed %lld -> %lld bytes",
                          static_cast<long long>(CompressionResult.CompressedSize),
                          static_cast<long long>(CompressionResult.OriginalSize)),
                   LogCompression);
    return result;
  } catch (const std::exception& E) {
    return Failed(CompressionResult, E, "decompress");
  }
}

bool TCompressionUtils::DecompressedStartsWith(const TBytes& Data, const TBytes& Prefix,
                                               TCompressionAlgorithm Algorithm) {
  KOVA_TRACK();
  if (Prefix.empty()) return true;
  if (Data.empty()) return false;
  // Small pieces: a mismatch early in a large member costs little.
  constexpr size_t kPieceSize = 16384;
  size_t matched = 0;
  bool same = true;
  try {
    TZStream stream(false, WindowBits(Algorithm), 0);
    stream.Pump(Data, kPieceSize, [&](const Bytef* APiece, size_t ASize) {
      const size_t compared = std::min(ASize, Prefix.size() - matched);
      same = std::equal(APiece, APiece + compared, Prefix.begin() + static_cast<std::ptrdiff_t>(matched));
      matched += compared;
      return same && matched < Prefix.size();
    });
  } catch (const std::exception&) {
    // A member cut short or damaged after the prefix still starts with it.
  }
  return same && matched == Prefix.size();
}

}  // namespace Kova
