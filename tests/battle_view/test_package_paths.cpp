// Every package file the battle view names is in the build's package and
// loads: the battlefield and camp models, the texture sets, the movement
// dust, the sky, the map pictures, the packaged shaders and the sign
// glyphs. A missing file fails with its path. (The unit models have their
// own, deeper check.)
#include "support_maps.h"
#include "battle_view/core/ground/camp_scenery.h"
#include "battle_view/core/stage/battle_stage.h"
#include "battle_view/core/ground/battlefield_props.h"
#include "battle_view/core/ground/meadow_terrain.h"
#include "battle_view/core/models/packaged_models.h"
#include "battle_view/core/ground/realistic_materials.h"
#include "rules/maps/supplied_maps32.h"
#include "rules/maps/triangular_maps42.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QRawFont>

#include <nlohmann/json.hpp>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/package.h"
#include "platform/qt/fonts.h"

namespace brevanox {
namespace {

std::string full(const std::string& path) { return std::string(BREVANOX_ASSET_ROOT) + "/" + path; }

QImage decode(const std::string& path) {
  const auto bytes = package::read(path, 64u << 20);
  QImage image;
  if (bytes) image.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(bytes->size()));
  return image;
}

struct PackagePaths : ::testing::Test {
  void SetUp() override { package::set_root(BREVANOX_ASSET_ROOT); }
};

TEST_F(PackagePaths, ModelsImportWithTheirNodes) {
  std::vector<std::string> paths;
  const auto manifest = package::read("assets/battlefields/models.json");
  ASSERT_TRUE(manifest) << "assets/battlefields/models.json";
  for (const auto& entry : nlohmann::json::parse(*manifest)) {
    paths.push_back(battlefields::model_path(entry.at("id").get<std::string>()));
  }
  EXPECT_EQ(paths.size(), 17u);
  for (std::string_view camp : {camp_scenery::BOULDER, camp_scenery::CRATE, camp_scenery::PALM, camp_scenery::CACTUS,
                                camp_scenery::ROCKS}) {
    paths.emplace_back(camp);
  }
  for (const std::string& path : paths) {
    const auto tree = packaged_models::load(path);
    ASSERT_NE(tree, nullptr) << path;
    EXPECT_GT(tree->live_count(), 1) << path << ": nothing under the root";
  }
}

TEST_F(PackagePaths, TextureSetsAndTheSkyDecodeAtTheirSizes) {
  struct Set {
    std::string folder;
    std::string normal;
  };
  const std::vector<Set> sets = {
      {realistic_materials::texture_folder("rocky_gravel"), "normal.png"},
      {realistic_materials::texture_folder("denim_fabric_05"), "normal.png"},
      {realistic_materials::texture_folder("rusty_metal_03"), "normal.png"},
      {"assets/terrain/leafy_grass/", "normal_gl.png"},
      {"assets/terrain/grassy_cobblestone/", "normal_gl.png"},
  };
  for (const Set& set : sets) {
    for (const std::string& name : {std::string("albedo.jpg"), std::string("roughness.jpg"), set.normal}) {
      const QImage image = decode(set.folder + name);
      EXPECT_EQ(image.size(), QSize(256, 256)) << set.folder + name;
    }
  }
  const std::string dust(battle_stage::MOVEMENT_DUST_TEXTURE);
  EXPECT_EQ(decode(dust).size(), QSize(64, 64)) << dust;
  const std::string sky(realistic_materials::SKY_IMAGE);
  const auto hdr = package::read(sky, 64u << 20);
  ASSERT_TRUE(hdr) << sky;
  EXPECT_EQ(hdr->rfind("#?RADIANCE", 0), 0u) << sky;
  EXPECT_GT(hdr->size(), 64u * 1024u) << sky;
}

TEST_F(PackagePaths, EveryMapPictureDecodes) {
  std::set<std::string> pictures;
  for (std::string_view id : supplied_maps32::IDS) pictures.insert(supplied_maps32::image_path(*testing_support::packaged_maps(), id));
  for (std::string_view id : triangular_maps42::IDS) {
    pictures.insert(supplied_maps32::image_path(*testing_support::packaged_maps(), id));
  }
  pictures.erase("");
  EXPECT_EQ(pictures.size(), 12u);
  for (const std::string& path : pictures) EXPECT_FALSE(decode(path).isNull()) << path;
}

TEST_F(PackagePaths, ShadersAndSignGlyphs) {
  const std::vector<std::string> shaders = {
      "assets/unit_pbr", "assets/hero_pbr", "assets/terrain_pbr", "assets/flag", "assets/foliage",
      std::string(meadow_terrain::SHADER), std::string(meadow_terrain::GRASS_SHADER),
      std::string(battlefields::GROUND41_SHADER), std::string(battlefields::PROPS41_SHADER),
  };
  for (const std::string& stem : shaders) {
    for (const char* stage : {".vert", ".frag"}) {
      const auto text = package::read(stem + stage);
      ASSERT_TRUE(text) << stem + stage;
      EXPECT_NE(text->find("void MAIN"), std::string::npos) << stem + stage;
    }
  }
  // Fonts need an application; these tests have none of their own.
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  std::unique_ptr<QGuiApplication> app;
  if (QGuiApplication::instance() == nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(argc, argv);
  }
  for (const char32_t glyph : {U'\u2605', U'\u00d7'}) {
    bool found = false;
    for (const char* path : {fonts::SYMBOLS_PATH, fonts::LATIN_PATH}) {
      const QRawFont font(QString::fromStdString(full(path)), 16);
      ASSERT_TRUE(font.isValid()) << path;
      found = found || font.supportsCharacter(static_cast<uint>(glyph));
    }
    EXPECT_TRUE(found) << "glyph U+" << std::hex << static_cast<unsigned>(glyph);
  }
}

}  // namespace
}  // namespace brevanox
