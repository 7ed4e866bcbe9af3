// The buying screens and the army guide driven as a player would, by the
// controls' names: the open shop's cards, filters and purchases, the ranked
// draft's cards, footer and tray, what a rebuilt page keeps, real drags in
// the panes, the guide's tabs and cards, and the frames they draw.
#include "battle_view/sound.h"
#include "platform/qt/ui_factory.h"
#include "rules/catalogue/roster.h"
#include "rules/catalogue/unit_progression.h"
#include "shell/buying/draft_ui.h"
#include "shell/controller/main.h"
#include "shell/buying/roster_ui31.h"
#include "shell/buying/shop_ui.h"
#include "shell/ui/visual_style23.h"
#include "support_app.h"
#include "support_fake_audio.h"
#include "support_game_host.h"
#include "support_text_runs.h"
#include "platform/core/package.h"
#include "rules/maps/map_package.h"

#include <QFontMetricsF>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace brevanox {
namespace {

using test::game_host;

constexpr std::int64_t CLOCK = 424242424242;

struct rig {
  testing::fake_audio* audio = nullptr;  // owned by the controller's sound
  std::unique_ptr<game_host> host;

  main& game() const { return *host->game; }
  QQuickItem* find(const QString& name) const { return host->find(name); }
  QString text(const QString& name) const {
    QQuickItem* item = find(name);
    return item ? item->property("text").toString() : QString();
  }
  bool enabled(const QString& name) const {
    QQuickItem* item = find(name);
    return item && item->isEnabled();
  }
  double offset(const QString& pane, const char* axis = "contentY") const {
    QQuickItem* item = find(pane);
    return item ? item->property(axis).toDouble() : -1.0;
  }
  // Clicks a control where the player sees it: a pane first scrolls it into view.
  void press(const QString& name) {
    QQuickItem* item = find(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem())
      if (up->objectName() == QLatin1String("ShopScroll") || up->objectName() == QLatin1String("DraftCarousel"))
        QMetaObject::invokeMethod(up, "reveal", Q_ARG(QVariant, QVariant::fromValue<QObject*>(item)));
    host->frame();
    host->click(item);
    host->frame();
    host->frame();
  }
  // "pick" sounds started so far.
  int picks() const {
    int n = 0;
    for (std::size_t p = 0; p < audio->players.size(); ++p)
      if (audio->playing_path(static_cast<int>(p)).find("pick") != std::string::npos) n += audio->players[p].starts;
    return n;
  }
  shop_ui* shop() const { return qobject_cast<shop_ui*>(game().shop.data()); }
  draft_ui* draft() const { return qobject_cast<draft_ui*>(game().shop.data()); }
  QString focused() const {
    QQuickItem* item = host->window.activeFocusItem();
    return item ? item->objectName() : QString();
  }
};

std::unique_ptr<rig> make_rig(QSize size = {540, 960}) {
  auto r = std::make_unique<rig>();
  const std::shared_ptr<const MapData> maps = map_package::load(package::read);
  rig* raw = r.get();
  r->host = std::make_unique<game_host>([maps, raw](GameServices& services) {
    services.maps = maps;
    services.clock = [] { return CLOCK; };
    services.audio = [raw] {
      auto backend = std::make_unique<testing::fake_audio>();
      raw->audio = backend.get();
      return backend;
    };
  });
  EXPECT_TRUE(r->host->show(size));
  r->host->window.requestActivate();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&r->host->window, 20000));
  return r;
}

// A training duel at seat 0's buying screen.
void start_buying(rig& r, const QString& rules, int cash = 5000, const QString& faction = QStringLiteral("Aegis")) {
  main& game = r.game();
  game.starting_cash = cash;
  game.start_match("training", rules, "duel");
  game.choose_faction(faction);
  r.host->frame();
  r.host->frame();
  ASSERT_EQ(game.screen, "draft");
}

int offer_index(const rig& r, std::string_view id) {
  const auto offers = r.game().match_state->offers();
  const auto at = std::find(offers.begin(), offers.end(), id);
  return at == offers.end() ? -1 : static_cast<int>(at - offers.begin());
}

// Puts a changed state in place through the rules' own check, then rebuilds.
void put_state(rig& r, const MatchState& state) {
  std::string why;
  ASSERT_TRUE(r.game().match_state->restore(state, &why)) << why;
  r.game().show_draft();
  r.host->frame();
  r.host->frame();
}

bool tray_says(const rig& r, const char* text) {
  QQuickItem* tray = r.find("DraftArmyTray");
  if (!tray) return false;
  for (QQuickItem* item : tray->findChildren<QQuickItem*>())
    if (item->property("text").toString() == QString::fromUtf8(text)) return true;
  return false;
}

TEST(ShopScreen, CardsFollowTheirLimitsAndFiltersCloseUp) {
  // A starting cash that buys exactly five of one mobile unit and not one of another.
  std::string five, none;
  int cash = 0;
  for (int c = 1000; c <= 50000 && five.empty(); c += 500) {
    std::string cheap, dear;
    for (const std::string_view id : roster::for_faction("Aegis")) {
      const UnitSpec& spec = roster::get_unit(id);
      if (roster::price(id) <= 0 || spec.stationary || spec.income > 0) continue;
      if (c / roster::price(id) == 5) cheap = id;
      if (roster::price(id) > c) dear = id;
    }
    if (!cheap.empty() && !dear.empty()) five = cheap, none = dear, cash = c;
  }
  ASSERT_FALSE(five.empty());
  auto r = make_rig();
  start_buying(*r, "open", cash);
  const QString n0 = QString::number(offer_index(*r, none));
  const QString n5 = QString::number(offer_index(*r, five));

  EXPECT_EQ(r->text("Quantity" + n0), "1");
  for (const char* control : {"Minus", "Plus", "Max", "Pick"}) EXPECT_FALSE(r->enabled(control + n0)) << control;
  EXPECT_EQ(r->text("Pick" + n0), "الرصيد أو المواقع لا تكفي");

  const int price = roster::price(five);
  EXPECT_FALSE(r->enabled("Minus" + n5));
  for (int i = 0; i < 4; ++i) r->press("Plus" + n5);
  EXPECT_EQ(r->text("Quantity" + n5), "5");
  EXPECT_FALSE(r->enabled("Plus" + n5));
  EXPECT_EQ(r->text("Pick" + n5), "شراء ×5");
  EXPECT_EQ(r->text("Price" + n5), QStringLiteral("$%1").arg(5 * price));
  EXPECT_EQ(r->find("Price" + n5)->property("tooltip").toString(), QStringLiteral("سعر الوحدة $%1 • العدد 5").arg(price));
  for (int i = 0; i < 4; ++i) r->press("Minus" + n5);
  EXPECT_EQ(r->text("Quantity" + n5), "1");
  EXPECT_FALSE(r->enabled("Minus" + n5));
  r->press("Max" + n5);
  EXPECT_EQ(r->text("Quantity" + n5), "5");

  // A filter shows its category only, closes the grid up and goes to the top.
  shop_ui* page = r->shop();
  ASSERT_NE(page, nullptr);
  r->find("ShopScroll")->setProperty("contentY", 300.0);
  r->press("Filterinfantry");
  EXPECT_EQ(page->category, "infantry");
  EXPECT_DOUBLE_EQ(r->offset("ShopScroll"), 0.0);
  double lowest = 1e9;
  for (const shop_ui::Item& item : page->items) {
    const bool infantry = roster::get_unit(item.id).category == unit_category::infantry;
    EXPECT_EQ(item.card->isVisible(), infantry) << item.id;
    if (infantry) lowest = std::min(lowest, item.card->y());
  }
  EXPECT_DOUBLE_EQ(lowest, 0.0);
  r->press("Filterall");
  for (const shop_ui::Item& item : page->items) EXPECT_TRUE(item.card->isVisible()) << item.id;
}

TEST(ShopScreen, PurchaseRebuildKeepsFilterScrollFocusAndClampsQuantities) {
  auto r = make_rig();
  start_buying(*r, "open", 5000);
  r->press("Filtervehicle");
  shop_ui* before = r->shop();
  ASSERT_NE(before, nullptr);
  // The cheapest vehicle is bought three times; the dearest waits at its limit.
  std::vector<std::size_t> vehicles;
  for (std::size_t i = 0; i < before->items.size(); ++i)
    if (before->items[i].card->isVisible() && before->items[i].max >= 2) vehicles.push_back(i);
  ASSERT_GE(vehicles.size(), 2u);
  auto by_price = [&](std::size_t a, std::size_t b) {
    return roster::price(before->items[a].id) < roster::price(before->items[b].id);
  };
  std::sort(vehicles.begin(), vehicles.end(), by_price);
  const std::size_t bought = vehicles.front(), waiting = vehicles.back();
  ASSERT_GE(before->items[bought].max, 3);
  const QString a = QString::number(bought), b = QString::number(waiting);
  const int waiting_max = before->items[waiting].max;
  r->press("Max" + b);
  r->press("Plus" + a);
  r->press("Plus" + a);
  r->find("ShopScroll")->setProperty("contentY", 0.0);
  QMetaObject::invokeMethod(r->find("ShopScroll"), "reveal",
                            Q_ARG(QVariant, QVariant::fromValue<QObject*>(before->items[bought].card.data())));
  r->host->frame();
  const double scrolled = r->offset("ShopScroll");
  const int sounds = r->picks();

  r->press("Pick" + a);
  shop_ui* after = r->shop();
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after, before) << "a purchase updates the cards already shown";
  EXPECT_EQ(after->items[bought].card, before->items[bought].card);
  EXPECT_EQ(r->picks(), sounds + 1);
  const std::string unit = after->items[bought].id;
  EXPECT_EQ(r->game().match_state->total_units(), 3);
  EXPECT_EQ(r->text("Wallet"), QStringLiteral("$%1").arg(5000 - 3 * roster::price(unit)));
  EXPECT_EQ(r->text("ArmyLine"), "جيشك: 3 وحدة • 1 مجموعة");
  EXPECT_EQ(after->category, "vehicle");
  EXPECT_TRUE(r->find("Filtervehicle")->isVisible());
  EXPECT_DOUBLE_EQ(r->offset("ShopScroll"), scrolled);
  EXPECT_EQ(r->focused(), "Pick" + a);
  for (const std::size_t i : {bought, waiting}) {
    const shop_ui::Item& item = after->items[i];
    const int saved = i == bought ? 3 : waiting_max;
    EXPECT_EQ(item.quantity, std::clamp(saved, 1, std::max(1, item.max))) << item.id;
    EXPECT_EQ(r->text("Quantity" + QString::number(i)), QString::number(item.quantity));
  }
  EXPECT_LT(after->items[waiting].quantity, waiting_max);

  // A page replaced before its restore's frame hands the pending scroll on;
  // one left before that frame does nothing.
  r->find("ShopScroll")->setProperty("contentY", 0.0);
  r->game().show_draft();
  r->game().show_draft();
  r->host->frame();
  r->host->frame();
  EXPECT_DOUBLE_EQ(r->offset("ShopScroll"), 0.0);
  r->find("ShopScroll")->setProperty("contentY", scrolled);
  r->game().show_draft();
  r->game().show_draft();
  r->host->frame();
  EXPECT_DOUBLE_EQ(r->offset("ShopScroll"), scrolled);
  r->game().show_draft();
  r->game().show_home();
  r->host->frame();
  r->host->frame();
  EXPECT_EQ(r->game().screen, "home");
  EXPECT_EQ(r->shop(), nullptr);
}

TEST(ShopScreen, ArmyStatesModuleCostAndFinishing) {
  auto r = make_rig();
  start_buying(*r, "open", 50000);
  const QString income = QString::number(offer_index(*r, "aegis_income"));
  const QString rifle = QString::number(offer_index(*r, "aegis_rifle"));
  r->press("Pick" + income);
  EXPECT_EQ(r->game().match_state->state().armies[0].size(), 1u);
  EXPECT_FALSE(r->enabled("FinishBuying"));
  EXPECT_EQ(r->text("Pick" + income), "الرصيد أو المواقع لا تكفي");
  r->press("Pick" + rifle);
  EXPECT_TRUE(r->enabled("FinishBuying"));

  // A full army: every purchase reinforces a group of its kind.
  match_session& session = *r->game().match_state;
  while (static_cast<int>(session.state().armies[0].size()) < session.cell_count()) r->game().choose_unit("aegis_rifle");
  r->host->frame();
  EXPECT_EQ(r->text("ArmyLine"), QStringLiteral("جيشك: %1 وحدة • %2 مجموعة\nالشراء يعزّز مجموعة من نفس النوع تتسع للعدد")
                                     .arg(session.total_units())
                                     .arg(session.cell_count()));
  EXPECT_EQ(r->find("ArmyLine")->property("font_size").toInt(), 17);

  // A module on the first rifle group raises what joining it costs.
  MatchState state = session.state();
  ArmyGroup& group = state.armies[0][1];
  ASSERT_EQ(group.id, "aegis_rifle");
  const auto module = std::find_if(UPGRADE_MODULES.begin(), UPGRADE_MODULES.end(),
                                   [](upgrade_module m) { return unit_progression::eligible("aegis_rifle", m); });
  ASSERT_NE(module, UPGRADE_MODULES.end());
  const int plain = unit_progression::member_cost(group);
  group.modules.set(*module, 1);
  unit_progression::ensure(group);
  const int raised = unit_progression::member_cost(group);
  ASSERT_GT(raised, plain);
  state.cash[0] -= std::int64_t{group.count} * (raised - plain);
  put_state(*r, state);
  EXPECT_EQ(r->text("Price" + rifle), QStringLiteral("$%1").arg(raised));
  EXPECT_EQ(r->find("Pick" + rifle)->property("tooltip").toString(), "السعر يشمل إضافات المجموعة الموجودة");

  r->press("FinishBuying");
  EXPECT_EQ(r->game().screen, "formation");
  EXPECT_EQ(r->game().selected_unit, 0);
  EXPECT_EQ(r->game().reinforcement_page, 0);
  EXPECT_EQ(r->game().formation_hint, "اضغط للاختيار، ثانية للإلغاء؛ خانة فارغة للوضع، واسحب للنقل.");
}

TEST(ShopScreen, DragOnACardScrollsAndAShortMoveStillPresses) {
  auto r = make_rig();
  start_buying(*r, "open", 5000);
  QQuickItem* plus = r->find("Plus0");
  ASSERT_NE(plus, nullptr);
  const double scale = r->find("ShopScroll")->mapToScene({0, 1}).y() - r->find("ShopScroll")->mapToScene({0, 0}).y();
  const QPoint at = test::ui_host::window_rect(plus).center().toPoint();
  struct drag_case {
    double design_units;  // how far the pointer travels up, in design units
    bool scrolls;
  } cases[] = {{200, true}, {6, false}};
  for (const drag_case& c : cases) {
    r->find("ShopScroll")->setProperty("contentY", 0.0);
    r->host->frame();
    const QString before = r->text("Quantity0");
    QTest::mousePress(&r->host->window, Qt::LeftButton, {}, at);
    const int steps = 10;
    for (int s = 1; s <= steps; ++s) {
      QTest::mouseMove(&r->host->window, at - QPoint(0, static_cast<int>(c.design_units * scale * s / steps)));
      r->host->frame();
    }
    QTest::mouseRelease(&r->host->window, Qt::LeftButton, {},
                        at - QPoint(0, static_cast<int>(c.design_units * scale)));
    r->host->frame();
    r->host->frame();
    EXPECT_EQ(r->offset("ShopScroll") > 0.0, c.scrolls) << c.design_units;
    EXPECT_EQ(r->text("Quantity0") != before, !c.scrolls) << c.design_units;
  }
}

TEST(DraftScreen, FooterSelectionSoundStripAndTheKeyAfterAPurchase) {
  auto r = make_rig();
  start_buying(*r, "ranked", 1000);
  EXPECT_EQ(r->text("DraftTitle"), "اختر تعزيزاتك");
  EXPECT_EQ(r->text("DraftRules"), "اختيار 1 من 3");
  EXPECT_EQ(r->text("SelectedName"), "اختر كرتًا");
  EXPECT_EQ(r->text("SelectedPrice"), "حدّد العدد ثم أكّد الشراء");
  EXPECT_EQ(r->text("DraftQuantity"), "—");
  for (const char* control : {"DraftMinus", "DraftPlus", "DraftMax", "ConfirmPurchase"})
    EXPECT_FALSE(r->enabled(control)) << control;
  EXPECT_TRUE(tray_says(*r, "اختياراتك ستنضم لجيشك هنا"));
  EXPECT_DOUBLE_EQ(r->find("DraftStrip")->width(), 954.0);
  // Every dealt card's role stands whole in its line, long ones shrunk.
  for (int i = 0; i < 4; ++i) {
    auto* role = r->find(QStringLiteral("Pick%1").arg(i))->findChild<QQuickItem*>(QStringLiteral("UnitRole"));
    ASSERT_NE(role, nullptr) << i;
    EXPECT_LE(role->property("contentHeight").toDouble(), role->height() + 0.5) << i;
  }
  r->press("PreviousOffer");
  EXPECT_DOUBLE_EQ(r->offset("DraftCarousel", "contentX"), 0.0);

  const int sounds = r->picks();
  for (int round = 1; round <= 2; ++round) {
    r->game().sound->clear_cooldowns();
    r->press("Pick1");
    EXPECT_EQ(r->picks(), sounds + round);
    for (int i = 0; i < 4; ++i) {
      EXPECT_DOUBLE_EQ(r->find(QStringLiteral("Pick%1").arg(i))->scale(), i == 1 ? 1.02 : 0.98) << i;
      EXPECT_EQ(r->find(QStringLiteral("PickMark%1").arg(i))->isVisible(), i == 1) << i;
    }
  }
  EXPECT_EQ(r->draft()->selected, 1);

  // The cheapest card bought to its limit leaves too little for another.
  draft_ui* page = r->draft();
  const auto cheapest = std::min_element(page->items.begin(), page->items.end(), [](const auto& x, const auto& y) {
    return roster::price(x.id) < roster::price(y.id);
  });
  ASSERT_GT(cheapest->max, 0);
  // The purchase replaces the page and its items.
  const int bought = cheapest->max;
  r->press(QStringLiteral("Pick%1").arg(cheapest - page->items.begin()));
  r->press("DraftMax");
  r->press("NextOffer");
  EXPECT_GT(r->offset("DraftCarousel", "contentX"), 0.0);
  r->press("ConfirmPurchase");
  page = r->draft();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->selected, -1);
  EXPECT_DOUBLE_EQ(r->offset("DraftCarousel", "contentX"), 0.0);
  EXPECT_EQ(r->text("DraftRules"), "اختيار 2 من 3");
  EXPECT_FALSE(r->enabled("ConfirmPurchase"));
  EXPECT_EQ(r->text("TrayCount0"), QStringLiteral("×%1").arg(bought));

  const auto dear = std::find_if(page->items.begin(), page->items.end(), [](const auto& item) { return item.max == 0; });
  ASSERT_NE(dear, page->items.end());
  r->press(QStringLiteral("Pick%1").arg(dear - page->items.begin()));
  EXPECT_EQ(r->text("ConfirmPurchase"), "الرصيد لا يكفي");
  EXPECT_EQ(r->find("ConfirmPurchase")->property("tooltip").toString(), "الرصيد أو المواقع لا تكفي");
  for (const char* control : {"DraftMinus", "DraftPlus", "DraftMax", "ConfirmPurchase"})
    EXPECT_FALSE(r->enabled(control)) << control;
}

TEST(DraftScreen, RebuildKeepsTheSelectionAndTheLastPickCannotBeSkippedBare) {
  auto r = make_rig();
  start_buying(*r, "ranked", 5000);
  const auto& offered = r->draft()->items;
  const auto several = std::find_if(offered.begin() + 1, offered.end(), [](const auto& item) { return item.max >= 2; });
  ASSERT_NE(several, offered.end());
  const int chosen = static_cast<int>(several - offered.begin());
  r->press(QStringLiteral("Pick%1").arg(chosen));
  r->press("DraftPlus");
  ASSERT_EQ(r->text("DraftQuantity"), "2");
  ASSERT_EQ(r->focused(), "DraftPlus");
  draft_ui* before = r->draft();
  const int sounds = r->picks();
  r->game().show_draft();
  r->host->frame();
  draft_ui* after = r->draft();
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before);
  EXPECT_EQ(after->selected, chosen);
  EXPECT_EQ(r->text("DraftQuantity"), "2");
  EXPECT_TRUE(r->find(QStringLiteral("PickMark%1").arg(chosen))->isVisible());
  EXPECT_EQ(r->focused(), "DraftPlus");
  EXPECT_EQ(r->picks(), sounds);

  EXPECT_TRUE(r->enabled("SkipChoice"));
  r->press("SkipChoice");
  r->press("SkipChoice");
  EXPECT_EQ(r->text("DraftRules"), "اختيار 3 من 3");
  EXPECT_FALSE(r->enabled("SkipChoice"));
  EXPECT_TRUE(tray_says(*r, "اختياراتك ستنضم لجيشك هنا"));
  // The third pick bought ends buying.
  draft_ui* last = r->draft();
  const auto affordable = std::find_if(last->items.begin(), last->items.end(), [](const auto& item) { return item.max > 0; });
  ASSERT_NE(affordable, last->items.end());
  r->press(QStringLiteral("Pick%1").arg(affordable - last->items.begin()));
  r->press("ConfirmPurchase");
  EXPECT_EQ(r->game().screen, "formation");
}

TEST(DraftScreen, TrayShowsTheLatestFourGroupsOldestLeft) {
  auto r = make_rig();
  start_buying(*r, "ranked", 5000);
  MatchState state = r->game().match_state->state();
  for (int k = 0; k < 6; ++k) {
    ArmyGroup group;
    group.id = "aegis_rifle";
    group.count = k + 1;
    group.purchased = k + 1;
    state.armies[0].push_back(group);
    state.cash[0] -= std::int64_t{k + 1} * roster::price("aegis_rifle");
  }
  put_state(*r, state);
  for (int slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(r->text(QStringLiteral("TrayCount%1").arg(slot)), QStringLiteral("×%1").arg(slot + 3)) << slot;
    EXPECT_NE(r->find(QStringLiteral("TrayPortrait%1").arg(slot)), nullptr);
  }
  EXPECT_EQ(r->find("TrayCount4"), nullptr);
  EXPECT_LT(r->find("TrayCount0")->x(), r->find("TrayCount3")->x());
}

TEST(DraftScreen, LongNamesShrinkOneSizeAtATimeNeverBelowSeventeen) {
  QFont font = visual_style23::arabic_font();
  auto height = [&font](const QString& text, int size) {
    font.setPixelSize(size);
    return QFontMetricsF(font)
        .boundingRect(QRectF(0, 0, draft_ui::NAME_WIDTH, 10000), Qt::TextWordWrap | Qt::AlignHCenter, text)
        .height();
  };
  const QString word = QStringLiteral("مدرعة ");
  for (int words = 1; words <= 40; ++words) {
    const QString name = word.repeated(words).trimmed();
    const int size = draft_ui::name_size(name);
    ASSERT_GE(size, 17) << words;
    ASSERT_LE(size, 23) << words;
    if (size > 17) {
      EXPECT_LE(height(name, size), draft_ui::NAME_HEIGHT) << words;
    }
    if (size < 23) {
      EXPECT_GT(height(name, size + 1), draft_ui::NAME_HEIGHT) << words;
    }
  }
  EXPECT_EQ(draft_ui::name_size(word), 23);
  EXPECT_EQ(draft_ui::name_size(word.repeated(40)), 17);
}

TEST(ArmyGuide, TabsCardsKindsAndTheParkedPage) {
  auto r = make_rig();
  main& game = r->game();
  auto primary = [&r](const QString& faction) {
    return r->find("Roster" + faction)->property("text_normal").value<QColor>() == holo_theme30::INK;
  };
  auto check_cards = [&r](std::string_view faction) {
    const auto ids = roster::for_faction(faction);
    QQuickItem* list = r->find("RosterCards");
    ASSERT_NE(list, nullptr);
    EXPECT_DOUBLE_EQ(list->height(), static_cast<double>(ids.size()) * 500 - 18);
    QQuickItem* last = r->find(QStringLiteral("RosterCard_") + QString::fromLatin1(ids.back().data()));
    ASSERT_NE(last, nullptr);
    EXPECT_DOUBLE_EQ(last->y() + last->height(), list->height());
    EXPECT_EQ(list->childItems().size(), static_cast<qsizetype>(ids.size()));
  };
  r->press("Roster");
  EXPECT_EQ(game.screen, "roster");
  EXPECT_TRUE(primary("Aegis"));
  EXPECT_FALSE(primary("Forge"));
  check_cards("Aegis");
  const std::size_t stack = game.navigation_pages.size();
  r->press("RosterForge");
  EXPECT_EQ(game.roster_faction, "Forge");
  EXPECT_TRUE(primary("Forge"));
  EXPECT_FALSE(primary("Aegis"));
  EXPECT_EQ(game.navigation_pages.size(), stack);
  check_cards("Forge");

  // Kind lines, on the cards and by the rule.
  struct kind_case {
    const char* id;
    const char* line;
  } kinds[] = {{"forge_mine", "لغم أرضي"}, {"forge_watchtower", "مبنى"}, {"forge_jet", "طيران"},
               {"forge_line", "مشاة"},     {"forge_anvil", "آلية"}};
  for (const kind_case& k : kinds) {
    EXPECT_EQ(roster_ui31::kind_line(k.id), QString::fromUtf8(k.line)) << k.id;
    QQuickItem* card = r->find(QStringLiteral("RosterCard_") + QString::fromLatin1(k.id));
    ASSERT_NE(card, nullptr) << k.id;
    EXPECT_EQ(card->findChild<QQuickItem*>("UnitCategory")->property("text").toString(), QString::fromUtf8(k.line));
  }
  QQuickItem* jet = r->find("RosterCard_forge_jet");
  const UnitSpec& spec = roster::get_unit("forge_jet");
  EXPECT_EQ(jet->findChild<QQuickItem*>("UnitPrice")->property("text").toString(),
            QStringLiteral("$%1").arg(roster::price("forge_jet")));
  EXPECT_EQ(jet->findChild<QQuickItem*>("UnitAttribute3")->property("text").toString(),
            QStringLiteral("المدى %1").arg(spec.reach));

  // A parked guide comes back as it was left.
  r->find("RosterScroll")->setProperty("contentY", 700.0);
  game.show_page("help");
  r->host->frame();
  game.request_back();
  r->host->frame();
  EXPECT_EQ(game.screen, "roster");
  EXPECT_DOUBLE_EQ(r->offset("RosterScroll"), 700.0);
  // Left and opened again, the guide shows the faction last viewed.
  game.request_back();
  r->host->frame();
  EXPECT_EQ(game.screen, "home");
  r->press("Roster");
  EXPECT_TRUE(primary("Forge"));
}

// Ink: pixels clearly off the background.
int ink(const QImage& image, const QRect& area) {
  return test::count_unlike(image, area.intersected(image.rect()), main::INK, 20);
}

// The Arabic text of a label runs right to left: its first word ("ابنِ",
// "اختر"), shorter than its last, is the rightmost run of light pixels.
void expect_right_to_left(const QImage& frame, QQuickItem* label) {
  const auto runs = test::light_runs(frame, test::ui_host::window_rect(label).toAlignedRect());
  ASSERT_GE(runs.size(), 2u);
  EXPECT_LT(runs.back().second - runs.back().first, runs.front().second - runs.front().first);
}

TEST(BuyingFrames, ShopAndDraftAreDrawnAtPhoneSizes) {
  struct size_case {
    QSize size;
    double extra;  // design height beyond 1280
  } sizes[] = {{{540, 960}, 0}, {{1080, 2400}, 320}};
  for (const size_case& s : sizes) {
    for (const QString& rules : {QStringLiteral("open"), QStringLiteral("ranked")}) {
      auto r = make_rig(s.size);
      start_buying(*r, rules, 5000);
      r->host->frame();
      const QImage frame = r->host->window.grabWindow();
      frame.save(QString::fromStdString(
          (test::frames_dir() / QStringLiteral("buying_%1_%2x%3.png").arg(rules).arg(s.size.width()).arg(s.size.height())
                                    .toStdString())
              .string()));
      const double scale = s.size.width() / 720.0;
      QQuickItem* title = r->find("DraftTitle");
      const QRect header = test::ui_host::window_rect(title).toAlignedRect();
      EXPECT_GT(ink(frame, header), header.width() * header.height() / 40) << rules.toStdString();
      expect_right_to_left(frame, title);
      if (rules == QLatin1String("open")) {
        EXPECT_NEAR(r->find("ShopScroll")->height() * scale, (620 + s.extra) * scale, 1.0);
        const QRect card = test::ui_host::window_rect(r->find("ShopCard0")).toAlignedRect();
        EXPECT_GT(ink(frame, card), card.width() * card.height() / 4);
      } else {
        for (int i = 0; i < 3; ++i) {
          const QRect card = test::ui_host::window_rect(r->find(QStringLiteral("Pick%1").arg(i))).toAlignedRect();
          EXPECT_GT(ink(frame, card), card.width() * card.height() / 4) << i;
        }
        const QRect confirm = test::ui_host::window_rect(r->find("ConfirmPurchase")).toAlignedRect();
        EXPECT_GT(ink(frame, confirm), confirm.width() * confirm.height() / 4);
      }
    }
  }
}

}  // namespace
}  // namespace brevanox
