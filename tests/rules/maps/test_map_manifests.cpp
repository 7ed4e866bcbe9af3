// Data checks over the authored map manifests, and the strict readers'
// refusals of broken ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "rules/maps/supplied_maps32.h"
#include "rules/maps/terrain_shape42.h"
#include "rules/maps/triangular_maps42.h"
#include "support_maps.h"

namespace brevanox {
namespace {

namespace sm = supplied_maps32;
namespace tri = triangular_maps42;
using nlohmann::json;

constexpr FieldPoint PLACEMENT = {60, 40};
constexpr FieldPoint VEHICLE = {50, 35};
constexpr FieldPoint INFANTRY = {22, 13};
const std::vector<std::pair<std::string, int>> FORMATS = {{"duel", 2}, {"ffa3", 3}, {"ffa4", 4}, {"teams", 4}};

class MapManifests : public ::testing::Test {
 protected:
  static json authored(std::string_view path) {
    const auto& bytes = testing_support::packaged_manifests();
    if (path == supplied_maps32::MANIFEST_PATH) return json::parse(*bytes.image_layouts);
    return json::parse(*bytes.three_player_layouts);
  }
};

bool inside(const FieldRect& r, FieldPoint p) {
  return r.position.x <= p.x && p.x < r.position.x + r.size.x && r.position.y <= p.y && p.y < r.position.y + r.size.y;
}

bool touches_any(FieldPoint p, FieldPoint clearance, const std::vector<FieldObstacle>& obstacles) {
  return std::any_of(obstacles.begin(), obstacles.end(),
                     [&](const FieldObstacle& o) { return terrain_shape42::point_hit(p, clearance, o); });
}

TEST_F(MapManifests, ImageMapsMeetTheirRules) {
  ASSERT_EQ(testing_support::packaged_maps()->image_layouts_error(), "");
  std::vector<std::vector<SuppliedObstacle>> distinct;
  for (const auto id : sm::IDS) {
    const auto layout = sm::definition(*testing_support::packaged_maps(), id);
    ASSERT_FALSE(layout.empty()) << id;
    EXPECT_GE(layout.obstacles.size(), 3u) << id;
    EXPECT_EQ(std::count(distinct.begin(), distinct.end(), layout.obstacles), 0) << id << " repeats a layout";
    distinct.push_back(layout.obstacles);
    const double sine = layout.bounds.x / (2.0 * layout.bounds.y * layout.pixels.x / layout.pixels.y);
    EXPECT_LE(sine, 1.0) << id;
    EXPECT_DOUBLE_EQ(sm::camera_elevation(*testing_support::packaged_maps(), id), std::asin(sine)) << id;
    EXPECT_FALSE(layout.image.empty()) << id;
    const auto obstacles = sm::obstacles(*testing_support::packaged_maps(), id, "duel");
    EXPECT_EQ(obstacles.size(), layout.obstacles.size() + 4) << id;
    for (const auto& [format, seats] : FORMATS) {
      std::set<std::pair<int, int>> taken;
      for (int s = 0; s < seats; ++s) {
        const auto cells = sm::anchors(*testing_support::packaged_maps(), id, format, s);
        EXPECT_GE(cells.size(), 48u) << id << " " << format << " " << s;
        EXPECT_LE(cells.size(), 80u);
        const auto zone = sm::zone(*testing_support::packaged_maps(), id, format, s);
        for (const auto p : cells) {
          EXPECT_TRUE(inside(zone, p)) << id << " " << format << " " << s;
          EXPECT_FALSE(touches_any(p, PLACEMENT, obstacles)) << id << " " << format << " " << s;
          EXPECT_TRUE(taken.insert({p.x, p.y}).second) << id << " " << format << " shares " << p.x << "," << p.y;
        }
      }
    }
  }
}

// ---- Routes on the current three-player maps -----------------------------

// Squared distance in the plane where y is doubled.
double plane_sq(FieldPoint a, FieldPointF b) {
  const double dx = a.x - static_cast<double>(b.x);
  const double dy = 2.0 * (a.y - static_cast<double>(b.y));
  return dx * dx + dy * dy;
}

// The three stretches of the field's sides between two seats' corners.
std::vector<FieldPointF> side_middles() {
  std::vector<FieldPointF> middles;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto a = tri::VERTICES[i];
    const auto b = tri::VERTICES[(i + 1) % 3];
    middles.push_back({(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f});
  }
  return middles;
}

// How many of the three pairs of seats reach each other over a grid of free
// points, where a point is free when a box of the clearance stands in the
// field triangle, touches no obstacle and is not `forbidden`.
int connected_pairs(const std::vector<FieldObstacle>& obstacles, FieldPoint clearance,
                    const std::function<bool(FieldPoint)>& forbidden) {
  constexpr int STEP = 15;
  constexpr int NX = 3000 / STEP + 1;
  constexpr int NY = 1500 / STEP + 1;
  auto free = [&](int i, int j) {
    const FieldPoint p = {i * STEP, j * STEP};
    return tri::contains(p, clearance) && !touches_any(p, clearance, obstacles) && !forbidden(p);
  };
  auto index = [](int i, int j) { return static_cast<std::size_t>(j * NX + i); };
  std::vector<int> label(static_cast<std::size_t>(NX * NY), -1);
  std::vector<int> seat_label;
  for (int s = 0; s < 3; ++s) {
    const FieldPointF c = tri::centre(s);
    const int si = static_cast<int>(std::lround(c.x / STEP));
    const int sj = static_cast<int>(std::lround(c.y / STEP));
    if (!free(si, sj)) {
      seat_label.push_back(-2 - s);
      continue;
    }
    if (label[index(si, sj)] < 0) {
      std::deque<std::pair<int, int>> queue = {{si, sj}};
      label[index(si, sj)] = s;
      while (!queue.empty()) {
        const auto [i, j] = queue.front();
        queue.pop_front();
        for (const auto& [di, dj] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
          const int ni = i + di;
          const int nj = j + dj;
          if (ni < 0 || nj < 0 || ni >= NX || nj >= NY || label[index(ni, nj)] >= 0 || !free(ni, nj)) continue;
          label[index(ni, nj)] = s;
          queue.push_back({ni, nj});
        }
      }
    }
    seat_label.push_back(label[index(si, sj)]);
  }
  return static_cast<int>(seat_label[0] == seat_label[1]) + static_cast<int>(seat_label[0] == seat_label[2]) +
         static_cast<int>(seat_label[1] == seat_label[2]);
}

TEST_F(MapManifests, ThreePlayerMapsMeetTheirRules) {
  ASSERT_EQ(testing_support::packaged_maps()->three_player_layouts_error(), "");
  std::vector<std::vector<TriangularObstacle>> distinct;
  const auto middles = side_middles();
  // The middle: within 450 of the centre; the sides: within 420 of the middle
  // of a side, so that each reaches to 430 from the centre.
  auto in_middle = [](FieldPoint p) { return plane_sq(p, tri::CENTRE) <= 450.0 * 450.0; };
  auto in_sides = [&](FieldPoint p) {
    return std::any_of(middles.begin(), middles.end(), [&](FieldPointF m) { return plane_sq(p, m) <= 420.0 * 420.0; });
  };
  for (const auto id : tri::CURRENT_IDS) {
    const auto layout = tri::definition(*testing_support::packaged_maps(), id);
    ASSERT_FALSE(layout.image.empty()) << id;
    ASSERT_EQ(layout.uv_vertices.size(), 3u) << id;
    ASSERT_FALSE(layout.obstacles.empty()) << id;
    EXPECT_EQ(std::count(distinct.begin(), distinct.end(), layout.obstacles), 0) << id << " repeats a layout";
    distinct.push_back(layout.obstacles);
    const auto obstacles = tri::obstacles(*testing_support::packaged_maps(), id);
    EXPECT_EQ(obstacles.size(), layout.obstacles.size()) << id << ": every outline has three or more points";
    for (int s = 0; s < 3; ++s) {
      for (const auto p : tri::anchors(s, id)) EXPECT_FALSE(touches_any(p, PLACEMENT, obstacles)) << id << " " << s;
    }
    const auto mode = tri::route_mode(id);
    // "open": every pair meets both along the sides and through the middle;
    // "center": no pair meets without the middle; "outer": none through it.
    const int through_sides = connected_pairs(obstacles, mode == "center" ? INFANTRY : VEHICLE, in_middle);
    const int through_middle = connected_pairs(obstacles, mode == "outer" ? INFANTRY : VEHICLE, in_sides);
    EXPECT_EQ(through_sides, mode == "center" ? 0 : 3) << id << " is \"" << mode << "\"";
    EXPECT_EQ(through_middle, mode == "outer" ? 0 : 3) << id << " is \"" << mode << "\"";
    EXPECT_EQ(connected_pairs(obstacles, VEHICLE, [](FieldPoint) { return false; }), 3) << id;
  }
}

TEST_F(MapManifests, RouteCheckSeesAnEmptyMapAsOpen) {
  auto none = [](FieldPoint) { return false; };
  EXPECT_EQ(connected_pairs({}, VEHICLE, none), 3);
  // Forbidding everything but the seats' own triangles cuts them apart.
  EXPECT_EQ(0, connected_pairs({}, VEHICLE, [](FieldPoint p) {
    return !tri::deployment_contains(p, 0) && !tri::deployment_contains(p, 1) && !tri::deployment_contains(p, 2);
  }));
  // A wall across the bottom side between seats 0 and 1 parts them there.
  FieldObstacle wall;
  wall.x = 1500;
  wall.y = 1200;
  wall.obstacle_x = 40;
  wall.obstacle_y = 200;
  EXPECT_EQ(connected_pairs({wall}, INFANTRY, [](FieldPoint p) { return p.y < 1100; }), 0);
}

// ---- Strict readers ---------------------------------------------------------

struct Broken {
  std::string name;
  std::function<void(json&)> edit;
  std::vector<std::string> named;  // texts the reason must hold
};

void expect_refused(const json& good, const std::vector<Broken>& cases,
                    const std::function<bool(const std::string&, std::string*)>& parses) {
  std::string why;
  ASSERT_TRUE(parses(good.dump(), &why)) << why;
  for (const auto& c : cases) {
    json doc = good;
    c.edit(doc);
    why.clear();
    EXPECT_FALSE(parses(doc.dump(), &why)) << c.name;
    for (const auto& text : c.named) EXPECT_NE(why.find(text), std::string::npos) << c.name << ": " << why;
  }
  // A repeated key, which a lenient reader would take the last of.
  const std::string first = good.items().begin().key();
  const std::string repeated = "{\"" + first + "\": " + good[first].dump() + ", " + good.dump().substr(1);
  const std::string deep = std::string(40, '[') + std::string(40, ']');
  for (const std::string& bytes : {std::string{}, std::string{"{"}, std::string{"[1, 2]"}, std::string{"null"},
                                   std::string{"\"text\""}, repeated, deep}) {
    EXPECT_FALSE(parses(bytes, &why)) << bytes.substr(0, 60);
  }
}

TEST_F(MapManifests, ImageMapReaderRefusesBrokenManifests) {
  const json good = authored(sm::MANIFEST_PATH);
  const std::string swamp = "supplied32_swamp_huts";
  const std::vector<Broken> cases = {
      {"entry missing", [&](json& d) { d.erase(swamp); }, {swamp, "no entry"}},
      {"unknown map", [](json& d) { d["supplied32_moon"] = d["supplied32_swamp_huts"]; }, {"supplied32_moon"}},
      {"key missing", [&](json& d) { d[swamp].erase("image"); }, {swamp, "\"image\""}},
      {"key unexpected", [&](json& d) { d[swamp]["title"] = "x"; }, {swamp, "\"title\""}},
      {"bounds fractional", [&](json& d) { d[swamp]["bounds"][0] = 2400.5; }, {swamp, "bounds"}},
      {"bounds text", [&](json& d) { d[swamp]["bounds"][1] = "1600"; }, {swamp, "bounds"}},
      {"bounds zero", [&](json& d) { d[swamp]["bounds"] = json::array({0, 1600}); }, {swamp, "bounds"}},
      {"pixels short", [&](json& d) { d[swamp]["pixels"] = json::array({1024}); }, {swamp, "pixels"}},
      {"playable beyond", [&](json& d) { d[swamp]["playable_bounds"][2] = 0.99; }, {swamp, "playable_bounds"}},
      {"playable truth", [&](json& d) { d[swamp]["playable_bounds"][0] = true; }, {swamp, "playable_bounds"}},
      {"image empty", [&](json& d) { d[swamp]["image"] = ""; }, {swamp, "image"}},
      {"obstacle rect missing", [&](json& d) { d[swamp]["obstacles"][1].erase("rect"); }, {swamp, "obstacle 1", "\"rect\""}},
      {"obstacle rect negative", [&](json& d) { d[swamp]["obstacles"][0]["rect"][0] = -0.1; }, {swamp, "obstacle 0"}},
      {"two obstacles",
       [&](json& d) {
         auto& list = d[swamp]["obstacles"];
         list.erase(list.begin() + 2, list.end());
       },
       {swamp, "three obstacles"}},
      {"elevation undefined", [&](json& d) { d[swamp]["pixels"] = json::array({1024, 4096}); }, {swamp, "elevation"}},
      {"anchors blocked",
       [&](json& d) { d[swamp]["obstacles"].push_back({{"id", "flood"}, {"rect", {0.05, 0.55, 0.9, 0.3}}}); },
       {swamp, "duel seat 0", std::string{sm::TOO_FEW_ANCHORS}}},
  };
  expect_refused(good, cases, [](const std::string& bytes, std::string* why) {
    return sm::parse_layouts(bytes, why).has_value();
  });

  // Numbers arrive as JSON numbers: whole floats are whole bounds.
  json floats = good;
  for (auto& size : floats[swamp]["bounds"]) size = size.get<double>();
  EXPECT_EQ(sm::parse_layouts(floats.dump()), sm::parse_layouts(good.dump()));
}

TEST_F(MapManifests, ThreePlayerReaderRefusesBrokenManifests) {
  const json good = authored(tri::MANIFEST_PATH);
  const std::string swamp = "triangular42_swamp_huts";
  auto first_outline = [&](json& d) -> json& { return d["maps"][swamp]["obstacles"][0]["polygon"]; };
  const std::vector<Broken> cases = {
      {"version 2", [](json& d) { d["version"] = 2; }, {"version"}},
      {"version text", [](json& d) { d["version"] = "1"; }, {"version"}},
      {"version 1.5", [](json& d) { d["version"] = 1.5; }, {"version"}},
      {"maps missing", [](json& d) { d.erase("maps"); }, {"\"maps\""}},
      {"top key unexpected", [](json& d) { d["extra"] = 1; }, {"\"extra\""}},
      {"entry missing", [&](json& d) { d["maps"].erase(swamp); }, {swamp, "no entry"}},
      {"older id", [&](json& d) { d["maps"]["triangular41_swamp_huts"] = d["maps"][swamp]; }, {"triangular41_swamp_huts"}},
      {"uv missing", [&](json& d) { d["maps"][swamp].erase("uv_vertices"); }, {swamp, "uv_vertices"}},
      {"uv beyond", [&](json& d) { d["maps"][swamp]["uv_vertices"][1][0] = 1.2; }, {swamp, "uv_vertices"}},
      {"uv two pairs", [&](json& d) { d["maps"][swamp]["uv_vertices"].erase(2); }, {swamp, "uv_vertices"}},
      {"counter-clockwise",
       [&](json& d) {
         auto& poly = first_outline(d);
         std::reverse(poly.begin(), poly.end());
       },
       {swamp, "obstacle 0", "convex and clockwise"}},
      {"not convex",
       [&](json& d) { first_outline(d) = json::parse("[[100, 100], [200, 100], [150, 120], [200, 200], [100, 200]]"); },
       {swamp, "convex"}},
      {"vertex outside", [&](json& d) { first_outline(d)[0][0] = 3100; }, {swamp, "field point"}},
      {"vertex short", [&](json& d) { first_outline(d)[0] = json::array({5}); }, {swamp, "field point"}},
      {"id missing", [&](json& d) { d["maps"][swamp]["obstacles"][1].erase("id"); }, {swamp, "obstacle 1", "\"id\""}},
  };
  expect_refused(good, cases, [](const std::string& bytes, std::string* why) {
    return tri::parse_layouts(bytes, why).has_value();
  });

  json floats = good;
  floats["version"] = 1.0;
  EXPECT_EQ(tri::parse_layouts(floats.dump()), tri::parse_layouts(good.dump()));

  // An outline of two points is read, then dropped when obstacles are made,
  // and the next outline takes its uid.
  json doc = good;
  first_outline(doc) = json::parse("[[100, 100], [200, 200]]");
  const auto table = tri::parse_layouts(doc.dump());
  ASSERT_TRUE(table);
  const auto& layout = table->at(swamp);
  const auto made = tri::obstacles(layout);
  ASSERT_EQ(made.size(), layout.obstacles.size() - 1);
  EXPECT_EQ(made[0].uid, -1000);
  EXPECT_EQ(made[0].source_id, layout.obstacles[1].id);
}

}  // namespace
}  // namespace brevanox
