// A broken map manifest is reported by file and entry, and the maps answer
// neutrally (no layout, no cells, no obstacles, a finite camera) while the
// fixed geometry stays.
#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "rules/maps/map_data.h"
#include "rules/maps/supplied_maps32.h"
#include "rules/maps/triangular_maps42.h"
#include "support_maps.h"

namespace brevanox {
namespace {

namespace sm = supplied_maps32;
namespace tri = triangular_maps42;

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

bool image_maps_refused(const MapData& m, const std::string& entry) {
  const std::string error = m.image_layouts_error();
  bool ok = error.find(sm::MANIFEST_PATH) != std::string::npos;
  ok = ok && (entry.empty() || error.find(entry) != std::string::npos);
  for (const auto id : sm::IDS) {
    ok = ok && sm::definition(m, id).empty() && sm::obstacles(m, id, "duel").empty() && sm::image_path(m, id).empty();
    ok = ok && sm::placement_count(m, id, "duel", 0) == 0 && sm::spawn(m, id, "ffa4", 0, 0) == FieldPoint{-1, -1};
    ok = ok && sm::zone(m, id, "duel", 0) == FieldRect{} && sm::bounds(m, id, "duel") == FieldPoint{};
    ok = ok && std::isfinite(sm::camera_elevation(m, id)) && sm::camera_elevation(m, id) == std::atan(1.0);
  }
  // The three-player maps keep their own size, camera and cells.
  ok = ok && sm::bounds(m, "triangular41_desert_arena", "ffa3") == FieldPoint{3000, 1500};
  ok = ok && std::abs(sm::camera_elevation(m, "triangular41_desert_arena") - std::asin(1024.0 / 1182.0)) < 1e-12;
  ok = ok && sm::placement_count(m, "triangular41_desert_arena", "ffa3", 2) == 61;
  ok = ok && sm::definition(m, "triangular41_desert_arena").obstacles.empty();
  return ok;
}

bool three_player_refused(const MapData& m, const std::string& entry) {
  const std::string error = m.three_player_layouts_error();
  bool ok = error.find(tri::MANIFEST_PATH) != std::string::npos;
  ok = ok && (entry.empty() || error.find(entry) != std::string::npos);
  for (const auto id : tri::CURRENT_IDS) {
    ok = ok && tri::definition(m, id).empty() && tri::obstacles(m, id).empty() && sm::image_path(m, id).empty();
    ok = ok && sm::placement_count(m, id, "ffa3", 1) == 55 && tri::anchors(0, id)[0] == FieldPoint{250, 1284};
  }
  return ok;
}

enum class Broken { image_maps, three_player };

bool check(const MapData& m, Broken which, const std::string& entry) {
  if (which == Broken::image_maps) {
    return image_maps_refused(m, entry) && m.three_player_layouts_error().empty() &&
           !tri::obstacles(m, "triangular42_swamp_huts").empty();
  }
  return three_player_refused(m, entry) && m.image_layouts_error().empty() &&
         sm::placement_count(m, sm::IDS[0], "duel", 0) >= 48;
}

TEST(MapManifestsBroken, PackagingErrorsNameTheFileAndEntry) {
  const std::string image_maps = *testing_support::packaged_manifests().image_layouts;
  const std::string three_player = *testing_support::packaged_manifests().three_player_layouts;
  struct Case {
    std::string name;
    std::optional<std::string> image_maps;
    std::optional<std::string> three_player;
    Broken which;
    std::string entry;
  };
  const Case cases[] = {
      {"image_missing", std::nullopt, three_player, Broken::image_maps, ""},
      {"image_empty", std::string{}, three_player, Broken::image_maps, ""},
      {"image_cut", image_maps.substr(0, image_maps.size() / 2), three_player, Broken::image_maps, ""},
      {"image_key", replaced(image_maps, "\"pixels\"", "\"pixel\""), three_player, Broken::image_maps,
       "supplied32_desert_arena"},
      {"image_ratio", replaced(image_maps, "[1024, 1393]", "[1024, 4000]"), three_player, Broken::image_maps,
       "supplied32_desert_arena"},
      {"tri_missing", image_maps, std::nullopt, Broken::three_player, ""},
      {"tri_version", image_maps, replaced(three_player, "\"version\": 1", "\"version\": 2"), Broken::three_player,
       "version"},
      {"tri_array", image_maps, std::string{"[]"}, Broken::three_player, ""},
      {"tri_key", image_maps, replaced(three_player, "\"uv_vertices\"", "\"uv\""), Broken::three_player,
       "triangular42_desert_arena"},
  };
  for (const auto& c : cases) {
    const auto maps =
        MapData::from_bytes({testing_support::packaged_manifests().sizes, c.image_maps, c.three_player});
    EXPECT_TRUE(check(*maps, c.which, c.entry)) << c.name;
  }
}

}  // namespace
}  // namespace brevanox
