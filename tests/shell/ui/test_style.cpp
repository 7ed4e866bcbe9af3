// The look's rules without a window: frame kinds and aliases, skin colours,
// the popup's scaling table, the soft-edge factors, the portrait crop and
// the platform features' overrides.
#include "platform/core/package.h"
#include "platform/qt/platform_features.h"
#include "rules/catalogue/supplied_army30.h"
#include "shell/ui/dialog_skin.h"
#include "shell/ui/golden_theme.h"
#include "shell/ui/holo_theme30.h"
#include "shell/ui/premium_theme.h"
#include "shell/ui/reference_theme.h"
#include "shell/ui/soft_edge.h"
#include "shell/ui/visual_style23.h"
#include "support_temp_folder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <filesystem>

namespace brevanox {
namespace {

TEST(Style, FrameKindsAndAliases) {
  const struct {
    const char* kind;
    const char* image;
  } cases[] = {
      {"navy", "navy"},         {"cyan", "cyan"},         {"selected", "selected"}, {"gold", "gold"},
      {"disabled", "disabled"}, {"card", "navy"},         {"card_purple", "navy"},  {"card_selected", "selected"},
      {"purple", "navy"},       {"", "navy"},             {"NAVY", "navy"},
  };
  for (const auto& c : cases) {
    const StyleBox box = holo_theme30::frame(QString::fromLatin1(c.kind));
    EXPECT_EQ(box.image, QStringLiteral("assets/ui/holo30/%1.svg").arg(QLatin1String(c.image))) << c.kind;
    EXPECT_EQ(box.texture_margins, QMarginsF(18, 18, 18, 18));
    EXPECT_EQ(box.content_margins, QMarginsF(18, 4, 18, 4));
  }
  // A new style each call: changing one leaves the next untouched.
  StyleBox a = holo_theme30::frame();
  a.content_margins.setTop(10);
  EXPECT_EQ(holo_theme30::frame().content_margins.top(), 4);
  EXPECT_EQ(golden_theme::frame(QStringLiteral("gold"), true).image, holo_theme30::frame_image(QStringLiteral("gold")));
  EXPECT_EQ(reference_theme::frame(QStringLiteral("card_selected"), true).image,
            holo_theme30::frame_image(QStringLiteral("selected")));
}

TEST(Style, SkinTextColoursFollowTheKindAsGiven) {
  const struct {
    const char* kind;
    QColor text;
    const char* image;
  } cases[] = {
      {"gold", holo_theme30::INK, "gold"},
      {"cyan", holo_theme30::INK, "cyan"},
      {"card", holo_theme30::TEXT, "navy"},
      {"navy", holo_theme30::TEXT, "navy"},
      {"card_selected", holo_theme30::TEXT, "selected"},
  };
  for (const auto& c : cases) {
    const ControlSkin s = holo_theme30::button_skin(QString::fromLatin1(c.kind));
    EXPECT_EQ(s.text_normal, c.text) << c.kind;
    EXPECT_EQ(s.text_hover, c.text) << c.kind;
    EXPECT_EQ(s.text_pressed, c.text) << c.kind;
    EXPECT_EQ(s.text_focus, c.text) << c.kind;
    EXPECT_EQ(s.text_disabled, QColor(0xad, 0xc2, 0xce));
    EXPECT_EQ(s.normal->image, holo_theme30::frame_image(QString::fromLatin1(c.image)));
    EXPECT_EQ(s.disabled->image, QStringLiteral("assets/ui/holo30/disabled.svg"));
    EXPECT_EQ(s.focus->image, QStringLiteral("assets/ui/holo30/focus.svg"));
    EXPECT_EQ(s.hover->tint, (Tint{1.08, 1.15, 1.15}));
    EXPECT_EQ(s.pressed->tint, (Tint{0.7, 0.85, 0.9}));
  }
}

TEST(Style, TintedCopiesAreBrighterOrDarkerAndCachedPerTint) {
  package::set_root(BREVANOX_ASSET_ROOT);
  const QString navy = holo_theme30::frame_image(QStringLiteral("navy"));
  const QImage normal = picture_cache::get(navy);
  ASSERT_FALSE(normal.isNull());
  const QImage hover = picture_cache::tinted(navy, holo_theme30::HOVER_TINT);
  const QImage pressed = picture_cache::tinted(navy, holo_theme30::PRESSED_TINT);
  const QPoint middle(48, 48);
  const QColor n = normal.pixelColor(middle);
  EXPECT_GT(hover.pixelColor(middle).green(), n.green());
  EXPECT_LT(pressed.pixelColor(middle).red(), n.red());
  EXPECT_EQ(hover.pixelColor(middle).alpha(), n.alpha());
  // The cache: one decode per path, the same picture again.
  EXPECT_EQ(holo_theme30::texture(navy).cacheKey(), normal.cacheKey());
  EXPECT_EQ(picture_cache::tinted(navy, holo_theme30::HOVER_TINT).cacheKey(), hover.cacheKey());
  EXPECT_EQ(picture_cache::loads(navy), 1);
  // A missing picture is null, never a crash.
  EXPECT_TRUE(picture_cache::tinted(QStringLiteral("assets/ui/holo30/none.svg"), {2, 2, 2}).isNull());
}

TEST(Style, PopupScalingTable) {
  const struct {
    QSizeF available;
    QSizeF content;
    double ratio;
    double scale;
    QSizeF size;
  } cases[] = {
      {{400, 800}, {600, 300}, 376.0 / 600.0, 376.0 / 600.0, {376, 188}},
      {{100, 800}, {600, 300}, 76.0 / 600.0, 0.2, {76, 38}},
      {{1280, 1280}, {600, 300}, 1.0, 1.0, {600, 300}},
      // Height decides: (400 − 80) / 640.
      {{720, 400}, {640, 640}, 0.5, 0.5, {320, 320}},
  };
  for (const auto& c : cases) {
    const auto f = dialog_skin::fit(c.available, c.content);
    EXPECT_NEAR(f.ratio, c.ratio, 1e-9);
    EXPECT_NEAR(f.scale, c.scale, 1e-9);
    EXPECT_EQ(f.size, c.size);
  }
}

TEST(Style, ToggleIconPillAndKnob) {
  const QImage on = visual_style23::toggle_icon(true);
  const QImage off = visual_style23::toggle_icon(false);
  ASSERT_EQ(on.size(), QSize(64, 36));
  ASSERT_EQ(off.size(), QSize(64, 36));
  EXPECT_EQ(on.pixelColor(46, 18), holo_theme30::KNOB);
  EXPECT_EQ(on.pixelColor(18, 18), holo_theme30::SWITCH_ON);
  EXPECT_EQ(off.pixelColor(18, 18), holo_theme30::KNOB);
  EXPECT_EQ(off.pixelColor(46, 18), holo_theme30::SWITCH_OFF);
  EXPECT_EQ(on.pixelColor(0, 0).alpha(), 0);  // outside the rounded pill
}

TEST(Style, SoftEdgeFactors) {
  using soft_edge::edge_factor;
  EXPECT_DOUBLE_EQ(edge_factor(0.5, 0.5), 1.0);
  EXPECT_DOUBLE_EQ(edge_factor(0.0, 0.5), 0.0);
  EXPECT_DOUBLE_EQ(edge_factor(0.5, 1.0), 0.0);
  EXPECT_DOUBLE_EQ(edge_factor(0.06, 0.5), 1.0);   // past the 5.5 % side fade
  EXPECT_DOUBLE_EQ(edge_factor(0.5, 0.051), 1.0);  // past the 5 % top fade
  EXPECT_LT(edge_factor(0.5, 0.9), 1.0);           // still inside the 15 % bottom fade
  // The bottom fade is three times as deep as the top's.
  EXPECT_NEAR(edge_factor(0.5, 0.025), edge_factor(0.5, 1.0 - 0.075), 1e-12);
  EXPECT_NEAR(edge_factor(0.5, 0.025), 0.5, 1e-12);
  // The wordmark key: dark goes, bright stays.
  EXPECT_DOUBLE_EQ(soft_edge::key_factor(0.05, 0.1, 0.1), 0.0);
  EXPECT_DOUBLE_EQ(soft_edge::key_factor(0.1, 0.9, 0.3), 1.0);
  EXPECT_NEAR(soft_edge::key_factor(0.2, 0.0, 0.0), 0.5, 1e-12);
}

TEST(Style, IllustrationsComeFromTheirSheetRegions) {
  package::set_root(BREVANOX_ASSET_ROOT);
  const struct {
    const char* id;
    QString path;
    QRect region;
  } cases[] = {
      {"home", QStringLiteral("assets/ui/holo30/references/01_Home.png"), {0, 385, 830, 610}},
      {"logo", QStringLiteral("assets/ui/holo30/references/03_Game_Mode.png"), {30, 34, 295, 79}},
      {"logo_large", QStringLiteral("assets/ui/holo30/references/01_Home.png"), {99, 190, 625, 143}},
      {"Aegis", QStringLiteral("assets/ui/holo30/references/06_Faction_Selection.png"), {33, 361, 483, 329}},
      {"Forge", QStringLiteral("assets/ui/holo30/references/06_Faction_Selection.png"), {32, 740, 485, 317}},
      {"Dune", QStringLiteral("assets/ui/holo30/references/06_Faction_Selection.png"), {34, 1096, 483, 323}},
      {"elsewhere", QStringLiteral("assets/ui/holo30/references/01_Home.png"), {0, 385, 830, 610}},
  };
  for (const auto& c : cases) {
    const Picture p = holo_theme30::illustration(QString::fromLatin1(c.id));
    EXPECT_EQ(p.path, c.path) << c.id;
    EXPECT_EQ(p.region, c.region) << c.id;
    EXPECT_EQ(p.pixels().size(), c.region.size()) << c.id;
  }
  const Picture open = holo_theme30::illustration(QStringLiteral("mode_open"));
  EXPECT_TRUE(open.valid());
  EXPECT_EQ(open.region, open.source.rect());
  EXPECT_EQ(open.fraction(), QRectF(0, 0, 1, 1));
  // Regions of one sheet share its decoded picture.
  EXPECT_EQ(holo_theme30::illustration(QStringLiteral("home")).source.cacheKey(),
            holo_theme30::illustration(QStringLiteral("logo_large")).source.cacheKey());
}

QImage block(QRect opaque) {
  QImage image(128, 128, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.fillRect(opaque, QColor(200, 80, 40));
  return image;
}

TEST(Style, VisibleBoundsGrowBySixAndStopAtTheBorder) {
  // Pixels (30, 40) to (70, 90) inclusive.
  EXPECT_EQ(premium_theme::visible_bounds(block(QRect(QPoint(30, 40), QPoint(70, 90)))),
            QRect(QPoint(24, 34), QPoint(76, 96)));
  EXPECT_EQ(premium_theme::visible_bounds(block(QRect(QPoint(0, 40), QPoint(70, 127)))),
            QRect(QPoint(0, 34), QPoint(76, 127)));
  EXPECT_FALSE(premium_theme::visible_bounds(block(QRect())).has_value());
}

TEST(Style, UnitPortraitIsCroppedOnceAndMissingGivesNone) {
  testing_support::temp_folder root;
  package::set_root(root.path());
  const std::string path = supplied_army30::portrait_path("aegis_rifle");
  std::filesystem::create_directories((root / path).parent_path());
  ASSERT_TRUE(block(QRect(QPoint(30, 40), QPoint(70, 90))).save(QString::fromStdString((root / path).string())));
  const std::string empty = supplied_army30::portrait_path("aegis_at");
  ASSERT_TRUE(block(QRect()).save(QString::fromStdString((root / empty).string())));

  const auto first = premium_theme::unit_portrait(QStringLiteral("aegis_rifle"));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->region, QRect(QPoint(24, 34), QPoint(76, 96)));
  const std::size_t kept = premium_theme::cached_portraits();
  const auto second = premium_theme::unit_portrait(QStringLiteral("aegis_rifle"));
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->source.cacheKey(), first->source.cacheKey());
  EXPECT_EQ(premium_theme::cached_portraits(), kept);

  EXPECT_FALSE(premium_theme::unit_portrait(QStringLiteral("aegis_at")).has_value());  // wholly transparent
  EXPECT_FALSE(premium_theme::unit_portrait(QStringLiteral("dune_spear")).has_value());  // no file
  package::set_root(BREVANOX_ASSET_ROOT);
}

TEST(Style, TransparentSkinAndSharedFonts) {
  const ControlSkin s = premium_theme::transparent_skin();
  EXPECT_EQ(s.normal->color.alpha(), 0);
  EXPECT_EQ(s.hover->color, QColor(255, 255, 255, 18));
  EXPECT_EQ(s.pressed->color, QColor(0, 0, 0, 61));
  EXPECT_EQ(s.disabled->color, QColor(0, 0, 0, 102));
  for (const auto& box : {s.hover, s.pressed, s.disabled}) EXPECT_EQ(box->radius, 20);
  EXPECT_EQ(s.focus->border_color, holo_theme30::CYAN);
  EXPECT_EQ(s.focus->border_width, 2);
  EXPECT_EQ(premium_theme::FONT(), visual_style23::arabic_font());
  EXPECT_EQ(visual_style23::arabic_font().weight(), 620);
  EXPECT_EQ(visual_style23::GOLD, visual_style23::CYAN);
  EXPECT_EQ(visual_style23::NAVY, holo_theme30::SURFACE);
}

TEST(Style, ThemeTable) {
  const AppTheme t = visual_style23::theme();
  EXPECT_EQ(t.font_size, 24);
  EXPECT_EQ(t.line_spacing, -12);
  EXPECT_EQ(t.button.normal->image, holo_theme30::frame_image(QStringLiteral("navy")));
  EXPECT_EQ(t.button.pressed->image, holo_theme30::frame_image(QStringLiteral("navy")));
  EXPECT_EQ(t.button.hover->image, holo_theme30::frame_image(QStringLiteral("selected")));
  EXPECT_EQ(t.button.disabled->image, holo_theme30::frame_image(QStringLiteral("disabled")));
  EXPECT_EQ(t.button.text_disabled, holo_theme30::MUTED);
  EXPECT_EQ(t.field.normal->content_margins.top(), 10);
  EXPECT_EQ(t.field.focus->image, holo_theme30::frame_image(QStringLiteral("selected")));
  EXPECT_EQ(t.list_panel.content_margins.bottom(), 12);
  EXPECT_EQ(t.list_hover_text, holo_theme30::CYAN);
  EXPECT_EQ(t.list_separation, 22);
  EXPECT_EQ(t.track.color, holo_theme30::TRACK);
  EXPECT_EQ(t.track.content_margins, QMarginsF(3, 3, 3, 3));
  EXPECT_EQ(t.thumb.color, holo_theme30::THUMB);
  EXPECT_EQ(t.grab.color, holo_theme30::CYAN);
  EXPECT_EQ(t.progress_background.color, holo_theme30::INK);
  EXPECT_EQ(t.progress_fill.color, holo_theme30::CYAN);
  EXPECT_EQ(t.progress_fill.border_color, holo_theme30::MUTED);
  EXPECT_EQ(t.progress_fill.radius, 9);
}

TEST(PlatformFeatures, DesktopAnswersAndOverrides) {
  platform_features::set_overrides({});
  EXPECT_FALSE(platform_features::has_feature("android"));
  EXPECT_FALSE(platform_features::has_feature("mobile"));
  EXPECT_FALSE(platform_features::has_feature("tablet"));
  EXPECT_EQ(platform_features::video_adapter(), QStringLiteral("unknown"));
  EXPECT_EQ(platform_features::safe_area(nullptr), QRect());

  testing_support::temp_folder home;
  platform_features::Overrides o;
  o.android = true;
  o.mobile = true;
  o.safe_area = QRect(0, 40, 540, 900);
  o.headless = true;
  o.video_adapter = QStringLiteral("Test GPU");
  o.data_folder = home / "nested" / "brevanox";
  platform_features::set_overrides(o);
  EXPECT_TRUE(platform_features::has_feature("android"));
  EXPECT_TRUE(platform_features::has_feature("mobile"));
  EXPECT_EQ(platform_features::safe_area(nullptr), QRect(0, 40, 540, 900));
  EXPECT_TRUE(platform_features::headless_display());
  EXPECT_EQ(platform_features::video_adapter(), QStringLiteral("Test GPU"));
  // Created on first use.
  EXPECT_FALSE(std::filesystem::exists(home / "nested"));
  EXPECT_EQ(platform_features::data_file("settings.cfg"), home / "nested" / "brevanox" / "settings.cfg");
  EXPECT_TRUE(std::filesystem::is_directory(home / "nested" / "brevanox"));
  // A folder that cannot be made gives none.
  testing_support::write_plain(home / "file", "x");
  o.data_folder = home / "file" / "below";
  platform_features::set_overrides(o);
  EXPECT_TRUE(platform_features::data_folder().empty());
  EXPECT_TRUE(platform_features::data_file("settings.cfg").empty());
  platform_features::set_overrides({});
}

}  // namespace
}  // namespace brevanox
