// Lobbies from the online service, read back by the public directory. The
// input is a JSON object: "attributes" (key to value) and the lobby's
// "bucket", "members", "slots", "id" and "owner" (valid defaults when absent
// or of the wrong kind). A row that decodes is a consistent one, and its
// attributes written again decode to the same row.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "online/core/public_directory32.h"
#include "online/core/room_framing.h"
#include "platform/core/strict_json.h"

namespace {

using namespace brevanox;
using nlohmann::json;

constexpr std::string_view BUCKET = "Brevanox10";

std::string _text(const json& input, const char* key, std::string fallback) {
  const auto found = input.find(key);
  return found != input.end() && found->is_string() ? found->get<std::string>() : fallback;
}

std::int64_t _number(const json& input, const char* key, std::int64_t fallback) {
  const auto found = input.find(key);
  return found != input.end() && found->is_number_integer() ? found->get<std::int64_t>() : fallback;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace directory = public_directory32;
  const auto input = strict_json::parse(std::string_view(reinterpret_cast<const char*>(data), size), 8192, 8);
  if (!input || !input->is_object()) return 0;
  auto lobby = std::make_shared<LobbyRecord>();
  if (const auto attributes = input->find("attributes"); attributes != input->end() && attributes->is_object()) {
    for (const auto& [key, value] : attributes->items()) lobby->attributes[key] = value;
  }
  lobby->bucket = _text(*input, "bucket", std::string(BUCKET));
  lobby->members = _number(*input, "members", 2);
  lobby->slots = _number(*input, "slots", 1);
  lobby->id = _text(*input, "id", "lobby");
  lobby->owner = _text(*input, "owner", "owner");
  directory::has_schema(*lobby);
  if (const auto settings = input->find("settings"); settings != input->end()) {
    if (directory::valid_settings(*settings) != !directory::queue_key(*settings, room_framing::PROTOCOL).empty()) {
      std::abort();
    }
  }

  const auto row = directory::decode(lobby, room_framing::PROTOCOL, BUCKET);
  if (!row) return 0;
  if (row->players < 1 || row->players > row->capacity || row->slots < 0 || row->slots > row->capacity - row->players ||
      row->details != lobby || !directory::valid_settings(row->settings.to_json())) {
    std::abort();
  }
  const auto attributes = directory::encode(row->settings.to_json(), row->flow, row->name, room_framing::PROTOCOL);
  if (attributes.empty()) std::abort();
  auto again = std::make_shared<LobbyRecord>(*lobby);
  again->attributes = {{"code", *directory::attribute(*lobby, "code")},
                       {"protocol", *directory::attribute(*lobby, "protocol")}};
  for (const auto& [key, value] : attributes) again->attributes[key] = value;
  again->attributes["qv_state"] = row->state;
  again->attributes["qv_players"] = row->players;
  const auto reread = directory::decode(again, room_framing::PROTOCOL, BUCKET);
  if (!reread || !(*reread == *row)) std::abort();
  return 0;
}
