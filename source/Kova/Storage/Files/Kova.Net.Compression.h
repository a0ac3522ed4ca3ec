#pragma once
// TCompressionUtils: compresses and decompresses byte arrays in memory over
// zlib, as a zlib stream (caZLib, and caDeflate, which is the same stream) or
// a gzip member (caGZip); the same container is expected back. The long forms
// report sizes, ratio and any error in a TCompressionResult and raise nothing:
// a corrupt, truncated or wrongly framed input gives an empty result with the
// error's text. The short forms drop the record, so a failure shows only as an
// empty result. No state: any thread may call them at any time.
#include <cstdint>
#include <string>

#include "Kova.Core.Types.h"

namespace Kova {

enum TCompressionAlgorithm : uint8_t { caZLib, caGZip, caDeflate };
enum TCompressionLevel : uint8_t { clNone, clFastest, clDefault, clMax };

struct TCompressionResult {
  // True only when a non-empty input went through to its end.
  bool Success = false;
  int64_t OriginalSize = 0;
  int64_t CompressedSize = 0;
  // 1 - CompressedSize / OriginalSize after a compression; 0 otherwise.
  double CompressionRatio = 0;
  TCompressionAlgorithm Algorithm = caZLib;
  std::string ErrorMessage;
};

class TCompressionUtils {
public:
  TCompressionUtils() = delete;

  // zlib's level: 0, 1, its default (-1) or 9.
  static int GetZLibLevel(TCompressionLevel Level);
  static TBytes Compress(const TBytes& Data, TCompressionAlgorithm Algorithm, TCompressionLevel Level);
  static TBytes Compress(const TBytes& Data, TCompressionResult& CompressionResult, TCompressionAlgorithm Algorithm,
                         TCompressionLevel Level);
  static TBytes Decompress(const TBytes& Data, TCompressionAlgorithm Algorithm);
  // On success OriginalSize is the decompressed size, CompressedSize the input's.
  static TBytes Decompress(const TBytes& Data, TCompressionResult& CompressionResult, TCompressionAlgorithm Algorithm);
  // Whether Data decompresses to bytes that begin with Prefix; only that much
  // is decompressed, in small pieces, stopping at the first that differs. An
  // empty Prefix is the start of anything; a failure before Prefix is covered
  // gives false.
  static bool DecompressedStartsWith(const TBytes& Data, const TBytes& Prefix, TCompressionAlgorithm Algorithm);
};

}  // namespace Kova
