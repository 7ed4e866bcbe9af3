#pragma once
// What a hostile peer throws at a room's host, as ready packets: every
// action name with bad arguments and numbers, emotes, hellos, packets of
// bad sizes, a message cut off one chunk before its end and a message
// nested far deeper than any room message may be. Pure: the caller sends
// the packets on its transport.
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "online/core/room_framing.h"

namespace brevanox {

class room_flood {
 public:
  // The nesting of the deep message.
  static constexpr int DEPTH = 10000;
  // Frames between the large pieces (the hellos, the cut-off and the deep
  // message), so the host's 128 packets a frame are never all the flood's.
  static constexpr int LARGE_EVERY = 90;

  // The packets of one frame of flooding against a room in `state` (the
  // attacker's held state; may be empty). `frame` counts the frames flooded.
  std::vector<room_framing::Packet> frame(const nlohmann::json& state, std::int64_t frame);

  // Whole messages sent so far, by kind.
  const nlohmann::json& counts() const { return counts_; }

 private:
  void _message(std::vector<room_framing::Packet>& out, const nlohmann::json& message, const char* kind);

  std::uint32_t message_id_ = 1u << 30;  // far from the room's own numbers
  std::int64_t emote_sequence_ = 500000;
  std::size_t action_index_ = 0;
  nlohmann::json counts_ = nlohmann::json::object();
};

}  // namespace brevanox
