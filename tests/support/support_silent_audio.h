#pragma once
// A sound engine that plays nothing, for controllers run by tests and benches.
#include "battle_view/audio_backend.h"

namespace brevanox::test {

class silent_backend final : public audio_backend {
 public:
  sample_id load_sample(std::string_view) override { return -1; }
  void forget_samples() override {}
  double sample_length(sample_id) const override { return 0.0; }
  player_id create_player() override { return next_++; }
  void destroy_player(player_id) override {}
  void play(player_id, sample_id, bool) override {}
  bool set_stream(player_id, std::string_view) override { return false; }
  void play_stream(player_id) override {}
  void stop(player_id) override {}
  void set_paused(player_id, bool) override {}
  bool active(player_id) const override { return false; }
  void set_volume_db(player_id, double) override {}
  void set_pitch(player_id, double) override {}
  void update() override {}

 private:
  player_id next_ = 1;
};

}  // namespace brevanox::test
