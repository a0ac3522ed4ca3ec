#pragma once
// Rounding as the system uses it: to the nearest integer, ties to even.
#include <cmath>
#include <cstdint>

namespace Kova {

// Values beyond the int64 range (and NaN, as 0) are clamped rather than overflowed.
inline int64_t RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2233720368547748e18) return INT64_MAX;
  if (value <= -9.2233720368547758e18) return INT64_MIN;
  const double floor = std::floor(value);
  const double diff = value - floor;
  if (diff > 0.5) return static_cast<int64_t>(floor) + 1;
  if (diff < 0.5) return static_cast<int64_t>(floor);
  const int64_t f = static_cast<int64_t>(floor);
  return (f % 2 == 0) ? f : f + 1;
}

}  // namespace Kova
