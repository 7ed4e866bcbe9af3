// The emote icons the build draws: one SVG per catalogue id, each drawing
// enough ink inside its 76 × 76 well and none outside it, the same bytes on
// every run. A contact sheet of all 24 is written for a look by eye.
#include "online/core/emote_catalog.h"
#include "support_app.h"
#include "support_temp_folder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace brevanox {
namespace {

namespace fs = std::filesystem;
constexpr int WELL = 76;

std::string icon_file(const fs::path& root, std::string_view id) {
  return (root / "assets/social/emotes" / (std::string(id) + ".svg")).string();
}

// The icon drawn at 76 × 76 in the middle of a canvas three times as wide,
// so that ink beyond the well shows up around it.
QImage draw_with_margin(const QByteArray& svg) {
  QImage canvas(3 * WELL, 3 * WELL, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) return {};
  QPainter painter(&canvas);
  renderer.render(&painter, QRectF(WELL, WELL, WELL, WELL));
  return canvas;
}

int ink(const QImage& image, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qAlpha(image.pixel(x, y)) > 40) ++n;
  return n;
}

TEST(EmoteArt, EveryIconDrawsInsideItsWell) {
  const fs::path root(BREVANOX_ASSET_ROOT);
  const QRect well(WELL, WELL, WELL, WELL);
  QImage sheet(6 * (WELL + 12) + 12, 4 * (WELL + 12) + 12, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor(0x06, 0x1d, 0x2b));
  QPainter sheet_painter(&sheet);
  for (std::size_t i = 0; i < emote_catalog::IDS.size(); ++i) {
    const std::string_view id = emote_catalog::IDS[i];
    SCOPED_TRACE(std::string(id));
    const std::string bytes = testing_support::read_plain(icon_file(root, id));
    ASSERT_NE(bytes, "<missing>");
    EXPECT_NE(bytes.find("viewBox=\"0 0 76 76\""), std::string::npos);
    const QImage drawn = draw_with_margin(QByteArray::fromStdString(bytes));
    ASSERT_FALSE(drawn.isNull()) << "not a valid SVG";
    const int inside = ink(drawn, well);
    const int all = ink(drawn, drawn.rect());
    // Enough ink to read at this size, and nothing spilling past the well.
    EXPECT_GE(inside, WELL * WELL / 5);
    EXPECT_EQ(all - inside, 0);
    // Ink on every side of the well's middle: not squeezed into a corner.
    EXPECT_GT(ink(drawn, {WELL, WELL, WELL / 2, WELL}), 0);
    EXPECT_GT(ink(drawn, {WELL + WELL / 2, WELL, WELL / 2, WELL}), 0);
    const int col = static_cast<int>(i % 6);
    const int row = static_cast<int>(i / 6);
    const QRectF cell(12 + col * (WELL + 12), 12 + row * (WELL + 12), WELL, WELL);
    sheet_painter.setPen(Qt::NoPen);
    sheet_painter.setBrush(QColor(0x0b, 0x2c, 0x40));
    sheet_painter.drawEllipse(cell.adjusted(-5, -5, 5, 5));
    sheet_painter.drawImage(cell, drawn.copy(well));
  }
  sheet_painter.end();
  const fs::path out = test::frames_dir() / "emote_contact_sheet.png";
  EXPECT_TRUE(sheet.save(QString::fromStdString(out.string())));
}

TEST(EmoteArt, TwoRunsWriteTheSameBytes) {
  testing_support::temp_folder first;
  testing_support::temp_folder second;
  for (const auto* folder : {&first, &second}) {
    const std::string command = std::string("'") + MAKE_EMOTE_ART + "' '" + folder->path().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  for (const std::string_view id : emote_catalog::IDS) {
    const std::string a = testing_support::read_plain(icon_file(first.path(), id));
    EXPECT_NE(a, "<missing>") << id;
    EXPECT_EQ(a, testing_support::read_plain(icon_file(second.path(), id))) << id;
    EXPECT_EQ(a, testing_support::read_plain(icon_file(BREVANOX_ASSET_ROOT, id))) << id;
  }
}

}  // namespace
}  // namespace brevanox
