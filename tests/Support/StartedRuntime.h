#pragma once
// A started runtime named "Pellu" whose application-support folder is a fresh
// temporary folder, for code that reaches files through Storage(). The
// runtime, and the storage object it owns, go at the end of the scope.
#include "Kova.Runtime.h"
#include "Kova.Storage.h"
#include "TempFolder.h"

namespace Kova::Testing {

class TStartedRuntime {
public:
  TStartedRuntime() : FRuntime(TKovaRuntime::Start<TKovaRuntime>()) {
    FRuntime->AppName = "Pellu";
    Storage().SetAppSupportPath(FSupport.Path(), false);
  }
  ~TStartedRuntime() { FRuntime->Free(); }
  TStartedRuntime(const TStartedRuntime&) = delete;
  TStartedRuntime& operator=(const TStartedRuntime&) = delete;

  TKovaRuntime* Runtime() const { return FRuntime; }
  const TTempFolder& Support() const { return FSupport; }

private:
  TTempFolder FSupport;
  TKovaRuntime* FRuntime;
};

}  // namespace Kova::Testing
