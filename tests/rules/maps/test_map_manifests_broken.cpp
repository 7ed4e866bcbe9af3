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

// Changes the first match only, on a by-value copy, so the caller's text stays whole for the other
// cases. When `from` is not found the text comes back as it was; the manifest would then still
// read, and check would report the missing error.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The names of the conditions that fail, so a failing case says which.
struct checks {
  // Collects rather than stops: a false condition appends its text and "; ", so one run lists the
  // failures together and an empty string means success.
  std::string failed;
  void operator()(bool ok, const std::string& what) {
    if (!ok) failed += what + "; ";
  }
};

void image_maps_refused(checks& expect, const MapData& m, const std::string& entry) {
  const std::string error = m.image_layouts_error();
  expect(error.find(sm::MANIFEST_PATH) != std::string::npos, "the error names the file: " + error);
  // An empty entry stands for a fault of the whole file, such as missing or cut text, where only
  // the file name is demanded. With an entry, the error must contain that text too.
  expect(entry.empty() || error.find(entry) != std::string::npos, "the error names " + entry + ": " + error);
  for (const auto id : sm::IDS) {
    const std::string map{id};
    expect(sm::definition(m, id).empty(), map + " has no layout");
    expect(sm::obstacles(m, id, "duel").empty(), map + " has no obstacles");
    expect(sm::image_path(m, id).empty(), map + " has no picture");
    expect(sm::placement_count(m, id, "duel", 0) == 0, map + " has no cells");
    expect(sm::spawn(m, id, "ffa4", 0, 0) == FieldPoint{-1, -1}, map + " spawns nowhere");
    expect(sm::zone(m, id, "duel", 0) == FieldRect{}, map + " has no zone");
    expect(sm::bounds(m, id, "duel") == FieldPoint{}, map + " has no size");
    // atan(1.0) is 45 degrees in radians, about 0.785. It is the fixed answer when the manifest
    // gives no picture ratio, and it is compared exactly.
    expect(std::isfinite(sm::camera_elevation(m, id)) && sm::camera_elevation(m, id) == std::atan(1.0),
           map + " keeps a finite camera");
  }
  // The three-player maps keep their own size, camera and cells.
  expect(sm::bounds(m, "triangular41_desert_arena", "ffa3") == FieldPoint{3000, 1500}, "three-player size");
  // Width over twice the height times the picture's ratio: 3000 / (2 * 1500 * 1182 / 1024) = 1024
  // / 1182, whose arcsine is about 1.048.
  expect(std::abs(sm::camera_elevation(m, "triangular41_desert_arena") - std::asin(1024.0 / 1182.0)) < 1e-12,
         "three-player camera");
  expect(sm::placement_count(m, "triangular41_desert_arena", "ffa3", 2) == 61, "three-player cells");
  // The older map's definition takes its obstacles from the matching image map, so refusing that
  // manifest empties the list while size, camera and cells remain.
  expect(sm::definition(m, "triangular41_desert_arena").obstacles.empty(), "older three-player map without obstacles");
}

void three_player_refused(checks& expect, const MapData& m, const std::string& entry) {
  const std::string error = m.three_player_layouts_error();
  expect(error.find(tri::MANIFEST_PATH) != std::string::npos, "the error names the file: " + error);
  expect(entry.empty() || error.find(entry) != std::string::npos, "the error names " + entry + ": " + error);
  for (const auto id : tri::CURRENT_IDS) {
    const std::string map{id};
    expect(tri::definition(m, id).empty(), map + " has no layout");
    expect(tri::obstacles(m, id).empty(), map + " has no obstacles");
    expect(sm::image_path(m, id).empty(), map + " has no picture");
    expect(sm::placement_count(m, id, "ffa3", 1) == 55, map + " keeps its cells");
    expect(tri::anchors(0, id)[0] == FieldPoint{250, 1284}, map + " keeps its anchors");
  }
}

enum class Broken { image_maps, three_player };

// "" when every condition holds, else the ones that failed.
std::string check(const MapData& m, Broken which, const std::string& entry) {
  checks expect;
  // Both branches test two things: the damaged manifest is refused with neutral answers, and the
  // untouched one has no error and still serves obstacles or cells. A fault spilling from one
  // manifest to the other would fail here.
  if (which == Broken::image_maps) {
    image_maps_refused(expect, m, entry);
    expect(m.three_player_layouts_error().empty(), "the three-player manifest still reads");
    expect(!tri::obstacles(m, "triangular42_swamp_huts").empty(), "the three-player maps keep their obstacles");
  } else {
    three_player_refused(expect, m, entry);
    expect(m.image_layouts_error().empty(), "the image-map manifest still reads");
    expect(sm::placement_count(m, sm::IDS[0], "duel", 0) >= 48, "the image maps keep their cells");
  }
  return expect.failed;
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
  // nullopt means no file at all, while std::string{} is a file with no bytes. The replaced cases
  // keep the syntax whole and spoil one key or value, so the reader must check contents as well.
  // Raising 1393 to 4000 drops width over height from about 0.74 to 0.26.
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
    // An empty result means success, so on a mismatch the output shows the failed conditions
    // beside the case name, and the loop goes on to the next case.
    EXPECT_EQ(check(*maps, c.which, c.entry), "") << c.name;
  }
}

}  // namespace
}  // namespace brevanox
