#pragma once
// Standard texts for points in time, byte counts, durations and plain numbers.
// Times are UTC from the process clock, always with '-', 'T', ':' and '.' as
// separators.
// Byte counts follow the user's decimal separator; durations are invariant.
// No state: any thread may call them.
#include <cstdint>
#include <string>

namespace Kova {

// "yyyy-mm-dd".
std::string GetCurrentDateZulu();
// "yyyy-mm-ddThh:nn:ssZ".
std::string GetCurrentDateTimeZulu();
// "yyyy-mm-ddThh:nn:ss.zzzZ".
std::string GetCurrentDateTimeMillisZulu();
// "yyyy-mm-ddThh-nn-ss-zzzZ", for file names.
std::string GetCurrentDateTimeMillisZuluFileSafe();

// Binary units B, KB, MB, GB, TB with at most two decimals: "512 B", "4.77 MB".
std::string FormatBytes(int64_t Bytes);
// The largest unit from years down to microseconds, no space: "250us", "12ms", "1,000.0y".
std::string FormatDuration(double Microseconds);
// Invariant fixed-point text with exactly that many decimals and no grouping:
// FormatFixedInvariant(2.25, 1) is "2.3".
std::string FormatFixedInvariant(double Value, int Decimals);

}  // namespace Kova
