#pragma once
// Start-up and finalisation of the framework's units, in one fixed order and
// called explicitly (never through static initialisation). Both are idempotent.
namespace Kova {

// Records the calling thread as the main thread, then starts each unit: the
// diagnostics kit's profiler and object tracking first.
void InitializeUnits();
// Ends the units in reverse order.
void FinalizeUnits();

}  // namespace Kova
