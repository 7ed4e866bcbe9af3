// The battlefield art the build paints: every texture set, the sky and the
// twelve map pictures are packaged and decode, the pictures follow their
// manifests (pixel sizes, the artwork's painted triangle), the sky holds
// values above 1, and two runs write the same bytes.
#include "platform/core/package.h"
#include "rules/maps/map_data.h"
#include "support_temp_folder.h"
#include "rules/maps/map_package.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace brevanox {
namespace {

namespace fs = std::filesystem;

// The sets make_ground_art paints; make_textures owns denim_fabric_05 and
// rusty_metal_03, which the props wear too.
std::vector<std::string> ground_texture_files() {
  std::vector<std::string> out;
  for (const char* slug : {"rocky_gravel"}) {
    for (const char* file : {"albedo.jpg", "roughness.jpg", "normal.png"}) {
      out.push_back(std::string("assets/realism/") + slug + "/" + file);
    }
  }
  for (const char* set : {"leafy_grass", "grassy_cobblestone"}) {
    for (const char* file : {"albedo.jpg", "roughness.jpg", "normal_gl.png"}) {
      out.push_back(std::string("assets/terrain/") + set + "/" + file);
    }
  }
  return out;
}

std::vector<std::string> texture_files() {
  std::vector<std::string> out = ground_texture_files();
  for (const char* slug : {"denim_fabric_05", "rusty_metal_03"}) {
    for (const char* file : {"albedo.jpg", "roughness.jpg", "normal.png"}) {
      out.push_back(std::string("assets/realism/") + slug + "/" + file);
    }
  }
  return out;
}

QImage decode(const std::string& path) {
  const auto bytes = package::read(path);
  if (!bytes) return {};
  return QImage::fromData(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
}

class GroundArt : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { package::set_root(BREVANOX_ASSET_ROOT); }
};

TEST_F(GroundArt, TextureSetsDecodeAndTile) {
  for (const auto& path : texture_files()) {
    const QImage image = decode(path);
    ASSERT_FALSE(image.isNull()) << path;
    EXPECT_EQ(image.width(), image.height()) << path;
  }
  // A normal map points mostly up (blue high).
  const QImage normal = decode("assets/realism/rocky_gravel/normal.png");
  EXPECT_GT(qBlue(normal.pixel(10, 10)), 180);
}

TEST_F(GroundArt, EveryGroundShaderIsPackaged) {
  for (const char* shader : {"assets/terrain_pbr", "scripts/triangular_ground41", "scripts/triangular_props41",
                             "assets/terrain/meadow", "assets/terrain/meadow_grass", "assets/foliage", "assets/flag",
                             "assets/effects/particle"}) {
    for (const char* stage : {".vert", ".frag"}) {
      const auto text = package::read(std::string(shader) + stage);
      ASSERT_TRUE(text.has_value()) << shader << stage;
      EXPECT_NE(text->find("void MAIN()"), std::string::npos) << shader << stage;
    }
  }
}

TEST_F(GroundArt, DustSpriteIsASoftPuffWithTransparentRim) {
  const QImage dust = decode("assets/terrain/movement_dust.png");
  ASSERT_FALSE(dust.isNull());
  EXPECT_EQ(dust.size(), QSize(64, 64));
  EXPECT_GT(qAlpha(dust.pixel(32, 32)), 150);
  for (const QPoint corner : {QPoint(0, 0), QPoint(63, 0), QPoint(0, 63), QPoint(63, 63)}) {
    EXPECT_EQ(qAlpha(dust.pixel(corner)), 0) << corner.x() << "," << corner.y();
  }
}

TEST_F(GroundArt, PicturesFollowTheirManifests) {
  const auto maps = map_package::load(package::read);
  ASSERT_EQ(maps->image_layouts_error(), "");
  ASSERT_EQ(maps->image_layouts().size(), 6u);
  for (const auto& [id, layout] : maps->image_layouts()) {
    const QImage image = decode(layout.image);
    ASSERT_FALSE(image.isNull()) << layout.image;
    EXPECT_EQ(image.width(), layout.pixels.x) << id;
    EXPECT_EQ(image.height(), layout.pixels.y) << id;
  }
  ASSERT_EQ(maps->three_player_layouts().size(), 6u);
  for (const auto& [id, layout] : maps->three_player_layouts()) {
    const QImage image = decode(layout.image);
    ASSERT_FALSE(image.isNull()) << layout.image;
    EXPECT_EQ(image.width(), image.height()) << id;
    ASSERT_EQ(layout.uv_vertices.size(), 3u);
    double cu = 0;
    double cv = 0;
    for (const auto& uv : layout.uv_vertices) {
      cu += static_cast<double>(uv.x) / 3;
      cv += static_cast<double>(uv.y) / 3;
    }
    const int w = image.width() - 1;
    const int h = image.height() - 1;
    EXPECT_EQ(qAlpha(image.pixel(static_cast<int>(cu * w), static_cast<int>(cv * h))), 255) << id << " centroid";
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{w, 0}, std::pair{w, h}, std::pair{0, h}}) {
      EXPECT_EQ(qAlpha(image.pixel(x, y)), 0) << id << " corner " << x << "," << y;
    }
  }
}

TEST_F(GroundArt, SkyIsAnHdrPanoramaWithABrightSun) {
  const auto bytes = package::read("assets/realism/quarry_cloudy.hdr");
  ASSERT_TRUE(bytes.has_value());
  ASSERT_EQ(bytes->rfind("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n", 0), 0u);
  const auto header_end = bytes->find("\n-Y 256 +X 512\n");
  ASSERT_NE(header_end, std::string::npos);
  const std::size_t start = header_end + std::string("\n-Y 256 +X 512\n").size();
  ASSERT_EQ(bytes->size() - start, 256u * 512u * 4u);
  int brightest = 0;
  for (std::size_t i = start; i + 3 < bytes->size(); i += 4) {
    brightest = std::max(brightest, static_cast<unsigned char>((*bytes)[i + 3]) - 128);
  }
  EXPECT_GE(brightest, 4) << "the sun reaches well above 1";
}

std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    files[fs::relative(entry.path(), root).string()] = bytes.str();
  }
  return files;
}

TEST_F(GroundArt, TwoRunsWriteTheSameBytes) {
  testing_support::temp_folder first;
  testing_support::temp_folder second;
  for (const auto* folder : {&first, &second}) {
    for (const char* manifest : {"assets/battlefields32/layouts.json", "assets/battlefields42/layouts.json"}) {
      fs::create_directories((folder->path() / manifest).parent_path());
      fs::copy_file(fs::path(BREVANOX_ASSET_ROOT) / manifest, folder->path() / manifest);
    }
    const std::string command =
        std::string("QT_QPA_PLATFORM=offscreen '") + MAKE_GROUND_ART + "' '" + folder->path().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  const auto a = tree(first.path());
  const auto b = tree(second.path());
  EXPECT_EQ(a.size(), ground_texture_files().size() + 1 + 12 + 1 + 2);  // sets, sky, pictures, dust, manifests
  EXPECT_TRUE(a == b) << "the generator's output differs between runs";
}

TEST_F(GroundArt, TwoModelRunsWriteTheSameBytes) {
  testing_support::temp_folder first;
  testing_support::temp_folder second;
  for (const auto* folder : {&first, &second}) {
    const char* manifest = "assets/battlefields/models.json";
    fs::create_directories((folder->path() / manifest).parent_path());
    fs::copy_file(fs::path(BREVANOX_ASSET_ROOT) / manifest, folder->path() / manifest);
    const std::string command = std::string("'") + MAKE_GROUND_MODELS + "' '" + folder->path().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  const auto a = tree(first.path());
  EXPECT_EQ(a.size(), 17u + 5u + 1u);  // the props, the camp's models, the manifest
  EXPECT_TRUE(a == tree(second.path())) << "the generator's output differs between runs";
}

}  // namespace
}  // namespace brevanox
