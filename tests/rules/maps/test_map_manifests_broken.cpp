// The map manifests are read once per run, so each broken package is checked
// in a child process of its own: the fault is reported by file and entry, and
// the maps answer neutrally (no layout, no cells, no obstacles, a finite
// camera) while the fixed geometry stays.
#include <cmath>
#include <cstdio>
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

// The names of the conditions that fail, so a failing child says which.
struct checks {
  std::string failed;
  void operator()(bool ok, const std::string& what) {
    if (!ok) failed += what + "; ";
  }
};

void image_maps_refused(checks& expect, const std::string& entry) {
  const std::string error = sm::manifest_error();
  expect(error.find(sm::MANIFEST_PATH) != std::string::npos, "the error names the file: " + error);
  expect(entry.empty() || error.find(entry) != std::string::npos, "the error names " + entry + ": " + error);
  for (const auto id : sm::IDS) {
    const std::string map{id};
    expect(sm::definition(id).empty(), map + " has no layout");
    expect(sm::obstacles(id, "duel").empty(), map + " has no obstacles");
    expect(sm::image_path(id).empty(), map + " has no picture");
    expect(sm::placement_count(id, "duel", 0) == 0, map + " has no cells");
    expect(sm::spawn(id, "ffa4", 0, 0) == FieldPoint{-1, -1}, map + " spawns nowhere");
    expect(sm::zone(id, "duel", 0) == FieldRect{}, map + " has no zone");
    expect(sm::bounds(id, "duel") == FieldPoint{}, map + " has no size");
    expect(std::isfinite(sm::camera_elevation(id)) && sm::camera_elevation(id) == std::atan(1.0),
           map + " keeps a finite camera");
  }
  // The three-player maps keep their own size, camera and cells.
  expect(sm::bounds("triangular41_desert_arena", "ffa3") == FieldPoint{3000, 1500}, "three-player size");
  expect(std::abs(sm::camera_elevation("triangular41_desert_arena") - std::asin(1024.0 / 1182.0)) < 1e-12,
         "three-player camera");
  expect(sm::placement_count("triangular41_desert_arena", "ffa3", 2) == 61, "three-player cells");
  expect(sm::definition("triangular41_desert_arena").obstacles.empty(), "older three-player map without obstacles");
}

void three_player_refused(checks& expect, const std::string& entry) {
  const std::string error = tri::manifest_error();
  expect(error.find(tri::MANIFEST_PATH) != std::string::npos, "the error names the file: " + error);
  expect(entry.empty() || error.find(entry) != std::string::npos, "the error names " + entry + ": " + error);
  for (const auto id : tri::CURRENT_IDS) {
    const std::string map{id};
    expect(tri::definition(id).empty(), map + " has no layout");
    expect(tri::obstacles(id).empty(), map + " has no obstacles");
    expect(sm::image_path(id).empty(), map + " has no picture");
    expect(sm::placement_count(id, "ffa3", 1) == 55, map + " keeps its cells");
    expect(tri::anchors(0, id)[0] == FieldPoint{250, 1284}, map + " keeps its anchors");
  }
}

enum class Broken { image_maps, three_player };

[[noreturn]] void check(const fs::path& root, Broken which, const std::string& entry) {
  package::set_root(root);
  checks expect;
  if (which == Broken::image_maps) {
    image_maps_refused(expect, entry);
    expect(tri::manifest_error().empty(), "the three-player manifest still reads");
    expect(!tri::obstacles("triangular42_swamp_huts").empty(), "the three-player maps keep their obstacles");
  } else {
    three_player_refused(expect, entry);
    expect(sm::manifest_error().empty(), "the image-map manifest still reads");
    expect(sm::placement_count(sm::IDS[0], "duel", 0) >= 48, "the image maps keep their cells");
  }
  if (!expect.failed.empty()) std::fprintf(stderr, "failed: %s\n", expect.failed.c_str());
  std::exit(expect.failed.empty() ? 0 : 1);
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
