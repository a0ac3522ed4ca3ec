#pragma once
// TSRSStorageSchema: the tables of the two SRS databases, declared through a
// schema manager; declaring writes nothing, applying is the caller's step.
// - The deck database: nine tables of plain columns (no constraint, default
//   or index), the layout of a deck file made outside the program.
// - The learner database: nine tables with their NOT NULL columns, defaults
//   (empty text, 0 or false) and fourteen indexes, seven of them unique. A
//   database made before the last table gets it when applied.
// Every table keeps the relational layer's default columns and soft delete.
#include "Kova.Storage.Data.Relational.h"

namespace Kova {

class TSRSStorageSchema {
public:
  TSRSStorageSchema() = delete;

  static void DefineDeckTables(ISchemaManager& ASchema);
  static void DefineUserTables(ISchemaManager& ASchema);
};

}  // namespace Kova
