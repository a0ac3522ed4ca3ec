#pragma once
// Reads back the PNG files the program writes (8-bit RGB, unfiltered rows,
// not interlaced) with zlib alone, checking the signature and every chunk's
// CRC on the way. Anything else reads as not Valid.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Kova::Testing {

struct TPNGImage {
  bool Valid = false;
  std::string Error;
  uint32_t Width = 0;
  uint32_t Height = 0;
  std::vector<std::string> Chunks;  // types in file order
  std::vector<uint8_t> Rows;        // the inflated data: a filter byte, then RGB, per row

  // 0xRRGGBB of the pixel.
  uint32_t Rgb(uint32_t X, uint32_t Y) const {
    const size_t at = Y * (1 + 3 * static_cast<size_t>(Width)) + 1 + 3 * static_cast<size_t>(X);
    return static_cast<uint32_t>(Rows.at(at)) << 16 | static_cast<uint32_t>(Rows.at(at + 1)) << 8 | Rows.at(at + 2);
  }
};

inline TPNGImage ReadPNG(const std::string& ABytes) {
  TPNGImage image;
  const auto* bytes = reinterpret_cast<const uint8_t*>(ABytes.data());
  auto be32 = [&](size_t at) {
    return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
           static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
  };
  auto fail = [&](const std::string& AWhy) {
    image.Valid = false;
    image.Error = AWhy;
    return image;
  };
  if (ABytes.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0) return fail("signature");
  std::vector<uint8_t> compressed;
  size_t at = 8;
  while (at + 12 <= ABytes.size()) {
    const uint32_t length = be32(at);
    if (at + 12 + length > ABytes.size()) return fail("truncated chunk");
    const std::string type = ABytes.substr(at + 4, 4);
    image.Chunks.push_back(type);
    const uLong crc = crc32(0L, bytes + at + 4, static_cast<uInt>(4 + length));
    if (crc != be32(at + 8 + length)) return fail("CRC of " + type);
    const uint8_t* data = bytes + at + 8;
    if (type == "IHDR") {
      image.Width = be32(at + 8);
      image.Height = be32(at + 12);
      if (length != 13 || data[8] != 8 || data[9] != 2 || data[10] != 0 || data[11] != 0 || data[12] != 0)
        return fail("header");
    } else if (type == "IDAT") {
      compressed.insert(compressed.end(), data, data + length);
    }
    at += 12 + length;
  }
  if (at != ABytes.size() || image.Chunks.empty() || image.Chunks.back() != "IEND") return fail("end");
  image.Rows.resize(image.Height * (1 + 3 * static_cast<size_t>(image.Width)));
  uLongf size = static_cast<uLongf>(image.Rows.size());
  if (uncompress(image.Rows.data(), &size, compressed.data(), static_cast<uLong>(compressed.size())) != Z_OK ||
      size != image.Rows.size())
    return fail("image data");
  for (uint32_t y = 0; y < image.Height; ++y)
    if (image.Rows[y * (1 + 3 * static_cast<size_t>(image.Width))] != 0) return fail("row filter");
  image.Valid = true;
  return image;
}

}  // namespace Kova::Testing
