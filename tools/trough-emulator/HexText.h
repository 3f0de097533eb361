// The instrument writes its numbers as upper-case hexadecimal of fixed width.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

inline std::string Hex8(std::uint32_t V)
{
    char T[16];
    std::snprintf(T, sizeof T, "%08X", V);
    return T;
}

inline std::string Hex4(std::uint32_t V)
{
    char T[16];
    std::snprintf(T, sizeof T, "%04X", V);
    return T;
}

// A position as the instrument counts it: the nearest step, and below 0 the 32-bit two's
// complement of the count (a step below the zero is written "FFFFFFFF").
inline std::uint32_t PositionCount(double Steps) { return static_cast<std::uint32_t>(std::lround(Steps)); }
