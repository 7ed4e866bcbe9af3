#include "shell/buying/shop_ui.h"

#include "platform/qt/frame_loop.h"
#include "platform/qt/ui_factory.h"
#include "rules/catalogue/roster.h"
#include "shell/buying/draft_ui.h"
#include "shell/controller/main.h"
#include "shell/ui/holo_theme30.h"
#include "shell/ui/reference_theme.h"
#include "shell/layout/ui_experience.h"

#include <QCursor>
#include <QQuickItem>

#include <algorithm>

namespace brevanox {

using nlohmann::json;

namespace {

QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QQuickItem* card_button(main& game, QQuickItem* parent, const QRectF& rect, const QString& text, const QString& name,
                        const QString& kind, std::function<void()> action) {
  QQuickItem* button = game.controls().button(parent, rect, text, std::move(action), name);
  if (!button) return nullptr;
  button->setProperty("font_size", 23);
  button->setCursor(Qt::PointingHandCursor);
  reference_theme::skin(button, kind);
  return button;
}

void set_enabled(QQuickItem* control, bool enabled) {
  if (control) control->setProperty("enabled", enabled);
}

}  // namespace

// buying_page -----------------------------------------------------------------

void buying_page::focus_named(main* game, const QString& name) {
  if (!game || !game->ui() || name.isEmpty()) return;
  QQuickItem* control = game->ui()->findChild<QQuickItem*>(name);
  if (control && control->inherits("QQuickAbstractButton") && control->isEnabled() && control->isVisible())
    control->forceActiveFocus(Qt::OtherFocusReason);
}

QString buying_page::focused_name(const main* game) {
  if (!game || !game->ui_experience) return {};
  const QQuickItem* focused = game->ui_experience->focused_control();
  return focused ? focused->objectName() : QString();
}

void buying_page::append_match_id(const main& game, json& key) {
  if (game.mode != QLatin1String("online")) return;
  std::int64_t id = -1;
  if (game.online) {
    id = room_number(game.online->last_state(), "match_id", 1, MAX_MATCH_ID, -1);
  }
  key.push_back(id);
}

// shop_ui -----------------------------------------------------------------------

void shop_ui::build(main& owner) {
  game = &owner;
  if (!owner.match_state || !owner.ui()) return;
  const match_session& session = *owner.match_state;
  const MatchState& state = session.state();
  if (state.rules != "open") {
    auto* draft = new draft_ui(&owner);
    owner.shop = draft;
    setParent(draft);  // this page goes with the one that replaced it
    draft->build(owner);
    return;
  }
  const std::vector<std::string> offers = session.offers();
  page_key = _key(owner);

  reference_theme::header(owner);

  auto* row = new QQuickItem(owner.ui());
  row->setParent(owner.ui());
  row->setObjectName(QStringLiteral("ShopFilters"));
  row->setPosition({30, 284});
  row->setSize({660, 60});
  const struct {
    const char* id;
    QString text;
  } kinds[] = {{"air", QStringLiteral("طيران")},
               {"vehicle", QStringLiteral("مركبات")},
               {"infantry", QStringLiteral("مشاة")},
               {"all", QStringLiteral("الكل")}};
  QPointer<shop_ui> self(this);
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    const QString id = QString::fromLatin1(kinds[i].id);
    QQuickItem* button = card_button(owner, row, {static_cast<double>(i) * 167, 0, 159, 60}, kinds[i].text,
                                     QStringLiteral("Filter") + id, QStringLiteral("navy"), [self, id] {
                                       if (shop_ui* page = self.data(); page && page->current()) page->filter_category(id);
                                     });
    filters.push_back({id, button});
  }

  scroll = owner.controls().scroll_pane(owner.ui(), {30, 356, 660, 620}, QStringLiteral("ShopScroll"));
  if (!scroll) return;
  scroll->setProperty("dead_zone", 12);
  setParent(scroll);  // the page lives as long as its screen
  grid_ = new QQuickItem(ui_factory::content_of(scroll));
  grid_->setParent(grid_->parentItem());
  grid_->setObjectName(QStringLiteral("ShopGrid"));
  grid_->setWidth(2 * CARD_WIDTH + COLUMN_GAP);
  items.reserve(offers.size());
  for (const std::string& id : offers) {
    Item item;
    item.id = id;
    item.max = session.max_affordable(id);
    items.push_back(std::move(item));
  }
  for (std::size_t i = 0; i < items.size(); ++i) _card(i, grid_);
  filter_category(category, false);

  owner._panel({30, 990, 660, 90});
  army_full_ = _army_full(owner);
  army_line_ = main::_named(owner._label(QString(), {44, 994, 632, 82}, army_full_ ? 17 : 22, main::TEXT),
                            QStringLiteral("ArmyLine"));
  finish_ = owner._button(QStringLiteral("توزيع الجيش"), {110, 1100, 500, 96},
                          [self] {
                            if (shop_ui* page = self.data(); page && page->current()) page->game->finish_shopping();
                          },
                          true, QStringLiteral("FinishBuying"));
  if (finish_) finish_->setProperty("font_size", 30);
  _show_army(owner);
}

json shop_ui::_key(const main& owner) {
  const match_session& session = *owner.match_state;
  const MatchState& state = session.state();
  const auto seat = static_cast<std::size_t>(state.seat);
  json key = json::array({owner.mode.toStdString(), state.match_seed, state.round_number, state.seat, state.rules,
                          seat < state.factions.size() ? state.factions[seat] : std::string(), state.battlefield,
                          session.offers()});
  append_match_id(owner, key);
  return key;
}

bool shop_ui::_army_full(const main& owner) {
  const match_session& session = *owner.match_state;
  const MatchState& state = session.state();
  return static_cast<int>(state.armies[static_cast<std::size_t>(state.seat)].size()) >= session.cell_count();
}

void shop_ui::_show_army(main& owner) {
  const match_session& session = *owner.match_state;
  const MatchState& state = session.state();
  const auto& army = state.armies[static_cast<std::size_t>(state.seat)];
  QString line = QStringLiteral("جيشك: %1 وحدة • %2 مجموعة").arg(session.total_units()).arg(army.size());
  if (army_full_) line += QStringLiteral("\nالشراء يعزّز مجموعة من نفس النوع تتسع للعدد");
  if (army_line_) army_line_->setProperty("text", line);
  set_enabled(finish_, session.has_army());
}

bool shop_ui::refresh(main& owner) {
  if (&owner != game || !current() || !owner.match_state || !owner.ui() || !scroll || !army_line_) return false;
  const MatchState& state = owner.match_state->state();
  // A full army's line is set smaller: that page is built anew.
  if (state.rules != "open" || _key(owner) != page_key || _army_full(owner) != army_full_) return false;
  const auto seat = static_cast<std::size_t>(state.seat);
  QQuickItem* wallet = owner.ui()->findChild<QQuickItem*>(QStringLiteral("Wallet"));
  if (!wallet) return false;
  const std::int64_t cash = seat < state.cash.size() ? state.cash[seat] : 0;
  wallet->setProperty("text", QStringLiteral("$%1").arg(cash));
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i].max = owner.match_state->max_affordable(items[i].id);
    set_quantity(i, items[i].quantity);
  }
  _show_army(owner);
  return true;
}

bool shop_ui::current() const { return game && game->shop.data() == this; }

void shop_ui::_card(std::size_t index, QQuickItem* grid) {
  main& owner = *game;
  Item& item = items[index];
  const UnitSpec& spec = roster::get_unit(item.id);
  QQuickItem* card = reference_theme::panel(owner.controls(), grid, {0, 0, CARD_WIDTH, CARD_HEIGHT},
                                            QStringLiteral("card"));
  if (!card) return;
  item.card = card;
  card->setObjectName(QStringLiteral("ShopCard%1").arg(index));
  card->setProperty("tooltip", q(spec.hint));
  card->setAcceptedMouseButtons(Qt::NoButton);
  const QString id = QString::fromStdString(item.id);
  reference_theme::portrait(owner, id, {12, 12, 298, 194}, card);
  main::_named(owner._label(q(spec.name), {12, 210, 298, 40}, 25, main::TEXT, Qt::AlignHCenter, card),
               QStringLiteral("UnitName"));
  main::_named(owner._label(q(spec.role), {12, 250, 298, 32}, 19, main::MUTED, Qt::AlignHCenter, card),
               QStringLiteral("UnitRole"));
  item.price_label = owner._label(QString(), {12, 286, 298, 44}, 28, holo_theme30::CYAN, Qt::AlignHCenter, card);
  main::_named(item.price_label, QStringLiteral("Price%1").arg(index));

  QPointer<shop_ui> self(this);
  // Runs `act` on the page while it is still the buying page.
  auto on_page = [self](std::function<void(shop_ui&)> act) {
    return [self, act] {
      if (shop_ui* page = self.data(); page && page->current()) act(*page);
    };
  };
  item.minus = card_button(owner, card, {12, 336, 66, 50}, QStringLiteral("−"), QStringLiteral("Minus%1").arg(index),
                           QStringLiteral("navy"),
                           on_page([index](shop_ui& page) { page.set_quantity(index, page.items[index].quantity - 1); }));
  item.quantity_label = owner._label(QStringLiteral("1"), {82, 336, 72, 50}, 26, main::TEXT, Qt::AlignHCenter, card);
  main::_named(item.quantity_label, QStringLiteral("Quantity%1").arg(index));
  item.plus = card_button(owner, card, {158, 336, 66, 50}, QStringLiteral("+"), QStringLiteral("Plus%1").arg(index),
                          QStringLiteral("navy"),
                          on_page([index](shop_ui& page) { page.set_quantity(index, page.items[index].quantity + 1); }));
  item.maximum = card_button(owner, card, {228, 336, 82, 50}, QStringLiteral("الكل"), QStringLiteral("Max%1").arg(index),
                             QStringLiteral("navy"),
                             on_page([index](shop_ui& page) { page.set_quantity(index, page.items[index].max); }));
  item.buy = card_button(owner, card, {12, 392, 298, 48}, QString(), QStringLiteral("Pick%1").arg(index),
                         QStringLiteral("cyan"),
                         on_page([index, id](shop_ui& page) { page.game->choose_unit(id, page.items[index].quantity); }));
  if (item.buy) item.buy->setProperty("font_size", 21);
  refresh_card(index);
}

void shop_ui::set_quantity(std::size_t index, int value) {
  if (index >= items.size()) return;
  Item& item = items[index];
  item.quantity = std::clamp(value, 1, std::max(1, item.max));
  refresh_card(index);
}

void shop_ui::refresh_card(std::size_t index) {
  const match_session* session = game ? game->match_state.get() : nullptr;
  if (index >= items.size() || !session) return;
  const Item& item = items[index];
  const int unit = session->purchase_price(item.id, item.quantity);
  if (item.quantity_label) item.quantity_label->setProperty("text", QString::number(item.quantity));
  if (item.price_label) {
    item.price_label->setProperty("text", QStringLiteral("$%1").arg(std::int64_t{unit} * item.quantity));
    item.price_label->setProperty("tooltip", QStringLiteral("سعر الوحدة $%1 • العدد %2").arg(unit).arg(item.quantity));
  }
  set_enabled(item.minus, item.quantity > 1);
  set_enabled(item.plus, item.quantity < item.max);
  set_enabled(item.maximum, item.max > 0);
  set_enabled(item.buy, item.max > 0);
  if (item.buy) {
    item.buy->setProperty("tooltip", unit > roster::price(item.id) ? QStringLiteral("السعر يشمل إضافات المجموعة الموجودة")
                                                                   : QString());
    item.buy->setProperty("text", item.max > 0 ? QStringLiteral("شراء ×%1").arg(item.quantity)
                                               : QStringLiteral("الرصيد أو المواقع لا تكفي"));
  }
}

void shop_ui::filter_category(const QString& kind, bool reset_scroll) {
  category = CATEGORIES.contains(kind) ? kind : QStringLiteral("all");
  for (Item& item : items) {
    if (!item.card) continue;
    const bool all = category == QLatin1String("all");
    item.card->setVisible(all || q(category_name(roster::get_unit(item.id).category)) == category);
  }
  for (const Filter& filter : filters)
    if (filter.button) reference_theme::skin(filter.button, filter.id == category ? QStringLiteral("cyan") : QStringLiteral("navy"));
  _arrange();
  if (reset_scroll && scroll) scroll->setProperty("contentY", 0.0);
}

void shop_ui::_arrange() {
  if (!grid_) return;
  int shown = 0;
  for (const Item& item : items) {
    if (!item.card || !item.card->isVisible()) continue;
    // Read from the right, as the page's text runs.
    const double x = shown % 2 == 0 ? CARD_WIDTH + COLUMN_GAP : 0.0;
    item.card->setPosition({x, (shown / 2) * (CARD_HEIGHT + ROW_GAP)});
    ++shown;
  }
  const int rows = (shown + 1) / 2;
  grid_->setHeight(rows > 0 ? rows * (CARD_HEIGHT + ROW_GAP) - ROW_GAP : 0.0);
}

PageSnapshot shop_ui::snapshot() const {
  if (!scroll) return {};
  PageSnapshot s;
  s.key = page_key;
  s.offset = restore_offset >= 0 ? restore_offset : scroll->property("contentY").toDouble();
  for (const Item& item : items) s.quantities.push_back(item.quantity);
  s.focus = focused_name(game);
  s.category = category;
  return s;
}

void shop_ui::restore(const PageSnapshot& previous) {
  const json key = previous.key.is_null() ? json::array() : previous.key;
  if (key != page_key || !game) return;
  filter_category(previous.category.isEmpty() ? QStringLiteral("all") : previous.category, false);
  restore_offset = std::max(0.0, previous.offset);
  for (std::size_t i = 0; i < std::min(items.size(), previous.quantities.size()); ++i)
    set_quantity(i, previous.quantities[i]);
  // The grid has its final size only after this frame's layout.
  game->loop().call_deferred(this, [this, previous] { _finish_restore(previous); });
}

void shop_ui::_finish_restore(const PageSnapshot& previous) {
  QQuickItem* pane = scroll.data();
  if (!current() || game->screen != QLatin1String("draft") || !pane) return;
  focus_named(game, previous.focus);
  const double range = pane->property("contentHeight").toDouble();
  const double page = pane->height();
  pane->setProperty("contentY", std::clamp(restore_offset, 0.0, std::max(0.0, range - page)));
  restore_offset = -1;
}

}  // namespace brevanox
