#include "online/core/room_settings.h"

#include <algorithm>

#include "platform/core/strict_json.h"
#include "platform/core/whole_number.h"
#include "rules/format/match_format.h"
#include "rules/format/round_duration.h"
#include "rules/maps/battlefields.h"
#include "rules/session/match_session.h"

namespace brevanox {
namespace {

using nlohmann::json;

template <std::size_t N>
bool _one_of(const json& value, const std::array<std::string_view, N>& choices) {
  return value.is_string() &&
         std::find(choices.begin(), choices.end(), value.get_ref<const std::string&>()) != choices.end();
}

}  // namespace

std::optional<RoomSettings> RoomSettings::from_json(const json& value) {
  if (!strict_json::has_exact_keys(value, {"format", "rules", "cash", "seconds", "map", "rewards", "walls"})) {
    return std::nullopt;
  }
  constexpr std::array<std::string_view, 2> RULES = {"open", "ranked"};
  if (!_one_of(value["format"], match_format::SELECTABLE) || !_one_of(value["rules"], RULES) ||
      !_one_of(value["map"], battlefields::SELECTABLE_IDS) || !value["rewards"].is_boolean() ||
      !value["walls"].is_boolean()) {
    return std::nullopt;
  }
  // The service and peers may write whole numbers as floats; the rules'
  // checks take them as the integers they are.
  const auto cash = whole_number(value["cash"], 0, 1000000);
  const auto seconds = whole_number(value["seconds"], 0, 1000000);
  if (!cash || !seconds || !match_session::valid_starting_cash(json(*cash)) || !round_duration::valid(json(*seconds))) {
    return std::nullopt;
  }
  return RoomSettings{
      value["format"].get<std::string>(), value["rules"].get<std::string>(), static_cast<int>(*cash),
      static_cast<int>(*seconds),         value["map"].get<std::string>(),   value["rewards"].get<bool>(),
      value["walls"].get<bool>()};
}

json RoomSettings::to_json() const {
  return json{{"format", format}, {"rules", rules},     {"cash", cash},  {"seconds", seconds},
              {"map", map},       {"rewards", rewards}, {"walls", walls}};
}

}  // namespace brevanox
