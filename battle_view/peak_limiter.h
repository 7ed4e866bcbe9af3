#pragma once
// A look-ahead hard limiter for the final mix. OpenAL Soft's own output
// limiter holds the signal at full scale with a fixed 0.2 s release and has no
// gain stage after it, so it cannot keep the sum at -1 dBFS; this one can.
//
// Each frame's peak sets the gain it needs; the gain is the minimum of that
// over a short window, released towards 1 with the release time, and smoothed
// by a moving average as long as the window. The signal is delayed by the
// window, so the smoothed gain has fully reached a peak's need when the peak
// comes out. A final clamp catches rounding.
#include <cstddef>
#include <span>
#include <vector>

namespace brevanox {

class peak_limiter {
public:
    static constexpr double CEILING_DB = -1.0;
    static constexpr double RELEASE_SECONDS = 0.12;
    static constexpr double LOOKAHEAD_SECONDS = 0.0015;

    peak_limiter(int rate, int channels, double ceiling_db = CEILING_DB, double release_seconds = RELEASE_SECONDS,
                 double lookahead_seconds = LOOKAHEAD_SECONDS);

    // Limits interleaved frames in place (delayed by latency_frames()).
    void process(std::span<float> interleaved);

    float ceiling() const { return ceiling_; }
    std::size_t latency_frames() const { return window_ - 1; }
    // The gain applied to the frame last written.
    double gain() const { return last_gain_; }

private:
    std::size_t channels_;
    std::size_t window_;
    float ceiling_;
    double release_;  // per-frame fraction of the way back to 1
    std::vector<float> delay_;    // window_ frames, interleaved
    std::vector<double> needed_;  // per-frame gain needs over the window
    std::vector<double> envelope_;
    std::size_t at_ = 0;
    double held_ = 1.0;
    double sum_;
    double last_gain_ = 1.0;
};

}  // namespace brevanox
