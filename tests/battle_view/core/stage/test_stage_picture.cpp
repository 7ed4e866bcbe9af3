// What the stage hands its scene over a battle is the picture: every live
// node's place in the tree, pose, visibility, batch instances and effect
// parameters, hashed at fixed frames of three battles (a duel, a four-seat
// battle of every unit kind, the largest battle), must match the hashes the
// view wrote before its per-frame work was reorganised. A change that is
// meant to alter the picture updates the table with a reason.
#include "support_maps.h"
#include "battle_view/core/stage/battle_stage.h"
#include "battle_view/core/scene/recording_scene.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/package.h"
#include "rules/battle/battle_setup.h"
#include "rules/battle/battle_sim.h"
#include "rules/catalogue/roster.h"

namespace brevanox {
namespace {

constexpr double FRAME = 1.0 / 60.0;

struct fnv {
  std::uint64_t h = 1469598103934665603ull;
  void bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  template <typename T>
  void add(const T& v) {
    bytes(&v, sizeof v);
  }
  void add(const std::string& s) { bytes(s.data(), s.size()); }
  void add(vec3 v) {
    add(v.x);
    add(v.y);
    add(v.z);
  }
  void add(quat q) {
    add(q.x);
    add(q.y);
    add(q.z);
    add(q.w);
  }
  void add(Vec3 v) {
    add(v.x);
    add(v.y);
    add(v.z);
  }
};

std::uint64_t picture(const recording_scene& scene) {
  fnv f;
  for (recording_scene::node id = 1; id <= scene.made_count(); ++id) {
    const recording_scene::Node* n = scene.get(id);
    if (n == nullptr) continue;
    f.add(id);
    f.add(n->parent);
    f.add(static_cast<int>(n->type));
    f.add(n->visible);
    f.add(n->drawn);
    f.add(n->transform.position);
    f.add(n->transform.euler);
    f.add(n->transform.scale);
    f.add(n->part.position);
    f.add(n->part.rotation);
    f.add(n->part.scale);
    f.add(n->part.visible);
    f.add(n->label.text);
    f.add(n->label.visible);
    f.add(n->look.phase);
    f.add(n->look.opacity);
    f.add(n->look.side);
    for (const affine& a : n->instances) {
      f.add(a.linear);
      f.add(a.offset);
    }
  }
  return f.h;
}

BattleSetup golden(const char* name) {
  auto setup = testing_support::golden_setup(name);
  EXPECT_TRUE(setup.has_value()) << name;
  return setup.value_or(BattleSetup{});
}

std::unique_ptr<battle_sim> golden_sim(const char* name) {
  const BattleSetup setup = golden(name);
  return battle_sim::create(testing_support::packaged_maps(), setup.armies, setup.format, setup.map, setup.seconds,
                            setup.teams);
}

// The golden battle's places and seats, every unit kind in turn on them.
std::unique_ptr<battle_sim> every_kind(const char* name) {
  const BattleSetup setup = golden(name);
  const std::unique_ptr<battle_sim> placed = golden_sim(name);
  std::vector<BattleUnit> units;
  std::size_t next = 0;
  for (const BattleUnit& at : placed->units()) {
    BattleUnit u = battle_sim::make_unit(roster::IDS[next++ % roster::IDS.size()]);
    u.owner = at.owner;
    u.x = at.x;
    u.y = at.y;
    units.push_back(u);
  }
  return battle_sim::create_from_units(testing_support::packaged_maps(), std::move(units), setup.format, setup.map,
                                       setup.seconds);
}

// Two seats facing each other on the plain duel field.
std::unique_ptr<battle_sim> crowd(int count) {
  constexpr std::array<std::string_view, 8> MIX = {"aegis_rifle", "forge_anvil",  "aegis_scout", "forge_jet",
                                                   "aegis_at",    "forge_hauler", "aegis_swift", "forge_mortar"};
  std::vector<BattleUnit> units;
  for (int i = 0; i < count; ++i) {
    const int owner = i % 2;
    BattleUnit u = battle_sim::make_unit(MIX[static_cast<std::size_t>(i) % MIX.size()]);
    u.owner = static_cast<std::int16_t>(owner);
    u.x = 20 + (i * 37) % 960;
    u.y = (owner == 0 ? 560 : 60) + (i * 13) % 280;
    units.push_back(u);
  }
  return battle_sim::create_from_units(nullptr, std::move(units), "duel", "", 180);
}

struct Case {
  const char* name;
  std::unique_ptr<battle_sim> (*make)();
  int frames;
  std::vector<int> checked;  // frames whose picture is compared
  std::vector<std::uint64_t> expected;
};

class StagePicture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { package::set_root(BREVANOX_ASSET_ROOT); }

  // The hashes at the checked frames, as the board plays the battle.
  static std::vector<std::uint64_t> play(const Case& c) {
    std::unique_ptr<battle_sim> sim = c.make();
    auto stage = battle_stage::create();
    auto host = std::make_unique<recording_scene>();
    const recording_scene& scene = *host;
    stage->setup(std::move(host), nullptr, {704, 1050});
    stage->configure(sim->format(), sim->battlefield(), testing_support::packaged_maps());
    stage->team_ids = sim->team_ids();
    stage->populate(sim->units());
    std::vector<std::uint64_t> seen;
    std::size_t next = 0;
    for (int f = 0; f < c.frames; ++f) {
      const bool tick = f % 3 == 0;
      std::vector<BattleEvent> hits;
      if (tick && !sim->finished()) {
        stage->capture_step(*sim);
        sim->step();
        hits = sim->events();
      }
      stage->animate(FRAME);
      stage->queue_hits(hits);
      stage->sync(*sim, FRAME, tick ? 1.0 / 3.0 : 2.0 / 3.0);
      for (const BattleEvent& e : hits) stage->shot(e, sim->tick());
      if (next < c.checked.size() && c.checked[next] == f) {
        seen.push_back(picture(scene));
        ++next;
      }
    }
    return seen;
  }
};

std::string hex(const std::vector<std::uint64_t>& values) {
  std::string out;
  for (const std::uint64_t v : values) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llxull, ", static_cast<unsigned long long>(v));
    out += text;
  }
  return out;
}

TEST_F(StagePicture, BattlesDrawTheSamePictureFrameByFrame) {
  // Taken again when the unit models gained their seat paint masks and whole
  // joint indices (the old per-frame code gives these same hashes).
  const Case cases[] = {
      {"duel", [] { return golden_sim("duel_plain_crowd.json"); }, 900, {1, 60, 300, 899},
       {0xf58f3366fe2cb2a3ull, 0x5942e8ac5d67ea37ull, 0x599986a3748d8f69ull, 0x94d4aeafba9022caull}},
      {"ffa4 of every kind", [] { return every_kind("gen_crowd_02_ffa4_plain.json"); }, 900, {1, 60, 300, 899},
       {0xd8460ecd5cb74ee3ull, 0x404b968a5bbad4d2ull, 0xb54f5b4d28cfe6ebull, 0x6c1f3a664ade8e30ull}},
      {"largest battle", [] { return crowd(14016); }, 30, {1, 29}, {0xbc30e3da3295ec59ull, 0x28838bbaec43b3e8ull}},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint64_t> seen = play(c);
    EXPECT_EQ(hex(seen), hex(c.expected)) << c.name;
  }
}

}  // namespace
}  // namespace brevanox
