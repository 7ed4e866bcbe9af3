#include "rules/maps/battlefields.h"

#include <gtest/gtest.h>

#include "rules/format/match_format.h"
#include "support_maps.h"

namespace brevanox {
namespace {

using battlefields::Kind;

class Battlefields : public ::testing::Test {};

TEST_F(Battlefields, CatalogueAndKinds) {
  EXPECT_EQ(testing_support::packaged_maps()->sizes_error(), "");
  EXPECT_TRUE(battlefields::valid(""));
  for (const auto id : battlefields::IDS) EXPECT_TRUE(battlefields::valid(id)) << id;
  EXPECT_FALSE(battlefields::valid("nope"));
  EXPECT_FALSE(battlefields::valid("Swamp"));

  const std::pair<std::string_view, Kind> kinds[] = {
      {"", Kind::plain},
      {"stylized_forest", Kind::legacy},
      {"supplied32_swamp_huts", Kind::supplied},
      {"triangular41_colorful_forest", Kind::triangular_older},
      {"triangular42_desert_arena", Kind::triangular_current},
      {"plain", Kind::unknown},
  };
  for (const auto& [id, kind] : kinds) EXPECT_EQ(battlefields::kind(id), kind) << id;

  EXPECT_EQ(battlefields::cells(""), 25);
  EXPECT_EQ(battlefields::columns(""), 5);
  for (const auto id : {"swamp", "supplied32_swamp_huts", "triangular42_swamp_huts", "nope"}) {
    EXPECT_EQ(battlefields::cells(id), 48) << id;
    EXPECT_EQ(battlefields::columns(id), 8) << id;
  }
  EXPECT_EQ(battlefields::LEGACY_TITLES[4], "غابة الصنوبر");
  EXPECT_EQ(battlefields::TITLES[19], battlefields::TITLES[7]);
  EXPECT_EQ(battlefields::selectable_titles(),
            (std::vector<std::string_view>{"ساحة الصحراء", "القاعدة العسكرية", "الغابة المرسومة",
                                           "مستنقع الأكواخ", "القرية الصحراوية", "الغابة الملوّنة"}));
}

TEST_F(Battlefields, OlderMapGeometry) {
  struct Case {
    const char* format;
    int cell;
    int owner;
    FieldPoint point;
  };
  const Case spawns[] = {
      {"duel", 0, 0, {100, 810}},  {"duel", 47, 1, {1297, 70}},   {"ffa3", 0, 2, {600, 580}},
      {"ffa4", 9, 3, {1200, 492}}, {"ffa4", 15, 1, {1800, 1208}}, {"teams", 40, 0, {100, 1560}},
  };
  for (const auto& c : spawns) {
    EXPECT_EQ(battlefields::spawn(*testing_support::packaged_maps(), c.format, c.cell, c.owner, "swamp"), c.point)
        << c.format << " " << c.cell << " " << c.owner;
    // The empty id and ids outside the catalogue use the same grid.
    EXPECT_EQ(battlefields::spawn(*testing_support::packaged_maps(), c.format, c.cell, c.owner), c.point);
    EXPECT_EQ(battlefields::spawn(*testing_support::packaged_maps(), c.format, c.cell, c.owner, "nope"), c.point);
  }
  EXPECT_EQ(battlefields::field_bounds(*testing_support::packaged_maps(), "duel"), (FieldPoint{1400, 1200}));
  EXPECT_EQ(battlefields::field_bounds(*testing_support::packaged_maps(), "duel", "pine_forest"), (FieldPoint{1400, 1200}));
  EXPECT_EQ(battlefields::field_bounds(*testing_support::packaged_maps(), "ffa3", "pine_forest"), (FieldPoint{1900, 1700}));
  EXPECT_EQ(battlefields::zone(*testing_support::packaged_maps(), "duel", 0, "swamp"), (FieldRect{{50, 790}, {1301, 361}}));
  EXPECT_EQ(battlefields::zone(*testing_support::packaged_maps(), "duel", 1, "swamp"), (FieldRect{{50, 50}, {1301, 361}}));
  EXPECT_EQ(battlefields::zone(*testing_support::packaged_maps(), "ffa3", 2, "swamp"), (FieldRect{{550, 50}, {801, 571}}));
  EXPECT_EQ(battlefields::zone(*testing_support::packaged_maps(), "ffa4", 1, "swamp"), (FieldRect{{1050, 1080}, {801, 571}}));
  EXPECT_EQ(battlefields::zone(*testing_support::packaged_maps(), "ffa4", 2, "swamp"), (FieldRect{{50, 50}, {801, 571}}));
}

// Scenery margin: the whole part of the scaled half extent, plus 12.
int margin(float extent, float scale, float half) { return static_cast<int>(extent * scale / half) + 12; }

TEST_F(Battlefields, PineForestProps) {
  const auto props = battlefields::placements(*testing_support::packaged_maps(), "pine_forest", "duel");
  ASSERT_EQ(props.size(), 4u);
  const int m = margin(battlefields::dimensions(*testing_support::packaged_maps(), "pine_settlement").z, 0.75f, 0.088f);
  const battlefields::PropPlacement expected[] = {
      {{370, 600}, "pine_settlement", true, 1.0f, 0.0f},
      {{1030, 600}, "pine_settlement", true, 1.0f, 0.0f},
      {{700, -m}, "pine_settlement", false, 0.75f, 0.0f},
      {{700, 1200 + m}, "pine_settlement", false, 0.75f, 0.0f},
  };
  for (std::size_t i = 0; i < props.size(); ++i) EXPECT_EQ(props[i], expected[i]) << i;
}

TEST_F(Battlefields, MilitaryBaseProps) {
  const auto props = battlefields::placements(*testing_support::packaged_maps(), "military_base", "ffa4");
  ASSERT_EQ(props.size(), 24u);
  const FieldPoint centres[] = {{660, 755}, {1240, 755}, {660, 945}, {1240, 945}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(props[i].point, centres[i]);
    EXPECT_TRUE(props[i].solid);
    EXPECT_EQ(props[i].model, "military_hangar");
  }
  const char* left_models[] = {"military_tent", "military_tower", "military_tent", "military_tower",
                               "military_tent"};
  const int ys[] = {140, 495, 850, 1205, 1560};
  const int xs[] = {120, 535, 950, 1365, 1780};
  for (std::size_t i = 0; i < 5; ++i) {
    const auto& left = props[4 + i];
    const auto& top = props[9 + i];
    const auto& right = props[14 + i];
    const auto& bottom = props[19 + i];
    EXPECT_EQ(left.model, left_models[i]);
    EXPECT_EQ(right.model, left_models[i]);
    EXPECT_EQ(left.point.y, ys[i]);
    EXPECT_EQ(right.point.y, ys[i]);
    EXPECT_EQ(top.point.x, xs[i]);
    EXPECT_EQ(bottom.point.x, xs[i]);
    EXPECT_EQ(left.point.x, -margin(battlefields::dimensions(*testing_support::packaged_maps(), left.model).x, 0.85f, 0.044f));
    EXPECT_EQ(bottom.point.y, 1700 + margin(battlefields::dimensions(*testing_support::packaged_maps(), bottom.model).z, 0.9f, 0.088f));
    EXPECT_FALSE(left.solid);
    EXPECT_EQ(left.scale, 0.85f);
    EXPECT_EQ(top.scale, 0.9f);
  }
}

TEST_F(Battlefields, ObstaclesFollowTheCentreProps) {
  for (const auto id : battlefields::LEGACY_IDS) {
    for (const auto format : match_format::IDS) {
      const auto props = battlefields::placements(*testing_support::packaged_maps(), id, format);
      const auto obstacles = battlefields::obstacles(*testing_support::packaged_maps(), id, format);
      const std::size_t solid = (id == "desert_arena" || id == "pine_forest") ? 2 : 4;
      ASSERT_EQ(obstacles.size(), solid) << id << " " << format;
      for (std::size_t i = 0; i < solid; ++i) {
        const auto& o = obstacles[i];
        EXPECT_EQ(o.uid, -1000 - static_cast<int>(i));
        EXPECT_EQ((FieldPoint{o.x, o.y}), props[i].point);
        EXPECT_EQ(o.hp, 1);
        EXPECT_TRUE(o.terrain);
        EXPECT_FALSE(o.indestructible);
        EXPECT_FALSE(o.has_polygon());
        EXPECT_GT(o.obstacle_x, 0);
        EXPECT_GT(o.obstacle_y, 0);
      }
    }
  }
}

TEST_F(Battlefields, PlacementCheckEdges) {
  for (int cell = -1; cell <= 26; ++cell) {
    EXPECT_EQ(battlefields::placement_clear(*testing_support::packaged_maps(), "", "duel", 0, cell), cell >= 0 && cell < 25) << cell;
  }
  EXPECT_TRUE(battlefields::obstacles(*testing_support::packaged_maps(), "", "duel").empty());
  EXPECT_TRUE(battlefields::placements(*testing_support::packaged_maps(), "", "duel").empty());
  EXPECT_TRUE(battlefields::placements(*testing_support::packaged_maps(), "supplied32_swamp_huts", "duel").empty());
  EXPECT_TRUE(battlefields::obstacles(*testing_support::packaged_maps(), "nope", "duel").empty());

  // Cell -1 is never clear, on any kind of map.
  for (const auto id :
       {"", "swamp", "nope", "supplied32_swamp_huts", "triangular41_swamp_huts", "triangular42_swamp_huts"}) {
    for (const auto format : match_format::IDS) {
      for (int owner = 0; owner < match_format::count(format); ++owner) {
        EXPECT_FALSE(battlefields::placement_clear(*testing_support::packaged_maps(), id, format, owner, -1)) << id << " " << format;
      }
    }
  }

  // Three-player maps exist only in "ffa3".
  for (const auto id : {"triangular41_desert_arena", "triangular42_desert_arena"}) {
    for (int owner = 0; owner < 2; ++owner) {
      EXPECT_EQ(battlefields::placement_cells(*testing_support::packaged_maps(), id, "duel", owner), 0) << id;
      for (int cell = 0; cell < 80; ++cell)
        EXPECT_FALSE(battlefields::placement_clear(*testing_support::packaged_maps(), id, "duel", owner, cell));
    }
  }
  EXPECT_EQ(battlefields::placement_cells(*testing_support::packaged_maps(), "triangular41_desert_arena", "ffa3", 0), 61);
  EXPECT_EQ(battlefields::placement_cells(*testing_support::packaged_maps(), "triangular42_desert_arena", "ffa3", 2), 55);
  EXPECT_EQ(battlefields::placement_cells(*testing_support::packaged_maps(), "swamp", "ffa3", 2), 48);
  EXPECT_EQ(battlefields::placement_cells(*testing_support::packaged_maps(), "", "ffa3", 2), 25);
  EXPECT_FALSE(battlefields::placement_clear(*testing_support::packaged_maps(), "swamp", "duel", 0, 48));
}

// Guards models.json: every formation cell of every seat in every format must
// stay usable on every older map, and the props must stand where the view
// expects them: centre props well inside the field, scenery just outside it.
TEST_F(Battlefields, ModelSizesKeepOlderMapsPlayable) {
  for (const auto model : battlefields::MODEL_IDS) {
    const auto size = battlefields::dimensions(*testing_support::packaged_maps(), model);
    EXPECT_GT(size.x, 0.0f) << model;
    EXPECT_GT(size.z, 0.0f) << model;
  }
  constexpr int field_margin = 50;
  for (const auto id : battlefields::LEGACY_IDS) {
    for (const auto format : match_format::IDS) {
      for (int owner = 0; owner < match_format::count(format); ++owner) {
        for (int cell = 0; cell < battlefields::placement_cells(*testing_support::packaged_maps(), id, format, owner); ++cell) {
          EXPECT_TRUE(battlefields::placement_clear(*testing_support::packaged_maps(), id, format, owner, cell))
              << id << " " << format << " seat " << owner << " cell " << cell;
        }
      }
      const FieldPoint size = battlefields::field_bounds(*testing_support::packaged_maps(), format, id);
      for (const auto& o : battlefields::obstacles(*testing_support::packaged_maps(), id, format)) {
        EXPECT_GE(o.x - o.obstacle_x, field_margin) << id << " " << format;
        EXPECT_LE(o.x + o.obstacle_x, size.x - field_margin) << id << " " << format;
        EXPECT_GE(o.y - o.obstacle_y, field_margin) << id << " " << format;
        EXPECT_LE(o.y + o.obstacle_y, size.y - field_margin) << id << " " << format;
      }
      for (const auto& prop : battlefields::placements(*testing_support::packaged_maps(), id, format)) {
        if (prop.solid) continue;
        const auto dims = battlefields::dimensions(*testing_support::packaged_maps(), prop.model);
        const float half_x = dims.x * prop.scale / 0.044f;
        const float half_y = dims.z * prop.scale / 0.088f;
        // The inner side stands 11 to 12 field units beyond the edge.
        const float gap_left = static_cast<float>(-prop.point.x) - half_x;
        const float gap_right = static_cast<float>(prop.point.x - size.x) - half_x;
        const float gap_top = static_cast<float>(-prop.point.y) - half_y;
        const float gap_bottom = static_cast<float>(prop.point.y - size.y) - half_y;
        const float gap = std::max({gap_left, gap_right, gap_top, gap_bottom});
        EXPECT_GT(gap, 11.0f) << id << " " << format << " " << prop.model;
        EXPECT_LE(gap, 12.0f) << id << " " << format << " " << prop.model;
      }
    }
  }
}

}  // namespace
}  // namespace brevanox
