#pragma once
// Warnings a compiler raises where there is no fault, turned off around the
// code that raises them alone.
//
// KOVA_STRING_REPLACE_WARNING_OFF / _ON: where a text is put in front of a
// std::string ("?" + std::to_string(n)) or replaced in one, g++ 12 at -O3
// warns (-Wrestrict) of an overlapping copy of 2^63 bytes or more inside the
// library's replace, at sizes no string has.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#define KOVA_STRING_REPLACE_WARNING_OFF \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define KOVA_STRING_REPLACE_WARNING_ON _Pragma("GCC diagnostic pop")
#else
#define KOVA_STRING_REPLACE_WARNING_OFF
#define KOVA_STRING_REPLACE_WARNING_ON
#endif
