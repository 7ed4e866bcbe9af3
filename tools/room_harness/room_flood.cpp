#include "tools/room_harness/room_flood.h"

#include <array>
#include <string>
#include <string_view>

#include "online/core/emote_catalog.h"

namespace brevanox {

using nlohmann::json;

namespace {

constexpr std::array<std::string_view, 19> ACTIONS = {
    "faction", "buy", "reinforce", "upgrade", "cancel_upgrade", "skip", "finish", "auto", "place", "wall",
    "cancel_wall", "revise", "ready", "next", "rematch", "team", "bot", "start", "surrender"};

// Arguments no action takes, and sequence numbers the host never accepts, so
// the flood never uses up the attacker's own sequence.
json _bad_arguments(std::size_t index) {
  static const std::array<json, 8> ARGUMENTS = {
      json::array({-1, 1}),  json::array({"aegis", 74}), json::array({2.5, "x", 3}),
      json("not a list"),    json::array({1e308, -1e308}), json::array({json::object(), json::array()}),
      json::array({nullptr}), json::array({std::string(300, 'z'), true})};
  return ARGUMENTS[index % ARGUMENTS.size()];
}

json _bad_sequence(std::size_t index) {
  static const std::array<json, 5> SEQUENCES = {json(0), json(-1), json(1e12), json("1"), json(nullptr)};
  return SEQUENCES[index % SEQUENCES.size()];
}

}  // namespace

void room_flood::_message(std::vector<room_framing::Packet>& out, const json& message, const char* kind) {
  if (auto packets = room_framing::split(++message_id_, message.dump())) {
    for (auto& packet : *packets) out.push_back(std::move(packet));
  }
  counts_[kind] = counts_.value(kind, 0) + 1;
}

std::vector<room_framing::Packet> room_flood::frame(const json& state, std::int64_t frame) {
  std::vector<room_framing::Packet> out;
  const json match_id = state.is_object() ? state.value("match_id", json(1)) : json(1);
  const json round = state.is_object() ? state.value("round", json(1)) : json(1);
  const json revision = state.is_object() ? state.value("revision", json(0)) : json(0);
  for (int i = 0; i < 3; ++i, ++action_index_) {
    _message(out,
             {{"type", "action"},
              {"seq", _bad_sequence(action_index_)},
              {"match_id", match_id},
              {"round", round},
              {"revision", revision},
              {"action", ACTIONS[action_index_ % ACTIONS.size()]},
              {"args", _bad_arguments(action_index_)}},
             "action");
  }
  _message(out,
           {{"type", "emote"},
            {"id", emote_catalog::IDS[static_cast<std::size_t>(frame) % emote_catalog::IDS.size()]},
            {"seq", ++emote_sequence_},
            {"match_id", match_id}},
           "emote");
  // Packets the framing refuses: too short, too long, a count of 0.
  out.push_back(room_framing::Packet(5, 0xff));
  out.push_back(room_framing::Packet(room_framing::HEADER_BYTES + room_framing::CHUNK + 1, 0x20));
  out.push_back(room_framing::Packet{1, 0, 0, 0, 0, 0, 0, 0, '{'});
  counts_["bad_packet"] = counts_.value("bad_packet", 0) + 3;

  const std::int64_t step = frame % LARGE_EVERY;
  if (step == 0) {
    _message(out, {{"type", "hello"}, {"protocol", std::string(room_framing::PROTOCOL)}, {"profile", json::object()}},
             "hello");
    _message(out, {{"type", "hello"}, {"protocol", "Brevanox/0.0"}}, "hello");
    _message(out, {{"type", "state"}, {"revision", 1}}, "forged_state");
  } else if (step == LARGE_EVERY / 3) {
    // A message of the largest size, all but its last chunk.
    std::string text = json{{"type", "action"}, {"pad", ""}}.dump();
    text.insert(text.size() - 2, room_framing::MAX_MESSAGE_BYTES - text.size(), 'a');
    if (auto packets = room_framing::split(++message_id_, text)) {
      packets->pop_back();
      for (auto& packet : *packets) out.push_back(std::move(packet));
    }
    counts_["cut_off"] = counts_.value("cut_off", 0) + 1;
  } else if (step == 2 * LARGE_EVERY / 3) {
    std::string text = "{\"type\":\"action\",\"args\":";
    text.append(DEPTH, '[');
    text.append(DEPTH, ']');
    text += "}";
    if (auto packets = room_framing::split(++message_id_, text)) {
      for (auto& packet : *packets) out.push_back(std::move(packet));
    }
    counts_["deep"] = counts_.value("deep", 0) + 1;
  }
  return out;
}

}  // namespace brevanox
