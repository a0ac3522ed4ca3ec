#pragma once
// Start-up and finalisation of the framework's units, in one fixed order and
// called explicitly (never through static initialisation). Both are idempotent.
#include <initializer_list>

namespace Kova {

// A unit above Core that starts and ends with the framework (the logger, the
// runtime). Core cannot name them, so the program hands them in.
struct TUnit {
  void (*Initialize)();
  void (*Finalize)();
};

// Records the calling thread as the main thread, then starts each unit: the
// diagnostics kit's profiler and object tracking first, with the platform's
// tracking slots and TCoreObject's object callbacks pointed at the kit, then
// the given units above Core in their order, then the assertion handler.
void InitializeUnits(std::initializer_list<TUnit> AUnitsAboveCore);
// Ends the units in reverse order.
void FinalizeUnits();

}  // namespace Kova
