#pragma once
// The generators' seeded noise: a 32-bit xorshift, the same numbers with
// every compiler. Draws are taken one per statement, never two within one
// call's arguments, whose order of evaluation differs between compilers.
#include <cstdint>

namespace brevanox::tools {

class rng {
public:
    explicit rng(std::uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
    // Uniform in [-1, 1).
    double noise() { return static_cast<double>(next()) / 2147483648.0 - 1.0; }
    // Uniform in [0, 1).
    double unit() { return (noise() + 1.0) * 0.5; }
    // Uniform in [lo, hi).
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }

private:
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    std::uint32_t state_;
};

}  // namespace brevanox::tools
