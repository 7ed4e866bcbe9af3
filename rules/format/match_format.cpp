#include "rules/format/match_format.h"

#include <algorithm>
#include <cstddef>
#include <set>

#include "platform/core/whole_number.h"
#include "rules/maps/battlefields.h"

namespace brevanox::match_format {

int count(std::string_view format) {
  if (format == "duel") return 2;
  if (format == "ffa3") return 3;
  return 4;
}

std::vector<int> teams(std::string_view format) {
  if (format == "teams") return {0, 0, 1, 1};
  std::vector<int> result(static_cast<std::size_t>(count(format)));
  for (std::size_t seat = 0; seat < result.size(); ++seat) result[seat] = static_cast<int>(seat);
  return result;
}

bool valid_teams(std::string_view format, const nlohmann::json& value, bool require_opponents) {
  const int seats = count(format);
  if (!value.is_array() || value.size() != static_cast<std::size_t>(seats)) return false;
  std::vector<int> given;
  given.reserve(value.size());
  for (const auto& entry : value) {
    const auto team = whole_number(entry, 0, seats - 1);
    if (!team) return false;
    given.push_back(static_cast<int>(*team));
  }
  if (format != "ffa4") return given == teams(format);
  if (!require_opponents) return true;
  return std::set<int>(given.begin(), given.end()).size() >= 2;
}

std::string_view title(std::string_view format) {
  const auto* it = std::find(IDS.begin(), IDS.end(), format);
  return it == IDS.end() ? std::string_view{} : TITLES[static_cast<std::size_t>(it - IDS.begin())];
}

std::vector<std::string_view> selectable_titles() {
  std::vector<std::string_view> result;
  for (const auto format : SELECTABLE) result.push_back(title(format));
  return result;
}

FieldPoint bounds(const MapData& maps, std::string_view format, std::string_view battlefield) {
  if (!battlefield.empty()) return battlefields::field_bounds(maps, format, battlefield);
  return bounds(format);
}

FieldPoint bounds(std::string_view format) {
  return format == "duel" ? FieldPoint{1000, 900} : FieldPoint{1400, 1300};
}

FieldPoint spawn(const MapData& maps, std::string_view format, int cell, int owner, std::string_view battlefield) {
  if (!battlefield.empty()) return battlefields::spawn(maps, format, cell, owner, battlefield);
  return spawn(format, cell, owner);
}

FieldPoint spawn(std::string_view format, int cell, int owner) {
  const int column = cell % PLAIN_COLUMNS;
  const int row = cell / PLAIN_COLUMNS;
  if (format == "duel") {
    // Seat 0 deploys below the middle, seat 1 above it.
    if (owner == 0) return {100 + 200 * column, 510 + 80 * row};
    return {100 + 200 * column, 390 - 80 * row};
  }
  const int step_x = 100 * column;
  switch (owner) {
    case 0:
      return {150 + step_x, 820 + 80 * row};
    case 1:
      return {850 + step_x, 820 + 80 * row};
    case 2:
      return {(format == "ffa3" ? 500 : 150) + step_x, 480 - 80 * row};
    default:
      return {850 + step_x, 480 - 80 * row};
  }
}

}  // namespace brevanox::match_format
