// The interface art the build draws: every picture the screens name is
// packaged and decodes, the reference sheets hold every region cut from
// them, and the generator writes the same bytes on every run.
#include "platform/core/package.h"
#include "rules/catalogue/roster.h"
#include "rules/catalogue/supplied_army30.h"
#include "support_temp_folder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QSvgRenderer>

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

std::vector<std::string> every_path() {
  std::vector<std::string> paths = NAMED;
  for (const auto id : roster::IDS) paths.push_back(supplied_army30::portrait_path(id));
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
  EXPECT_EQ(a.size(), every_path().size() - 2);  // all but the two font files
  EXPECT_TRUE(a == b) << "the generator's output differs between runs";
}

}  // namespace
}  // namespace brevanox
