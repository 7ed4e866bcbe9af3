#pragma once
// The client's check of a room state from the host: every key, type and
// bound, every army against the unit rules and against the money its seat
// can have received, and that nothing fixed for the room has changed or gone
// back in time. A state is taken whole or refused whole.
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace brevanox {

class MapData;

namespace room_state_check {

// Whether `message` is a state an honest host could have sent the viewer
// after `held` (the state the client holds; null or an empty object when it
// holds none). Placements are checked on `maps`, the package's map data.
bool valid_snapshot(const nlohmann::json& message, const nlohmann::json& held, const MapData& maps);

struct Accepted {
  nlohmann::json state;   // the state to hold, whole numbers as integers
  std::int64_t sequence;  // the client's sequence from now on: the state's ack
};

// The client's acceptance of a "state" message: valid, with ack and revision
// in bounds, neither revision nor match id below the held state's, and,
// while the client awaits the answer to its action number `sequence`, an ack
// that includes it. Nothing when refused.
std::optional<Accepted> accept(const nlohmann::json& message, const nlohmann::json& held, bool awaiting,
                               std::int64_t sequence, const MapData& maps);

// The value with every integral float turned into an integer, recursively.
nlohmann::json normalised(const nlohmann::json& value);

}  // namespace room_state_check
}  // namespace brevanox
