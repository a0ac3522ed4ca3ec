#pragma once
// TStorageJSONLJournal: tells a journal's own segments from those copied in
// from another journal, whatever the machine. A journal is named once, by a
// compact id kept in a file beside its current file (its name with ".id"),
// made with its first segment and never changed: it moves and is put back
// with the folder, so a folder moved whole to another machine (another
// device id) keeps it. Every segment the journal gzips names it in the gzip
// header's comment ("journal <id>"), which gzip readers pass over. A segment
// naming another journal is another folder's; one naming none (a plain
// segment, one gzipped before journals were named) cannot be told apart and
// counts as the journal's own, as every segment does while the id file is
// missing.
#include <string>

#include "Kova.Core.Types.h"

namespace Kova {

class TStorageJSONLJournal {
public:
  TStorageJSONLJournal() = delete;

  // APacked, a gzip member whose header holds no comment, naming AJournal;
  // APacked as it is when it is no such member.
  static TBytes Named(const TBytes& APacked, const std::string& AJournal);
  // The journal the header of the gzip member APacked names; empty when it
  // names none.
  static std::string NameOf(const TBytes& APacked);
};

}  // namespace Kova
