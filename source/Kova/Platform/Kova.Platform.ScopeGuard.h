#pragma once
// TScopeGuard: runs its cleanup when the scope is left, by return or by
// exception, unless Disarm() was called first. The usual form is cleanup on
// failure only: arm the guard, do the work, disarm it as the last step.
//
//   TScopeGuard closeOnFailure([&] { Close(); });
//   Open();
//   closeOnFailure.Disarm();
//
// A cleanup due on every way out that may fail itself ends the work with
// Run(), so that its failure after a success reaches the caller:
//
//   BeginUpdate();
//   TScopeGuard endUpdate([&] { EndUpdate(); });
//   Change();
//   endUpdate.Run();
//
// A cleanup that raises while an exception is on its way would end the
// program, so its own exception is dropped: the first failure is the one to
// report.
#include <exception>
#include <utility>

namespace Kova {

template <class TCleanup>
class TScopeGuard {
public:
  explicit TScopeGuard(TCleanup ACleanup) : FCleanup(std::move(ACleanup)) {}
  ~TScopeGuard() {
    if (!FArmed) return;
    try {
      FCleanup();
    } catch (...) {
      // The scope's own failure (or its result) is what the caller sees.
    }
  }
  TScopeGuard(const TScopeGuard&) = delete;
  TScopeGuard& operator=(const TScopeGuard&) = delete;

  void Disarm() { FArmed = false; }
  // Runs the cleanup now, once; what it raises goes to the caller.
  void Run() {
    FArmed = false;
    FCleanup();
  }

private:
  TCleanup FCleanup;
  bool FArmed = true;
};

}  // namespace Kova
