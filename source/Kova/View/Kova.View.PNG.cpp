/*
 * Builds a PNG in memory from rows of four-byte pixels. EncodePNG first flattens the image into
 * filter-prefixed RGB rows, then writes the signature and the header, data and end chunks in that
 * order. AppendChunk frames each one and relies on AppendBigEndian for the byte order PNG
 * requires.
 */
#include "Kova.View.PNG.h"

#include <zlib.h>

#include "Kova.Core.Exceptions.h"
#include "Kova.Net.Compression.h"
#include "Kova.Platform.Strings.h"
#include "zorit.tracking.h"

namespace Kova {

namespace {
// Highest byte first: 258 is appended as 0, 0, 1, 2.
void AppendBigEndian(TBytes& AOut, uint32_t AValue) {
  for (int shift = 24; shift >= 0; shift -= 8) AOut.push_back(static_cast<uint8_t>(AValue >> shift));
}

// Length, type, data and the CRC over type and data.
void AppendChunk(TBytes& AOut, const char (&AType)[5], const TBytes& AData) {
  AppendBigEndian(AOut, static_cast<uint32_t>(AData.size()));
  // An index, not a pointer, because the inserts may reallocate the buffer. It marks where the CRC
  // starts, leaving out the length.
  const size_t typeAt = AOut.size();
  AOut.insert(AOut.end(), AType, AType + 4);
  AOut.insert(AOut.end(), AData.begin(), AData.end());
  const uLong crc = crc32(0L, AOut.data() + typeAt, static_cast<uInt>(AOut.size() - typeAt));
  AppendBigEndian(AOut, static_cast<uint32_t>(crc));
}
}  // namespace

TBytes EncodePNG(const uint8_t* APixels, int AWidth, int AHeight) {
  KOVA_TRACK();
  if (AWidth < 1 || AHeight < 1) throw Exception(Format("EncodePNG: no image of %d x %d pixels", AWidth, AHeight));
  const auto width = static_cast<size_t>(AWidth);
  TBytes rows;
  // One filter byte plus three per pixel: a 2 x 2 image takes 2 x 7 = 14 bytes.
  rows.reserve(static_cast<size_t>(AHeight) * (1 + 3 * width));
  for (size_t y = 0; y < static_cast<size_t>(AHeight); ++y) {
    rows.push_back(0);  // filter: none
    const uint8_t* pixel = APixels + y * width * 4;
    for (size_t x = 0; x < width; ++x, pixel += 4) rows.insert(rows.end(), {pixel[2], pixel[1], pixel[0]});
  }

  TBytes header;
  AppendBigEndian(header, static_cast<uint32_t>(AWidth));
  AppendBigEndian(header, static_cast<uint32_t>(AHeight));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // depth 8, RGB, deflate, no filter method, no interlace

  TBytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "IDAT", TCompressionUtils::Compress(rows, caZLib, clDefault));
  AppendChunk(png, "IEND", {});
  return png;
}

}  // namespace Kova
