// MD5 against the RFC 1321 test suite, plus a long input of whole blocks.
#include <gtest/gtest.h>

#include <string>

#include "Kova.Platform.MD5.h"

namespace Kova {
namespace {

TEST(MD5, MatchesTheReferenceTestSuite) {
  const struct {
    std::string Input;
    const char* Digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      // 62 bytes: the length no longer fits the last block, padding spills into another.
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // Whole blocks only: the padding is a block of its own.
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
  };
  for (const auto& c : cases) EXPECT_EQ(MD5Hex(c.Input), c.Digest) << "input of " << c.Input.size() << " bytes";
}

TEST(MD5, TheDigestBytesComeFirstByteFirstInTheHexText) {
  const TMD5Digest digest = MD5Digest("abc");
  EXPECT_EQ(digest[0], 0x90);
  EXPECT_EQ(digest[15], 0x72);
}

}  // namespace
}  // namespace Kova
