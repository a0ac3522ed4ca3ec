/*
 * Writes and reads a journal's name in a gzip header by editing bytes, leaving the compressed data
 * as it is. Named and NameOf both check the fixed header with IsGZip, then let CommentAt find the
 * place; a header they cannot follow gives the input back or an empty name.
 */
#include "Kova.Storage.JSONL.Journal.h"

#include "zorit.tracking.h"

namespace Kova {

namespace {

// The gzip member's header (RFC 1952): two magic bytes, the method, the
// flags, then six bytes before the optional fields.
constexpr size_t kFixedHeader = 10;
constexpr uint8_t kExtraField = 0x04;
constexpr uint8_t kName = 0x08;
constexpr uint8_t kComment = 0x10;
constexpr uint8_t kHeaderCrc = 0x02;
// Segments already written carry this text, space included; with another one their names would no
// longer be found.
const std::string kCommentStart = "journal ";

bool IsGZip(const TBytes& APacked) {
  return APacked.size() >= kFixedHeader && APacked[0] == 0x1F && APacked[1] == 0x8B && APacked[2] == 8;
}

// Where the header's comment stands, or would: past the extra field and the
// name; 0 when the header ends before.
size_t CommentAt(const TBytes& APacked) {
  size_t at = kFixedHeader;
  const uint8_t flags = APacked[3];
  if (flags & kExtraField) {
    if (at + 2 > APacked.size()) return 0;
    // The length is little-endian: bytes 04 00 move the position from 10 to 16.
    at += 2 + (APacked[at] | (static_cast<size_t>(APacked[at + 1]) << 8));
  }
  if (flags & kName) {
    while (at < APacked.size() && APacked[at] != 0) ++at;
    // Past the closing zero. Without one in 20 bytes this gives 21, which the check below turns
    // into 0.
    ++at;
  }
  return at <= APacked.size() ? at : 0;
}

}  // namespace

TBytes TStorageJSONLJournal::Named(const TBytes& APacked, const std::string& AJournal) {
  KOVA_TRACK();
  // A header checksum would no longer match once bytes are inserted.
  if (!IsGZip(APacked) || (APacked[3] & (kComment | kHeaderCrc))) return APacked;
  const size_t at = CommentAt(APacked);
  if (at == 0) return APacked;
  const std::string comment = kCommentStart + AJournal;
  TBytes named(APacked.begin(), APacked.begin() + static_cast<std::ptrdiff_t>(at));
  named[3] = static_cast<uint8_t>(named[3] | kComment);
  named.insert(named.end(), comment.begin(), comment.end());
  // The zero ends the comment. A 22-character id adds 8 + 22 + 1 = 31 bytes.
  named.push_back(0);
  named.insert(named.end(), APacked.begin() + static_cast<std::ptrdiff_t>(at), APacked.end());
  return named;
}

std::string TStorageJSONLJournal::NameOf(const TBytes& APacked) {
  KOVA_TRACK();
  if (!IsGZip(APacked) || !(APacked[3] & kComment)) return {};
  const size_t at = CommentAt(APacked);
  if (at == 0) return {};
  size_t end = at;
  while (end < APacked.size() && APacked[end] != 0) ++end;
  // No closing zero: the comment is cut off.
  if (end == APacked.size()) return {};
  const std::string comment(APacked.begin() + static_cast<std::ptrdiff_t>(at),
                            APacked.begin() + static_cast<std::ptrdiff_t>(end));
  return comment.starts_with(kCommentStart) ? comment.substr(kCommentStart.size()) : std::string();
}

}  // namespace Kova
