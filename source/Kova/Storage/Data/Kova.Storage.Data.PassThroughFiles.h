#pragma once
// TPassThroughFiles: the common half of a file layer of the engine's that
// sits on the default layer of the moment (its base) and passes every call on
// to it: a layer built on these pieces writes only the calls it changes.
// A file of such a layer starts with a TFile (the layer may add fields of its
// own after it); the base layer's file follows in the same allocation. The
// base is kept in the layer's pAppData. No memory-mapped reads: every read
// goes through xRead.
#include <sqlite3.h>

#include <cstddef>

namespace Kova {

class TPassThroughFiles {
public:
  TPassThroughFiles() = delete;

  struct TFile {
    sqlite3_file Head;  // first, as the engine sees it
    sqlite3_file* Real;  // the base layer's file, behind the layer's own fields
  };

  // Methods that pass every call of a TFile on to its base file; a layer
  // copies them and replaces the calls it changes.
  static const sqlite3_io_methods& Methods();
  // The layer AName over today's default layer, whose files take AFileSize
  // bytes of their own (a TFile first) and are opened by AOpen, made the
  // default layer. ALayer must outlive every connection.
  static void Install(sqlite3_vfs& ALayer, const char* AName, size_t AFileSize,
                      int (*AOpen)(sqlite3_vfs*, const char*, sqlite3_file*, int, int*));
  // The layer ALayer sits on.
  static sqlite3_vfs* Base(sqlite3_vfs* ALayer);
  // Opens AName through ALayer's base into the part of AFile after its
  // AFileSize bytes; AFile then calls AMethods, or nothing when the base
  // file has no methods (its open failed early).
  static int Open(sqlite3_vfs* ALayer, const char* AName, sqlite3_file* AFile, size_t AFileSize, int AFlags,
                  int* AOutFlags, const sqlite3_io_methods& AMethods);
};

}  // namespace Kova
