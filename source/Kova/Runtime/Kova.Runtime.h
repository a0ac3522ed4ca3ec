#pragma once
// TKovaRuntime: the one application object of a process and the root of the
// owner tree. This unit holds the singleton and its accessor; the phases, the
// start-up sequence and shutdown build on it.
#include <string>

#include "Kova.Core.Component.h"

namespace Kova {

class TKovaRuntime : public TKovaComponent {
public:
  TKovaRuntime();

  // Creates the single runtime instance of class T.
  template <class T>
  static T* Start() {
    EnsureNotStarted();
    T* runtime = New<T>();
    SetInstance(runtime);
    return runtime;
  }

  std::string AppName;

protected:
  void BeforeDestruction() override;

private:
  static void EnsureNotStarted();
  static void SetInstance(TKovaRuntime* runtime);
};

// The started runtime; raises when none has been started.
TKovaRuntime& Runtime();
bool RuntimeStarted();

}  // namespace Kova
