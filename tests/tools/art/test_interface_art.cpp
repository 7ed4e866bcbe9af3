// The interface art the build draws: every picture the screens name is
// packaged and decodes, the reference sheets hold every region cut from
// them, every unit's portrait shows its own kind of unit, and the generator
// writes the same bytes on every run.
#include "platform/core/package.h"
#include "rules/catalogue/roster.h"
#include "rules/catalogue/supplied_army30.h"
#include "support_temp_folder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSvgRenderer>

#include <algorithm>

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

const std::vector<std::string> NAMED = {
    "assets/ui/holo30/navy.svg",          "assets/ui/holo30/cyan.svg",
    "assets/ui/holo30/selected.svg",      "assets/ui/holo30/gold.svg",
    "assets/ui/holo30/disabled.svg",      "assets/ui/holo30/focus.svg",
    "assets/ui/holo30/dialog_close.svg",  "assets/ui/holo30/icon_play.svg",
    "assets/ui/holo30/icon_tank.svg",     "assets/ui/holo30/icon_book.svg",
    "assets/ui/holo30/icon_info.svg",     "assets/ui/holo30/references/01_Home.png",
    "assets/ui/holo30/references/03_Game_Mode.png", "assets/ui/holo30/references/06_Faction_Selection.png",
    "assets/ui/feedback31/home.png",      "assets/ui/feedback31/landscape.png",
    "assets/ui/feedback31/shade.svg",     "assets/ui/feedback31/mode_open.png",
    "assets/ui/feedback31/mode_ranked.png", "assets/ui/feedback31/commander.png",
    "assets/ui/factions/aegis.png",       "assets/ui/factions/forge.png",
    "assets/ui/factions/dune.png",        "assets/brand/logo-main.svg",
    "assets/effects/feedback33/level-up.png", "assets/effects/feedback34/victory-seal.svg",
    "assets/effects/feedback33/defeat-seal.svg", "assets/fonts/NotoSansArabic.ttf",
    "assets/fonts/NotoSansArabic-Bold.ttf",
};

// What the generator writes beside the pictures: the portraits' record.
const std::string PORTRAIT_RECORD = "assets/models/portraits.json";

// The named pictures, each unit's portrait and its catalogue row's icon.
std::vector<std::string> every_path() {
  std::vector<std::string> paths = NAMED;
  for (const auto id : roster::IDS) {
    paths.push_back(supplied_army30::portrait_path(id));
    const std::string icon(roster::get_unit(id).portrait);
    if (std::find(paths.begin(), paths.end(), icon) == paths.end()) paths.push_back(icon);
  }
  return paths;
}

QSize decoded_size(const std::string& path) {
  const auto bytes = package::read(path);
  if (!bytes) return {};
  const QByteArray data(bytes->data(), static_cast<qsizetype>(bytes->size()));
  if (path.ends_with(".svg")) {
    QSvgRenderer svg(data);
    return svg.isValid() ? svg.defaultSize() : QSize();
  }
  if (path.ends_with(".ttf")) return data.startsWith(QByteArray("\0\1\0\0", 4)) ? QSize(1, 1) : QSize();
  return QImage::fromData(data).size();
}

TEST(InterfaceArt, EveryNamedPictureIsPackagedAndDecodes) {
  package::set_root(BREVANOX_ASSET_ROOT);
  for (const auto& path : every_path()) {
    const QSize size = decoded_size(path);
    EXPECT_FALSE(size.isEmpty()) << path << " is missing or does not decode";
  }
  // The strip of the level-up notice and the square seals.
  EXPECT_EQ(decoded_size("assets/effects/feedback33/level-up.png"), QSize(1152, 1152));
  for (const char* seal : {"assets/effects/feedback34/victory-seal.svg", "assets/effects/feedback33/defeat-seal.svg"}) {
    const QSize s = decoded_size(seal);
    EXPECT_EQ(s.width(), s.height()) << seal;
  }
}

TEST(InterfaceArt, SheetsCoverEveryRegionCutFromThem) {
  package::set_root(BREVANOX_ASSET_ROOT);
  const std::map<std::string, QSize> least = {
      {"assets/ui/holo30/references/01_Home.png", {830, 995}},
      {"assets/ui/holo30/references/03_Game_Mode.png", {325, 113}},
      {"assets/ui/holo30/references/06_Faction_Selection.png", {517, 1419}},
  };
  for (const auto& [path, size] : least) {
    const QSize got = decoded_size(path);
    EXPECT_GE(got.width(), size.width()) << path;
    EXPECT_GE(got.height(), size.height()) << path;
  }
}

// Portraits leave a transparent margin for the crop to trim.
TEST(InterfaceArt, PortraitsAreTransparentAroundTheirFigure) {
  package::set_root(BREVANOX_ASSET_ROOT);
  for (const auto id : roster::IDS) {
    const auto bytes = package::read(supplied_army30::portrait_path(id));
    ASSERT_TRUE(bytes) << id;
    const QImage image = QImage::fromData(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
    ASSERT_TRUE(image.hasAlphaChannel()) << id;
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << id;
    EXPECT_GT(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 0) << id;
  }
}

// The kind of figure a unit's catalogue row asks for.
std::string expected_kind(const UnitSpec& unit) {
  if (unit.wall) return "wall";
  if (unit.mine) return "mine";
  if (unit.stationary) return unit.income > 0 || unit.support_only ? "building" : "tower";
  switch (unit.category) {
    case unit_category::infantry: return "soldier";
    case unit_category::vehicle: return "vehicle";
    case unit_category::air: return unit.role.find("مروحية") != std::string_view::npos ? "helicopter" : "jet";
  }
  return {};
}

QImage packaged_image(const std::string& path) {
  const auto bytes = package::read(path);
  if (!bytes) return {};
  return QImage::fromData(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())))
      .convertToFormat(QImage::Format_ARGB32);
}

// The figure's pixels (its outline included; the glow behind stays under
// half opacity): their bounding box and the share of the picture they cover.
struct silhouette {
  double height_per_width = 0.0;
  double cover = 0.0;
};

silhouette silhouette_of(const QImage& image) {
  int left = image.width(), right = -1, top = image.height(), bottom = -1, count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) < 128) continue;
      ++count;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return {static_cast<double>(bottom - top + 1) / (right - left + 1),
          static_cast<double>(count) / (image.width() * image.height())};
}

// Each portrait is drawn from its unit's own model: the record names the
// kind the model is of and its parts, the pictures show that kind's
// outline in the three-quarter view (a standing soldier is tall, a jet's
// swept wings wide and thin, a helicopter's rotor wide and sparse).
TEST(InterfaceArt, EachPortraitShowsItsOwnUnitsKind) {
  package::set_root(BREVANOX_ASSET_ROOT);
  const auto bytes = package::read(PORTRAIT_RECORD);
  ASSERT_TRUE(bytes) << PORTRAIT_RECORD;
  const QJsonObject record =
      QJsonDocument::fromJson(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()))).object();
  EXPECT_EQ(record.size(), static_cast<qsizetype>(roster::IDS.size()));

  struct Look {
    std::string kind;
    std::vector<std::string> must_have;     // any one of these parts
    std::vector<std::string> must_not_have;
    double tall_min, tall_max;  // height per width of the outline
    double cover_min, cover_max;
  };
  const std::vector<Look> looks = {
      {"soldier", {"SoldierLOD0"}, {"Turret", "Rotor"}, 1.2, 1.8, 0.18, 0.34},
      {"vehicle", {"Turret", "Wheel0"}, {"Rotor", "SoldierLOD0"}, 0.7, 1.05, 0.24, 0.40},
      {"helicopter", {"Rotor"}, {"Turret", "SoldierLOD0"}, 0.7, 1.0, 0.14, 0.24},
      {"jet", {"Body"}, {"Rotor", "Turret", "Wheel0", "SoldierLOD0"}, 0.45, 0.75, 0.1, 0.21},
      {"tower", {"Turret"}, {"Rotor", "SoldierLOD0"}, 1.05, 1.4, 0.24, 0.40},
      {"building", {"Body"}, {"Turret", "Rotor", "SoldierLOD0"}, 0.8, 1.0, 0.3, 0.46},
      {"wall", {"Body"}, {"Turret", "Rotor", "SoldierLOD0"}, 0.55, 0.85, 0.18, 0.32},
      {"mine", {"Body"}, {"Turret", "Rotor", "SoldierLOD0"}, 0.5, 0.8, 0.24, 0.38},
  };
  for (const auto id : roster::IDS) {
    SCOPED_TRACE(std::string(id));
    const UnitSpec& unit = roster::get_unit(id);
    const QJsonObject entry = record.value(QString::fromLatin1(id.data(), static_cast<qsizetype>(id.size()))).toObject();
    const std::string kind = entry.value("kind").toString().toStdString();
    ASSERT_EQ(kind, expected_kind(unit)) << "category " << category_name(unit.category);
    const std::string portrait = supplied_army30::portrait_path(id);
    EXPECT_EQ(entry.value("portrait").toString().toStdString(), portrait);
    EXPECT_EQ(entry.value("icon").toString().toStdString(), std::string(unit.portrait));
    EXPECT_GT(entry.value("triangles").toInt(), 100);

    const auto look = std::find_if(looks.begin(), looks.end(), [&](const Look& l) { return l.kind == kind; });
    ASSERT_NE(look, looks.end());
    std::vector<std::string> parts;
    for (const auto& part : entry.value("parts").toArray()) parts.push_back(part.toString().toStdString());
    const auto has = [&](const std::string& part) { return std::find(parts.begin(), parts.end(), part) != parts.end(); };
    EXPECT_TRUE(std::any_of(look->must_have.begin(), look->must_have.end(), has));
    for (const auto& part : look->must_not_have) EXPECT_FALSE(has(part)) << part;

    // The row's icon is the same picture as the packaged portrait.
    EXPECT_EQ(package::read(portrait), package::read(std::string(unit.portrait)));
    const QImage image = packaged_image(portrait);
    ASSERT_EQ(image.size(), QSize(256, 256));
    const silhouette shape = silhouette_of(image);
    EXPECT_GE(shape.height_per_width, look->tall_min);
    EXPECT_LE(shape.height_per_width, look->tall_max);
    EXPECT_GE(shape.cover, look->cover_min);
    EXPECT_LE(shape.cover, look->cover_max);
  }
}

std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    files[fs::relative(entry.path(), root).string()] = testing_support::read_plain(entry.path());
  }
  return files;
}

TEST(InterfaceArt, TwoRunsWriteTheSameBytes) {
  testing_support::temp_folder first;
  testing_support::temp_folder second;
  for (const auto* folder : {&first, &second}) {
    const std::string command = std::string("QT_QPA_PLATFORM=offscreen '") + MAKE_INTERFACE_ART + "' '" +
                                folder->path().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  const auto a = tree(first.path());
  const auto b = tree(second.path());
  EXPECT_EQ(a.size(), every_path().size() - 2 + 1);  // all but the two font files, and the portraits' record
  EXPECT_TRUE(a.contains(PORTRAIT_RECORD));
  EXPECT_TRUE(a == b) << "the generator's output differs between runs";
}

}  // namespace
}  // namespace brevanox
