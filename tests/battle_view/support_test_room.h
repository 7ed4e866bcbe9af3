#pragma once
// A stand-in for the online host's room: it clocks the referee's battle the
// way the real room does (frame time capped at 0.2 s, no speed factor, at most
// 4 steps and 8000 µs a frame) and signals around every step.
#include "rules/battle/battle_sim.h"

#include "battle_view/battle_room.h"
#include "battle_view/core/board/board_clock.h"

#include <memory>
#include <string>

namespace brevanox::test {

class test_room : public battle_room {
 public:
  bool peer = true;
  std::shared_ptr<battle_sim> battle;
  std::string phase = "battle";
  double accumulator = 0.0;
  board_clock::usec_clock now_usec = [] { return std::int64_t{0}; };

  bool has_peer() const override { return peer; }
  std::shared_ptr<battle_sim> authority_battle() const override { return battle; }
  double elapsed() const override { return accumulator; }

  void process(double frame_time) {
    if (phase == "battle" && battle) {
      const std::shared_ptr<battle_sim> fought = battle;
      board_clock::run(accumulator, frame_time, 1.0, now_usec, [&] {
        emit before_battle_step(fought.get());
        fought->step();
        if (fought->finished()) phase = "result";
        emit after_battle_step(fought.get());
        return phase == "battle";
      }, {4, 8000});
    }
    if (phase == "result") accumulator = 0.0;
  }
};

}  // namespace brevanox::test
