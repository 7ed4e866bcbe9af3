// The map manifests are read once per run, so each broken package is checked
// in a child process of its own: the fault is reported by file and entry, and
// the maps answer neutrally (no layout, no cells, no obstacles, a finite
// camera) while the fixed geometry stays.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/core/package.h"
#include "rules/maps/supplied_maps32.h"
#include "rules/maps/triangular_maps42.h"

namespace brevanox {
namespace {

namespace fs = std::filesystem;
namespace sm = supplied_maps32;
namespace tri = triangular_maps42;

std::string source(std::string_view path) {
  package::set_root(BREVANOX_SOURCE_DIR);
  return *package::read(path);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A package root holding the given manifests (none where nullopt).
fs::path fixture_root(const std::string& name, const std::optional<std::string>& image_maps,
                      const std::optional<std::string>& three_player) {
  const fs::path root = fs::temp_directory_path() / ("brevanox_maps_" + std::to_string(::getpid()) + "_" + name);
  fs::remove_all(root);
  fs::create_directories(root / "assets" / "battlefields32");
  fs::create_directories(root / "assets" / "battlefields42");
  if (image_maps) std::ofstream(root / sm::MANIFEST_PATH, std::ios::binary) << *image_maps;
  if (three_player) std::ofstream(root / tri::MANIFEST_PATH, std::ios::binary) << *three_player;
  return root;
}

bool image_maps_refused(const std::string& entry) {
  const std::string error = sm::manifest_error();
  bool ok = error.find(sm::MANIFEST_PATH) != std::string::npos;
  ok = ok && (entry.empty() || error.find(entry) != std::string::npos);
  for (const auto id : sm::IDS) {
    ok = ok && sm::definition(id).empty() && sm::obstacles(id, "duel").empty() && sm::image_path(id).empty();
    ok = ok && sm::placement_count(id, "duel", 0) == 0 && sm::spawn(id, "ffa4", 0, 0) == FieldPoint{-1, -1};
    ok = ok && sm::zone(id, "duel", 0) == FieldRect{} && sm::bounds(id, "duel") == FieldPoint{};
    ok = ok && std::isfinite(sm::camera_elevation(id)) && sm::camera_elevation(id) == std::atan(1.0);
  }
  // The three-player maps keep their own size, camera and cells.
  ok = ok && sm::bounds("triangular41_desert_arena", "ffa3") == FieldPoint{3000, 1500};
  ok = ok && std::abs(sm::camera_elevation("triangular41_desert_arena") - std::asin(1024.0 / 1182.0)) < 1e-12;
  ok = ok && sm::placement_count("triangular41_desert_arena", "ffa3", 2) == 61;
  ok = ok && sm::definition("triangular41_desert_arena").obstacles.empty();
  return ok;
}

bool three_player_refused(const std::string& entry) {
  const std::string error = tri::manifest_error();
  bool ok = error.find(tri::MANIFEST_PATH) != std::string::npos;
  ok = ok && (entry.empty() || error.find(entry) != std::string::npos);
  for (const auto id : tri::CURRENT_IDS) {
    ok = ok && tri::definition(id).empty() && tri::obstacles(id).empty() && sm::image_path(id).empty();
    ok = ok && sm::placement_count(id, "ffa3", 1) == 55 && tri::anchors(0, id)[0] == FieldPoint{250, 1284};
  }
  return ok;
}

enum class Broken { image_maps, three_player };

[[noreturn]] void check(const fs::path& root, Broken which, const std::string& entry) {
  package::set_root(root);
  bool ok = false;
  if (which == Broken::image_maps) {
    ok = image_maps_refused(entry) && tri::manifest_error().empty() && !tri::obstacles("triangular42_swamp_huts").empty();
  } else {
    ok = three_player_refused(entry) && sm::manifest_error().empty() && sm::placement_count(sm::IDS[0], "duel", 0) >= 48;
  }
  std::exit(ok ? 0 : 1);
}

TEST(MapManifestsBroken, PackagingErrorsNameTheFileAndEntry) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string image_maps = source(sm::MANIFEST_PATH);
  const std::string three_player = source(tri::MANIFEST_PATH);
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
    const fs::path root = fixture_root(c.name, c.image_maps, c.three_player);
    EXPECT_EXIT(check(root, c.which, c.entry), ::testing::ExitedWithCode(0), "") << c.name;
    fs::remove_all(root);
  }
}

}  // namespace
}  // namespace brevanox
