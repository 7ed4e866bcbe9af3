#pragma once
// The battlefield catalogue: every map id with its title and kind, and the
// geometry of each map (field size, formation cells, cell points, deployment
// zones, fixed obstacles, the placement check). The older prop maps are
// computed here; every question about an image map or a three-player map is
// handed to supplied_maps32.
//
// The older maps' props are sized by the packaged manifest MODELS_PATH, which
// reaches the queries in the MapData they are handed. When it is missing or
// broken (MapData::sizes_error), the older maps refuse to compute from it: no
// props, no obstacles, and no cell of theirs is clear.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/maps/field_obstacle.h"
#include "rules/maps/map_geometry.h"

namespace brevanox {
class MapData;
}

namespace brevanox::battlefields {

inline constexpr std::array<std::string_view, 25> IDS = {
    "desert_arena",
    "military_base",
    "painted_forest",
    "swamp",
    "pine_forest",
    "desert_village",
    "stylized_forest",
    "supplied32_desert_arena",
    "supplied32_military_base",
    "supplied32_painted_forest",
    "supplied32_swamp_huts",
    "supplied32_desert_village",
    "supplied32_colorful_forest",
    "triangular41_desert_arena",
    "triangular41_military_base",
    "triangular41_painted_forest",
    "triangular41_swamp_huts",
    "triangular41_desert_village",
    "triangular41_colorful_forest",
    "triangular42_desert_arena",
    "triangular42_military_base",
    "triangular42_painted_forest",
    "triangular42_swamp_huts",
    "triangular42_desert_village",
    "triangular42_colorful_forest",
};

// Titles in IDS order; a three-player map carries its base map's title.
inline constexpr std::array<std::string_view, 25> TITLES = {
    "ساحة الصحراء",     "القاعدة العسكرية", "الغابة المرسومة",  "مستنقع الأكواخ",
    "غابة الصنوبر",     "القرية الصحراوية", "الغابة الملوّنة",
    "ساحة الصحراء",     "القاعدة العسكرية", "الغابة المرسومة",  "مستنقع الأكواخ",
    "القرية الصحراوية", "الغابة الملوّنة",
    "ساحة الصحراء",     "القاعدة العسكرية", "الغابة المرسومة",  "مستنقع الأكواخ",
    "القرية الصحراوية", "الغابة الملوّنة",
    "ساحة الصحراء",     "القاعدة العسكرية", "الغابة المرسومة",  "مستنقع الأكواخ",
    "القرية الصحراوية", "الغابة الملوّنة",
};

// The older prop maps: the first seven of IDS and TITLES.
inline constexpr std::array<std::string_view, 7> LEGACY_IDS = {
    IDS[0], IDS[1], IDS[2], IDS[3], IDS[4], IDS[5], IDS[6]};
inline constexpr std::array<std::string_view, 7> LEGACY_TITLES = {
    TITLES[0], TITLES[1], TITLES[2], TITLES[3], TITLES[4], TITLES[5], TITLES[6]};

// The maps offered when a match or a room is set up: the six image maps.
inline constexpr std::array<std::string_view, 6> SELECTABLE_IDS = {
    IDS[7], IDS[8], IDS[9], IDS[10], IDS[11], IDS[12]};

enum class Kind {
  plain,               // ""
  legacy,              // the older prop maps
  supplied,            // the image maps
  triangular_older,    // "triangular41_..."
  triangular_current,  // "triangular42_..."
  unknown,             // outside the catalogue; answers like a legacy map without props
};

// The models of one older prop map: the solid centre prop, then the scenery
// models used in turn (the first `scenery_count` of `scenery`).
struct MapModels {
  std::string_view map;
  std::string_view centre;
  std::array<std::string_view, 3> scenery;
  int scenery_count = 0;
};

inline constexpr std::array<MapModels, 7> MODELS = {{
    {"desert_arena", "arena_block", {"arena_crate"}, 1},
    {"military_base", "military_hangar", {"military_tent", "military_tower"}, 2},
    {"painted_forest", "painted_house", {"painted_trees", "painted_well"}, 2},
    {"swamp", "swamp_shack", {"swamp_tree"}, 1},
    {"pine_forest", "pine_settlement", {}, 0},
    {"desert_village", "village_house", {"village_tower"}, 1},
    {"stylized_forest", "nature_rock", {"nature_maple", "nature_tree", "nature_flowers"}, 3},
}};

// Every model the manifest must size.
inline constexpr std::array<std::string_view, 17> MODEL_IDS = {
    "arena_block",   "arena_crate",   "military_hangar", "military_tent",   "military_tower",
    "painted_house", "painted_trees", "painted_well",    "swamp_shack",     "swamp_tree",
    "pine_settlement", "village_house", "village_tower", "nature_rock",     "nature_maple",
    "nature_tree",   "nature_flowers",
};

inline constexpr std::string_view MODELS_PATH = "assets/battlefields/models.json";
inline constexpr std::size_t MODELS_MAX_BYTES = 64 * 1024;

// Clearance of a deployed group's box around its cell point.
inline constexpr FieldPoint PLACEMENT_CLEARANCE = {60, 40};

// One 3D prop of an older prop map.
struct PropPlacement {
  FieldPoint point;  // field units; scenery lies outside the field
  std::string model;
  bool solid = false;  // centre props, which are also obstacles
  float scale = 1.0f;
  float angle = 0.0f;  // radians about the vertical axis
  friend bool operator==(const PropPlacement&, const PropPlacement&) = default;
};

// A model's size at scale 1 in world units of the 3D view (x across, y up,
// z in depth).
struct ModelDimensions {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  friend bool operator==(const ModelDimensions&, const ModelDimensions&) = default;
};

using SizeTable = std::map<std::string, ModelDimensions, std::less<>>;

Kind kind(std::string_view id);

// True for "" and every id of IDS.
bool valid(std::string_view id);
// 25 for "", 48 for any other text.
int cells(std::string_view id);
// 5 for "", 8 for any other text.
int columns(std::string_view id);
// The seat's placement cells: the anchor count on image and three-player
// maps, else cells(id).
int placement_cells(const MapData& maps, std::string_view id, std::string_view format, int owner);

// Field size; the older-map size for every id that is not supplied, "" included.
FieldPoint field_bounds(const MapData& maps, std::string_view format, std::string_view id = "");
// Field point of a formation cell; the older-map grid for every id that is
// not supplied, "" included.
FieldPoint spawn(const MapData& maps, std::string_view format, int cell, int owner, std::string_view id = "");
// The seat's deployment zone; the older-map zones for every id that is not supplied.
FieldRect zone(const MapData& maps, std::string_view format, int owner, std::string_view id = "");

// Props of an older prop map, centre props first; empty for every other id.
std::vector<PropPlacement> placements(const MapData& maps, std::string_view id, std::string_view format);
// Fixed obstacles: one per solid prop on an older map, the supplied module's
// on image and three-player maps, none otherwise.
std::vector<FieldObstacle> obstacles(const MapData& maps, std::string_view id, std::string_view format);
// Whether the seat may deploy a group on the cell.
bool placement_clear(const MapData& maps, std::string_view id, std::string_view format, int owner, int cell);

// A model's size from the size manifest; zeros for a model the table lacks.
ModelDimensions dimensions(const MapData& maps, std::string_view model);

// Titles of SELECTABLE_IDS, in order.
std::vector<std::string_view> selectable_titles();

// Reads a size manifest: a JSON array of {"id": text, "dimensions": [x, y, z]}
// with positive finite numbers, ids unique. Refuses the whole manifest on any
// fault, with the reason in `why`. Does not check that MODEL_IDS are present.
std::optional<SizeTable> parse_sizes(std::string_view bytes, std::string* why = nullptr);

// parse_sizes, then every model of MODEL_IDS must be present.
std::optional<SizeTable> parse_manifest(std::string_view bytes, std::string* why = nullptr);

// "" when a table built in memory sizes every model of MODEL_IDS with
// positive finite numbers; else the fault.
std::string sizes_fault(const SizeTable& table);

}  // namespace brevanox::battlefields
