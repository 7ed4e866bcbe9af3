#include "battle_view/core/board/board_clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace brevanox::board_clock {
namespace {

// Frames of 1/60 s add up to a hair under 0.05 s in doubles; without this
// slack the tick of every third frame would slip to the fourth.
constexpr double SLACK = 1e-9;

}  // namespace

int run(double& elapsed, double frame_time, double speed, const usec_clock& now_usec,
        const std::function<bool()>& tick, Limits limits) {
  const double frame = std::isfinite(frame_time) && frame_time > 0.0 ? std::min(frame_time, FRAME_CAP_SECONDS) : 0.0;
  const double factor = std::isfinite(speed) && speed > 0.0 ? speed : 0.0;
  elapsed += frame * factor;
  const std::int64_t start = now_usec ? now_usec() : 0;
  int ran = 0;
  while (elapsed >= TICK_SECONDS - SLACK && ran < limits.max_ticks) {
    elapsed -= TICK_SECONDS;
    ++ran;
    if (!tick()) break;
    if (now_usec && now_usec() - start >= limits.budget_usec) break;
  }
  return ran;
}

double fraction(double elapsed) { return std::clamp(elapsed / TICK_SECONDS, 0.0, 1.0); }

std::int64_t monotonic_usec() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace brevanox::board_clock
