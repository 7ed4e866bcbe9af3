#include "battle_view/peak_limiter.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace brevanox {

peak_limiter::peak_limiter(int rate, int channels, double ceiling_db, double release_seconds, double lookahead_seconds)
    : channels_(static_cast<std::size_t>(std::max(1, channels))),
      window_(static_cast<std::size_t>(std::max(1L, std::lround(lookahead_seconds * rate)))),
      ceiling_(static_cast<float>(std::pow(10.0, ceiling_db / 20.0))),
      release_(1.0 - std::exp(-1.0 / (std::max(1e-6, release_seconds) * rate))),
      delay_(window_ * channels_, 0.0f),
      needed_(window_, 1.0),
      envelope_(window_, 1.0),
      sum_(static_cast<double>(window_)) {}

void peak_limiter::process(std::span<float> interleaved) {
    const std::size_t frames = interleaved.size() / channels_;
    const double ceiling = static_cast<double>(ceiling_);
    for (std::size_t f = 0; f < frames; ++f) {
        float* frame = interleaved.data() + f * channels_;
        float peak = 0.0f;
        for (std::size_t c = 0; c < channels_; ++c) peak = std::max(peak, std::fabs(frame[c]));
        needed_[at_] = peak > ceiling_ ? ceiling / static_cast<double>(peak) : 1.0;

        const double window_min = *std::min_element(needed_.begin(), needed_.end());
        held_ = std::min(window_min, held_ + (1.0 - held_) * release_);
        sum_ += held_ - envelope_[at_];
        envelope_[at_] = held_;
        last_gain_ = std::min(1.0, sum_ / static_cast<double>(window_));

        std::copy_n(frame, channels_, delay_.begin() + static_cast<std::ptrdiff_t>(at_ * channels_));
        const std::size_t out = (at_ + 1) % window_;
        for (std::size_t c = 0; c < channels_; ++c) {
            const double v = static_cast<double>(delay_[out * channels_ + c]) * last_gain_;
            frame[c] = std::clamp(static_cast<float>(v), -ceiling_, ceiling_);
        }

        at_ = out;
        // Start every lap with an exact sum, so rounding never builds up.
        if (at_ == 0) sum_ = std::accumulate(envelope_.begin(), envelope_.end(), 0.0);
    }
}

}  // namespace brevanox
