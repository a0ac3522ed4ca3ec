#pragma once
// TSRSDeckBuilder: makes a deck database from a small text source, through
// the relational layer: the deck tables the storage adapter reads (with the
// layer's default columns) plus a plain index on each table's card id.
// The source is read whole before anything is written; a fault raises
// EDeckSourceError "line <n>: <what>" (or a whole-source fault without the
// line) and writes nothing. The database is built under a temporary name and
// put in place of the target only when complete, so a failed build leaves an
// existing deck file as it was. Usage() documents the line format.
#include <string>

#include "Kova.Core.KovaObject.h"

namespace Kova {

class EDeckSourceError : public EKovaException {
public:
  using EKovaException::EKovaException;
};

class TSRSDeckBuilder {
public:
  TSRSDeckBuilder() = delete;

  // The objects it makes on the way belong to AOwner until they are freed, before it returns.
  static void Build(TKovaObject* AOwner, const std::string& ASource, const std::string& ADatabasePath);
  static std::string Usage();
};

}  // namespace Kova
