#pragma once
// WAV files built byte by byte, for the reader's edge cases: little-endian
// numbers, chunks with a declared size of their own, the RIFF header; and a
// plain sound file with the samples a test gives.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "TempFolder.h"

namespace Kova::Testing {

inline std::string Le16(uint16_t AValue) { return {char(AValue & 0xFF), char(AValue >> 8)}; }
inline std::string Le32(uint32_t AValue) { return Le16(uint16_t(AValue & 0xFFFF)) + Le16(uint16_t(AValue >> 16)); }

// An id, the body's size (or ADeclaredSize when given) and the body.
inline std::string Chunk(const std::string& AId, const std::string& ABody, int64_t ADeclaredSize = -1) {
  return AId + Le32(uint32_t(ADeclaredSize < 0 ? ABody.size() : ADeclaredSize)) + ABody;
}

// A format chunk's body: tag, channels, rate, bytes per second, block align,
// bits per sample, then AExtra.
inline std::string FormatBody(uint16_t ATag, uint16_t AChannels, uint32_t ARate, uint16_t ABits,
                              const std::string& AExtra = "") {
  const uint16_t align = uint16_t(AChannels * ABits / 8);
  return Le16(ATag) + Le16(AChannels) + Le32(ARate) + Le32(ARate * align) + Le16(align) + Le16(ABits) + AExtra;
}

// 16-bit mono PCM at 22050 Hz.
inline std::string MonoFormat() { return Chunk("fmt ", FormatBody(1, 1, 22050, 16)); }

inline std::string RiffWave(std::initializer_list<std::string> AChunks) {
  std::string body = "WAVE";
  for (const std::string& chunk : AChunks) body += chunk;
  return "RIFF" + Le32(uint32_t(body.size())) + body;
}

// <AName>.wav in AFolder, mono 16-bit PCM holding these sample bytes; its path.
inline std::string WriteMonoSound(const TTempFolder& AFolder, const std::string& AName, const std::string& APCM) {
  const std::string path = AFolder / (AName + ".wav");
  TTempFolder::WriteBytes(path, RiffWave({MonoFormat(), Chunk("data", APCM)}));
  return path;
}

}  // namespace Kova::Testing
