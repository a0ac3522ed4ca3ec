#pragma once
// Rounding as the system uses it: to the nearest integer, ties to even.
#include <cmath>
#include <cstdint>

namespace Kova {

inline int64_t RoundHalfEven(double value) {
  const double floor = std::floor(value);
  const double diff = value - floor;
  if (diff > 0.5) return static_cast<int64_t>(floor) + 1;
  if (diff < 0.5) return static_cast<int64_t>(floor);
  const int64_t f = static_cast<int64_t>(floor);
  return (f % 2 == 0) ? f : f + 1;
}

}  // namespace Kova
