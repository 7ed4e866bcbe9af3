// The mix limiter: a hard ceiling at -1 dBFS, clean below it, released in 0.12 s.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "battle_view/peak_limiter.h"

namespace brevanox {
namespace {

constexpr int RATE = 48000;
const float CEILING = static_cast<float>(std::pow(10.0, -1.0 / 20.0));

// Stereo frames of a signal given per frame, both channels alike.
std::vector<float> signal(double seconds, const std::function<double(double)>& at) {
    std::vector<float> out(static_cast<std::size_t>(seconds * RATE) * 2);
    for (std::size_t f = 0; f < out.size() / 2; ++f) {
        const auto v = static_cast<float>(at(static_cast<double>(f) / RATE));
        out[2 * f] = v;
        out[2 * f + 1] = -v;
    }
    return out;
}

double sine(double t, double amplitude) { return amplitude * std::sin(2.0 * std::numbers::pi * 220.0 * t); }

float peak(const std::vector<float>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float top = 0.0f;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) top = std::max(top, std::fabs(s[i]));
    return top;
}

TEST(PeakLimiter, NothingPassesTheCeiling) {
    for (double amplitude : {1.0, 4.0, 40.0}) {
        peak_limiter limiter(RATE, 2);
        std::vector<float> s = signal(0.5, [&](double t) { return sine(t, amplitude); });
        limiter.process(s);
        EXPECT_LE(peak(s), CEILING) << amplitude;
        EXPECT_GT(peak(s), 0.95f * CEILING) << amplitude;  // held at the ceiling, not squashed below it
    }
}

TEST(PeakLimiter, LookAheadCatchesASingleSpikeInFull) {
    peak_limiter limiter(RATE, 2);
    std::vector<float> s(2 * 4800, 0.0f);
    s[2 * 1000] = 10.0f;
    limiter.process(s);
    const std::size_t out = 2 * (1000 + limiter.latency_frames());
    EXPECT_NEAR(s[out], CEILING, 1e-4);
    EXPECT_LE(peak(s), CEILING);
}

TEST(PeakLimiter, QuietSignalPassesUnchangedAfterTheDelay) {
    peak_limiter limiter(RATE, 2);
    const std::vector<float> in = signal(0.2, [](double t) { return sine(t, 0.8); });
    std::vector<float> out = in;
    limiter.process(out);
    const std::size_t delay = 2 * limiter.latency_frames();
    for (std::size_t i = delay; i < out.size(); ++i) ASSERT_FLOAT_EQ(out[i], in[i - delay]) << i;
}

TEST(PeakLimiter, GainRecoversWithTheReleaseTime) {
    peak_limiter limiter(RATE, 2);
    std::vector<float> loud = signal(0.2, [](double t) { return sine(t, 8.0); });
    limiter.process(loud);
    const double floor = limiter.gain();
    ASSERT_LT(floor, 0.2);

    std::vector<float> quiet = signal(0.12, [](double) { return 0.1; });
    limiter.process(quiet);
    const double expected = 1.0 - (1.0 - floor) * std::exp(-1.0);  // one time constant later
    EXPECT_NEAR(limiter.gain(), expected, 0.03);

    std::vector<float> later = signal(1.0, [](double) { return 0.1; });
    limiter.process(later);
    EXPECT_NEAR(limiter.gain(), 1.0, 1e-3);
}

}  // namespace
}  // namespace brevanox
