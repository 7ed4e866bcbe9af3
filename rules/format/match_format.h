#pragma once
// Match formats: how many seats a match has, the seats' default teams, the
// check of a team list, titles and seat colours, and the plain field's size
// and deployment grid. Every other battlefield's geometry comes from the
// battlefield catalogue and the map data it is handed.
#include <array>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "rules/maps/field_obstacle.h"

namespace brevanox {
class MapData;
}

namespace brevanox::match_format {

inline constexpr std::array<std::string_view, 4> IDS = {"duel", "ffa3", "ffa4", "teams"};
// The formats offered for new matches and public rooms.
inline constexpr std::array<std::string_view, 3> SELECTABLE = {"duel", "ffa3", "ffa4"};
// Titles in IDS order.
inline constexpr std::array<std::string_view, 4> TITLES = {
    "1 ضد 1",
    "ثلاثي · كل لاعب لنفسه",
    "لعب رباعي · اختر فريقك",
    "2 ضد 2 · مباراة محفوظة",
};
// Seat colours by seat index, RGB hexadecimal.
inline constexpr std::array<std::string_view, 4> COLORS = {"74d6bb", "e99278", "b6a0ee", "e1bd7f"};

// The plain field's deployment grid.
inline constexpr int PLAIN_CELLS = 25;
inline constexpr int PLAIN_COLUMNS = 5;

// Seats: 2 for "duel", 3 for "ffa3", 4 for every other text.
int count(std::string_view format);

// Default team of each seat: 0, 0, 1, 1 for "teams", else 0 .. count - 1.
std::vector<int> teams(std::string_view format);

// Whether `value` (a JSON list, as stored or received) is an acceptable team
// list: count(format) whole numbers from 0 to count - 1; outside "ffa4" equal
// to teams(format); in "ffa4" at least two distinct teams when opponents are
// required.
bool valid_teams(std::string_view format, const nlohmann::json& value, bool require_opponents = true);

// The title of a format of IDS; "" for any other text.
std::string_view title(std::string_view format);

// Titles of SELECTABLE, in its order.
std::vector<std::string_view> selectable_titles();

// Field size in field units: the plain field's, or for a battlefield other
// than "" the catalogue's.
FieldPoint bounds(std::string_view format);
FieldPoint bounds(const MapData& maps, std::string_view format, std::string_view battlefield);

// Field point of seat `owner`'s deployment cell: the plain field's grid
// (cells 0 to 24), or for a battlefield other than "" the catalogue's.
FieldPoint spawn(std::string_view format, int cell, int owner);
FieldPoint spawn(const MapData& maps, std::string_view format, int cell, int owner, std::string_view battlefield);

}  // namespace brevanox::match_format
