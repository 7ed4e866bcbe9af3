// Fitting the UI root into phone safe areas, tablets and wide desktop
// windows, checked on positions and on grabbed frames.
#include "platform/qt/platform_features.h"
#include "platform/qt/ui_factory.h"
#include "platform/qt/ui_root.h"
#include "shell/layout/desktop_layout33.h"
#include "shell/controller/main.h"
#include "shell/layout/safe_layout.h"
#include "shell/layout/ui_experience.h"
#include "support_app.h"
#include "support_game_host.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace brevanox {
namespace {

using test::game_host;

void set_device(bool mobile, std::optional<QRect> safe = std::nullopt) {
  platform_features::Overrides o = platform_features::overrides();
  o.mobile = mobile;
  o.safe_area = safe;
  platform_features::set_overrides(o);
}

struct device_reset {
  ~device_reset() { set_device(false); }
};

void menu_page(main& game) {
  game.page_builders["audio"] = [](main& g) {
    g._topbar(true);
    g._label("وسط", {100, 500, 520, 60})->setObjectName("Mid");
    g._button("أسفل", {100, 1155, 520, 70}, {}, true, "Bottom");
    g.controls().scroll_pane(g.ui(), {20, 200, 680, 280}, "ShopScroll");
  };
}

QRectF rect_of(const QQuickItem* item) { return {item->position(), item->size()}; }

void expect_rect(const char* what, const QQuickItem* item, double x, double y, double w, double h) {
  ASSERT_NE(item, nullptr) << what;
  const QRectF r = rect_of(item);
  EXPECT_NEAR(r.x(), x, 0.1) << what;
  EXPECT_NEAR(r.y(), y, 0.1) << what;
  EXPECT_NEAR(r.width(), w, 0.1) << what;
  EXPECT_NEAR(r.height(), h, 0.1) << what;
}
#define EXPECT_RECT(item, ...) expect_rect(#item, item, __VA_ARGS__)

TEST(SafeLayout, FitsPhonesTabletsAndNarrowDesktops) {
  device_reset reset;
  set_device(true, QRect(0, 0, 1080, 2400));
  game_host host({}, menu_page);
  main& game = *host.game;
  ASSERT_TRUE(host.show({1080, 2400}));
  EXPECT_DOUBLE_EQ(game.root()->scale(), 1.5);
  EXPECT_EQ(game.ui()->size(), QSizeF(720, 1600));

  game.show_page("audio");
  host.frame();
  EXPECT_RECT(host.find("Home"), 568, 22, 122, 52);      // the top bar stays
  EXPECT_RECT(host.find("Mid"), 100, 660, 520, 60);      // half the extra
  EXPECT_RECT(host.find("Bottom"), 100, 1475, 520, 70);  // all of it
  EXPECT_RECT(host.find("ShopScroll"), 20, 200, 680, 600);
  EXPECT_RECT(host.find("MenuBackdrop"), 0, 0, 720, 1600);
  // Two passes equal one.
  game._apply_layout();
  EXPECT_RECT(host.find("Mid"), 100, 660, 520, 60);
  game.ui_experience->finish_motion();
  const QImage phone = [&] { return host.frame(), game.ui()->window()->grabWindow(); }();
  phone.save(QString::fromStdString((test::frames_dir() / "controller_phone.png").string()));
  const QRectF bottom = game.root()->to_window({100, 1475, 520, 70});
  // The cyan button is drawn where the layout put it, 320 below its design row.
  EXPECT_GT(test::count_near(phone, bottom.toRect().adjusted(30, 12, -30, -12), QColor(0x1a, 0xa6, 0xb2), 45), 5000);
  EXPECT_EQ(test::count_near(phone, game.root()->to_window({100, 1155, 520, 70}).toRect(), QColor(0x1a, 0xa6, 0xb2), 45), 0);

  game.show_home();
  host.frame();
  game._label("فوق", {0, 700, 720, 30})->setObjectName("Above");
  game._label("تحت", {0, 734, 720, 30})->setObjectName("Below");
  host.frame();
  EXPECT_RECT(host.find("Above"), 0, 700, 720, 30);
  EXPECT_RECT(host.find("Below"), 0, 1054, 720, 30);

  // A safe area: only ink outside it.
  set_device(true, QRect(0, 120, 1080, 2160));
  game._resize();
  host.frame();
  EXPECT_DOUBLE_EQ(game.ui()->y(), 120);
  const QImage inset = game.ui()->window()->grabWindow();
  inset.save(QString::fromStdString((test::frames_dir() / "controller_safe_area.png").string()));
  EXPECT_EQ(test::count_unlike(inset, QRect(0, 0, 1080, 118), main::INK, 2), 0);
  EXPECT_EQ(test::count_unlike(inset, QRect(0, 2282, 1080, 118), main::INK, 2), 0);
  EXPECT_GT(test::count_unlike(inset, QRect(0, 130, 1080, 2140), main::INK, 8), 10000);

  // Tablet: extra width only.
  set_device(false);
  ASSERT_TRUE(host.show({1536, 2048}));
  game.show_page("audio");
  host.frame();
  EXPECT_DOUBLE_EQ(game.root()->scale(), 1.6);
  EXPECT_EQ(game.ui()->size(), QSizeF(960, 1280));
  EXPECT_RECT(host.find("Mid"), 220, 500, 520, 60);
  EXPECT_RECT(host.find("Home"), 688, 22, 122, 52);

  // Below the wide ratio: portrait, centred.
  ASSERT_TRUE(host.show({1280, 1200}));
  EXPECT_NEAR((game.ui()->width() - 720) / 2, 322.7, 0.05);
  EXPECT_NEAR(host.find("Mid")->x(), 100 + 322.67, 0.05);
}

TEST(SafeLayout, WideDesktopPutsTheFieldBesideASidebar) {
  device_reset reset;
  game_host host;
  main& game = *host.game;
  ASSERT_TRUE(host.show({1920, 1080}));
  game._clear("battle");
  auto* board = new QQuickItem(game.ui());
  board->setParent(game.ui());
  board->setObjectName("Arena");
  board->setPosition({8, 148});
  board->setSize({704, 1050});
  game.arena = board;
  game._button("إيقاف", {20, 1100, 200, 60}, {}, true, "Pause");
  host.frame();
  EXPECT_DOUBLE_EQ(game.root()->scale(), 0.84375);
  EXPECT_NEAR(game.ui()->width(), 2275.56, 0.01);
  QQuickItem* sidebar = host.find("DesktopSidebar");
  ASSERT_NE(sidebar, nullptr);
  EXPECT_EQ(game.ui()->childItems().first(), sidebar);
  const double start = game.ui()->width() - 720;
  EXPECT_NEAR(start, 1555.56, 0.01);
  EXPECT_RECT(sidebar, start, 0, 720, 1280);
  EXPECT_RECT(board, 16, 16, start - 32, 1248);
  EXPECT_RECT(host.find("Pause"), start + 20, 1100, 200, 60);
  game._apply_layout();
  EXPECT_RECT(host.find("Pause"), start + 20, 1100, 200, 60);

  host.frame();
  const QImage wide = game.ui()->window()->grabWindow();
  wide.save(QString::fromStdString((test::frames_dir() / "controller_wide.png").string()));
  const QRect pause = game.root()->to_window(rect_of(host.find("Pause"))).toRect();
  EXPECT_GT(test::count_near(wide, pause.adjusted(10, 8, -10, -8), QColor(0x00, 0xe4, 0xef), 60), 100);
  // The sidebar's navy lies right of the field, not left of it.
  const QRect side = game.root()->to_window({start + 300, 400, 100, 100}).toRect();
  EXPECT_EQ(test::count_unlike(wide, side, main::INK, 3) > 0, true);

  // Narrowing: portrait again, the sidebar hidden and the controls back at
  // their design rectangles.
  ASSERT_TRUE(host.show({720, 1280}));
  EXPECT_FALSE(sidebar->isVisible());
  EXPECT_RECT(host.find("Pause"), 20, 1100, 200, 60);
  EXPECT_RECT(board, 8, 148, 704, 1050);

  // A phone held sideways never takes the wide layout.
  set_device(true);
  ASSERT_TRUE(host.show({1920, 1080}));
  EXPECT_FALSE(desktop_layout33::enabled(game.size(), true));
  EXPECT_FALSE(sidebar->isVisible());
}

TEST(SafeLayout, FactorNeverReachesZero) {
  EXPECT_DOUBLE_EQ(safe_layout::scale_for(QRectF(0, 0, 0, 0)), 0.001);
  EXPECT_DOUBLE_EQ(safe_layout::scale_for(QRectF(0, 0, 1440, 0)), 0.001);
  EXPECT_TRUE(desktop_layout33::enabled({1536, 1280}));
  EXPECT_FALSE(desktop_layout33::enabled({1535, 1280}));
}

TEST(SafeLayout, StartScreenFrameIsDrawnRightToLeft) {
  game_host host;
  ASSERT_TRUE(host.show({720, 1280}));
  host.frame();
  host.frame();
  const QImage frame = host.game->ui()->window()->grabWindow();
  frame.save(QString::fromStdString((test::frames_dir() / "controller_home.png").string()));
  EXPECT_GT(test::count_unlike(frame, frame.rect(), main::INK, 12), frame.width() * frame.height() / 4);
  // The badge's name is Arabic: its ink sits at the right of its line.
  QQuickItem* caption = host.find("PlayerProfile")->findChild<QQuickItem*>("caption");
  ASSERT_NE(caption, nullptr);
  const QRect line = test::ui_host::window_rect(caption).toRect();
  const QRect left(line.left(), line.top(), line.width() / 2, line.height());
  const QRect right(line.center().x(), line.top(), line.width() / 2, line.height());
  const QColor text(0xf5, 0xf9, 0xfc);
  EXPECT_GT(test::count_near(frame, right, text, 50), 20);
  EXPECT_EQ(test::count_near(frame, left, text, 50), 0);
}

}  // namespace
}  // namespace brevanox
