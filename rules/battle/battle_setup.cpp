#include "rules/battle/battle_setup.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/core/strict_json.h"
#include "platform/core/whole_number.h"
#include "rules/battle/army_record.h"
#include "rules/maps/battlefields.h"
#include "rules/format/match_format.h"
#include "rules/format/round_duration.h"
#include "rules/catalogue/unit_progression.h"

namespace brevanox::battle_setup {

namespace {

std::optional<BattleSetup> _refuse(std::string* why, std::string reason) {
  if (why != nullptr) *why = std::move(reason);
  return std::nullopt;
}

}  // namespace

std::optional<BattleSetup> from_json(const MapData& maps, const nlohmann::json& value, std::string* why) {
  if (!value.is_object()) return _refuse(why, "the set-up is not an object");
  static constexpr std::string_view KNOWN[] = {"armies", "format", "map", "seconds", "teams", "round"};
  for (const auto& item : value.items()) {
    if (std::find(std::begin(KNOWN), std::end(KNOWN), item.key()) == std::end(KNOWN)) {
      return _refuse(why, "unknown key");
    }
  }
  if (!value.contains("armies") || !value.contains("format")) return _refuse(why, "armies or format missing");

  BattleSetup setup;
  const nlohmann::json& format = value["format"];
  if (!format.is_string()) return _refuse(why, "format is not a text");
  setup.format = format.get<std::string>();
  if (std::find(match_format::IDS.begin(), match_format::IDS.end(), setup.format) == match_format::IDS.end()) {
    return _refuse(why, "unknown format");
  }
  if (value.contains("map")) {
    const nlohmann::json& map = value["map"];
    if (!map.is_string() || !battlefields::valid(map.get<std::string>())) return _refuse(why, "unknown map");
    setup.map = map.get<std::string>();
  }
  if (value.contains("seconds")) {
    if (!round_duration::valid(value["seconds"])) return _refuse(why, "seconds is no round length");
    setup.seconds = round_duration::normalize(value["seconds"]);
  }
  if (value.contains("round")) {
    const std::optional<std::int64_t> round = whole_number(value["round"], 1, MAX_ROUND);
    if (!round) return _refuse(why, "round out of range");
    setup.round = static_cast<int>(*round);
  }
  if (value.contains("teams")) {
    const nlohmann::json& teams = value["teams"];
    if (!teams.is_array()) return _refuse(why, "teams is not a list");
    if (!teams.empty()) {
      if (!match_format::valid_teams(setup.format, teams)) return _refuse(why, "teams refused by the format");
      for (const nlohmann::json& t : teams) setup.teams.push_back(static_cast<int>(*whole_number(t, 0, 3)));
    }
  }
  const nlohmann::json& armies = value["armies"];
  if (!armies.is_array() || armies.size() != static_cast<std::size_t>(match_format::count(setup.format))) {
    return _refuse(why, "armies is not one list per seat");
  }
  for (std::size_t seat = 0; seat < armies.size(); ++seat) {
    const nlohmann::json& army = armies[seat];
    if (!army.is_array() || army.size() > static_cast<std::size_t>(battlefields::cells(setup.map))) {
      return _refuse(why, "an army is not a list of at most one group per cell");
    }
    std::vector<ArmyGroup> groups;
    for (const nlohmann::json& raw : army) {
      std::optional<ArmyGroup> group = unit_progression::restore(raw, setup.round);
      if (!group) return _refuse(why, "a group is refused");
      groups.push_back(std::move(*group));
    }
    const std::string fault =
        army_record::fault(maps, groups, setup.map, setup.format, static_cast<int>(seat), setup.round);
    if (!fault.empty()) return _refuse(why, fault);
    setup.armies.push_back(std::move(groups));
  }
  return setup;
}

std::optional<BattleSetup> parse(const MapData& maps, std::string_view text, std::string* why) {
  const std::optional<nlohmann::json> value = strict_json::parse(text, MAX_BYTES, 8, why);
  if (!value) return std::nullopt;
  return from_json(maps, *value, why);
}

nlohmann::json to_json(const BattleSetup& setup) {
  nlohmann::json armies = nlohmann::json::array();
  for (const std::vector<ArmyGroup>& army : setup.armies) {
    nlohmann::json list = nlohmann::json::array();
    for (const ArmyGroup& group : army) list.push_back(unit_progression::to_json(group));
    armies.push_back(std::move(list));
  }
  return nlohmann::json{{"armies", std::move(armies)}, {"format", setup.format},   {"map", setup.map},
                        {"seconds", setup.seconds},     {"teams", setup.teams},     {"round", setup.round}};
}

}  // namespace brevanox::battle_setup
