#pragma once
// Text encodings of the class library, reduced to what the file store uses:
// UTF-8 with or without a byte-order mark as preamble. Texts inside the
// program are UTF-8 already, so encoding copies them and decoding repairs
// invalid sequences (each becomes U+FFFD).
#include <string>
#include <string_view>

namespace Kova {

class TEncoding {
public:
  virtual ~TEncoding() = default;
  // The bytes a file written in this encoding starts with; reads skip them.
  virtual std::string GetPreamble() const = 0;
  virtual std::string GetBytes(std::string_view text) const = 0;
  virtual std::string GetString(std::string_view bytes) const = 0;

  // Shared UTF-8 encoding whose preamble is the byte-order mark EF BB BF.
  static const TEncoding& UTF8();
};

class TUTF8Encoding : public TEncoding {
public:
  explicit TUTF8Encoding(bool emitByteOrderMark) : FEmitByteOrderMark(emitByteOrderMark) {}
  std::string GetPreamble() const override;
  std::string GetBytes(std::string_view text) const override;
  std::string GetString(std::string_view bytes) const override;

private:
  bool FEmitByteOrderMark;
};

}  // namespace Kova
