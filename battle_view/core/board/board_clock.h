#pragma once
// The battle board's clock: fixed ticks of 0.05 s out of the frame time,
// with a cap on the frame time, on the ticks per frame and on the
// microseconds of ticking per frame. Leftover time carries over, so a slow
// device falls behind real time instead of freezing. The online host's room
// runs the same loop with its own limits.
#include <cstdint>
#include <functional>

#include "rules/battle/battle_unit.h"

namespace brevanox {

// A collected battle event with the battle's tick after the step that made it.
struct PendingShot {
  BattleEvent event;
  int tick = 0;
  friend bool operator==(const PendingShot&, const PendingShot&) = default;
};

namespace board_clock {

inline constexpr double TICK_SECONDS = 0.05;
inline constexpr double FRAME_CAP_SECONDS = 0.2;
inline constexpr std::int64_t FRAME_SIMULATION_USEC = 8000;
inline constexpr int MAX_FRAME_TICKS = 8;

using usec_clock = std::function<std::int64_t()>;

struct Limits {
  int max_ticks = MAX_FRAME_TICKS;
  std::int64_t budget_usec = FRAME_SIMULATION_USEC;
};

// Adds min(frame_time, 0.2) × speed to `elapsed` and runs `tick` while a tick
// is due and fewer than max_ticks ran; each tick first takes 0.05 s off
// `elapsed`. `tick` returns false to stop the frame (the battle finished, the
// board was retired). Stops after a tick once budget_usec passed since the
// first. Returns the ticks run. A negative or non-finite frame time counts
// as 0.
int run(double& elapsed, double frame_time, double speed, const usec_clock& now_usec,
        const std::function<bool()>& tick, Limits limits = {});

// The interpolation fraction of `elapsed`, clamped to 0 … 1.
double fraction(double elapsed);

// A monotonic microsecond clock.
std::int64_t monotonic_usec();

}  // namespace board_clock
}  // namespace brevanox
