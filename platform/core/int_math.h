#pragma once
// Whole-number helpers for the rules: exact, with no floating point apart from
// round_half_away, which turns an already computed real into a whole number.
#include <cstdint>

namespace brevanox {

// Floor of the square root; 0 for negative input. Exact for every int64.
std::int64_t integer_sqrt(std::int64_t value);

// Quotient rounded toward zero (C++'s own division). Division by zero gives 0;
// INT64_MIN / -1 saturates to INT64_MAX.
std::int64_t trunc_div(std::int64_t numerator, std::int64_t denominator);
// Quotient rounded toward negative infinity; same guards as trunc_div.
std::int64_t floor_div(std::int64_t numerator, std::int64_t denominator);
// Quotient rounded toward positive infinity; same guards as trunc_div.
std::int64_t ceil_div(std::int64_t numerator, std::int64_t denominator);
// The whole number nearest to numerator / denominator, halves away from zero;
// same guards as trunc_div.
std::int64_t round_half_away_div(std::int64_t numerator, std::int64_t denominator);

// The whole number nearest to value, halves away from zero (std::round).
// NaN gives 0; values beyond the int64 range saturate.
std::int64_t round_half_away(double value);
std::int64_t round_half_away(float value);

}  // namespace brevanox
