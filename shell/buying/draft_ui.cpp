#include "shell/buying/draft_ui.h"

#include "platform/qt/control_style.h"
#include "platform/qt/ui_factory.h"
#include "rules/catalogue/roster.h"
#include "rules/catalogue/unit_progression.h"
#include "shell/controller/main.h"
#include "shell/ui/holo_theme30.h"
#include "shell/ui/premium_theme.h"
#include "shell/ui/reference_theme.h"
#include "shell/ui/visual_style23.h"

#include <QFontMetricsF>
#include <QCursor>
#include <QQuickItem>

#include <algorithm>

namespace brevanox {

using nlohmann::json;

namespace {

QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The largest type size from `size` down to `smallest` at which the text,
// wrapped by words into `width`, stands no taller than `height`.
int fitted_size(const QString& text, double width, double height, int size, int smallest) {
  QFont font = visual_style23::arabic_font();
  while (size > smallest) {
    font.setPixelSize(size);
    const QRectF wrapped =
        QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 10000), Qt::TextWordWrap | Qt::AlignHCenter, text);
    if (wrapped.height() <= height) break;
    --size;
  }
  return size;
}

// The card frame at rest; hovered, pressed or selected the selected frame.
ControlSkin card_skin(bool selected) {
  ControlSkin skin = holo_theme30::button_skin(selected ? QStringLiteral("card_selected") : QStringLiteral("card"));
  skin.hover = skin.pressed = holo_theme30::frame(QStringLiteral("card_selected"));
  return skin;
}

void set_enabled(QQuickItem* control, bool enabled) {
  if (control) control->setProperty("enabled", enabled);
}

void set_text(QQuickItem* control, const QString& text) {
  if (control) control->setProperty("text", text);
}

QQuickItem* weighted(QQuickItem* node, double weight) {
  if (node) node->setProperty("reference_y_weight", weight);
  return node;
}

}  // namespace

int draft_ui::name_size(const QString& name) {
  return fitted_size(name, NAME_WIDTH, NAME_HEIGHT, NAME_SIZE, SMALLEST_NAME_SIZE);
}

QQuickItem* draft_ui::footer(QQuickItem* node) { return weighted(node, 1.0); }

bool draft_ui::current() const { return game && game->shop.data() == this; }

void draft_ui::build(main& owner) {
  game = &owner;
  if (!owner.match_state || !owner.ui()) return;
  const match_session& session = *owner.match_state;
  const MatchState& state = session.state();
  const auto seat = static_cast<std::size_t>(state.seat);

  reference_theme::header(owner);

  const std::vector<std::string> offers = session.offers();
  json army = json::array();
  for (const ArmyGroup& group : state.armies[seat]) army.push_back(unit_progression::to_json(group));
  choice_key = json::array({state.match_seed, state.round_number, state.seat, state.picks[seat], offers,
                            state.cash[seat], army});
  append_match_id(owner, choice_key);

  carousel = weighted(owner.controls().hscroll_pane(owner.ui(), {0, 284, 720, 390}, QStringLiteral("DraftCarousel")), 0.3);
  if (!carousel) return;
  setParent(carousel);  // the page lives as long as its screen
  carousel->setProperty("show_scroll_bar", false);
  carousel->setProperty("dead_zone", 12);
  strip = new QQuickItem(ui_factory::content_of(carousel));
  strip->setParent(strip->parentItem());
  strip->setObjectName(QStringLiteral("DraftStrip"));
  strip->setSize({static_cast<double>(offers.size()) * CARD_STEP + 18, 390});
  for (std::size_t i = 0; i < offers.size(); ++i) card(static_cast<int>(i), offers[i]);

  QPointer<draft_ui> self(this);
  weighted(owner._label(QStringLiteral("اسحب الكروت لعرض كل الخيارات"), {120, 680, 480, 36}, 21, holo_theme30::CYAN),
           0.3);
  auto arrow = [&owner, self](const QString& text, double x, const QString& name, double by) {
    QQuickItem* button = owner._button(text, {x, 672, 80, 50}, [self, by] {
      draft_ui* page = self.data();
      QQuickItem* pane = page && page->current() ? page->carousel.data() : nullptr;
      if (!pane) return;
      const double room = std::max(0.0, pane->property("contentWidth").toDouble() - pane->width());
      pane->setProperty("contentX", std::clamp(pane->property("contentX").toDouble() + by, 0.0, room));
    }, false, name);
    if (!button) return;
    premium_theme::transparent_button(button);
    button->setProperty("font_size", 36);
    weighted(button, 0.3);
  };
  arrow(QStringLiteral("‹"), 30, QStringLiteral("PreviousOffer"), -CARD_STEP);
  arrow(QStringLiteral("›"), 610, QStringLiteral("NextOffer"), CARD_STEP);

  footer(reference_theme::panel(owner.controls(), owner.ui(), {30, 726, 660, 262}));
  selected_name = footer(main::_named(owner._label(QString(), {50, 734, 620, 48}, 28, main::TEXT), QStringLiteral("SelectedName")));
  selected_price = footer(
      main::_named(owner._label(QString(), {50, 782, 620, 38}, 24, holo_theme30::CYAN), QStringLiteral("SelectedPrice")));
  auto footer_button = [&owner, self](const QString& text, const QRectF& rect, const QString& name, bool primary,
                                      std::function<void(draft_ui&)> act) {
    QQuickItem* button = owner._button(text, rect, [self, act] {
      if (draft_ui* page = self.data(); page && page->current()) act(*page);
    }, primary, name);
    set_enabled(button, false);
    return footer(button);
  };
  minus = footer_button(QStringLiteral("−"), {60, 828, 100, 64}, QStringLiteral("DraftMinus"), false,
                        [](draft_ui& page) { page.change_quantity(-1); });
  quantity = footer(main::_named(owner._label(QString(), {170, 828, 130, 64}, 28, main::TEXT), QStringLiteral("DraftQuantity")));
  plus = footer_button(QStringLiteral("+"), {310, 828, 100, 64}, QStringLiteral("DraftPlus"), false,
                       [](draft_ui& page) { page.change_quantity(1); });
  maximum = footer_button(QStringLiteral("الكل"), {420, 828, 240, 64}, QStringLiteral("DraftMax"), false,
                          [](draft_ui& page) {
                            if (page.selected >= 0) page.set_quantity(page.items[static_cast<std::size_t>(page.selected)].max);
                          });
  if (maximum) maximum->setProperty("font_size", 17);
  confirm = footer_button(QStringLiteral("تأكيد الشراء"), {60, 902, 600, 76}, QStringLiteral("ConfirmPurchase"), true,
                          [](draft_ui& page) { page.confirm_purchase(); });
  if (confirm) confirm->setProperty("font_size", 36);
  refresh();

  _tray(owner);

  QQuickItem* skip = owner._button(QStringLiteral("تخطي الاختيار واحتفظ برصيدك"), {110, 1146, 500, 74}, [self] {
    if (draft_ui* page = self.data(); page && page->current()) page->game->skip_choice();
  }, false, QStringLiteral("SkipChoice"));
  if (skip) {
    skip->setProperty("font_size", 24);
    skip->setProperty("tooltip", QStringLiteral("تخطي هذا الاختيار والاحتفاظ بالمصاري"));
    // The session refuses to skip the last pick of a seat with no army.
    set_enabled(skip, !(state.picks[seat] == 2 && !session.has_army()));
    footer(skip);
  }
}

void draft_ui::card(int index, const std::string& id) {
  main& owner = *game;
  const match_session& session = *owner.match_state;
  const UnitSpec& spec = roster::get_unit(id);
  QPointer<draft_ui> self(this);
  QQuickItem* button = owner.controls().button(strip, {12 + index * CARD_STEP, 8, CARD_WIDTH, CARD_HEIGHT}, QString(),
                                               [self, index] {
                                                 if (draft_ui* page = self.data(); page && page->current())
                                                   page->select(index);
                                               },
                                               QStringLiteral("Pick%1").arg(index));
  if (!button) return;
  button->setCursor(Qt::PointingHandCursor);
  button->setTransformOrigin(QQuickItem::Center);
  apply_skin(button, card_skin(false));
  button->setProperty("tooltip", q(spec.hint));
  reference_theme::portrait(owner, QString::fromStdString(id), {10, 10, 202, 170}, button);
  const QString name = q(spec.name);
  main::_named(owner._label(name, {10, 184, NAME_WIDTH, NAME_HEIGHT}, name_size(name), main::TEXT, Qt::AlignHCenter, button),
               QStringLiteral("UnitName"));
  // A long role shrinks to stay whole in its line rather than being cut.
  const QString role = q(spec.role);
  main::_named(owner._label(role, {10, 250, 202, 34}, fitted_size(role, 202, 34, 19, 13), main::MUTED,
                            Qt::AlignHCenter, button),
               QStringLiteral("UnitRole"));
  main::_named(owner._label(QStringLiteral("$%1").arg(session.purchase_price(id)), {10, 288, 202, 40}, 26,
                            holo_theme30::CYAN, Qt::AlignHCenter, button),
               QStringLiteral("UnitPrice"));
  QQuickItem* marker = owner._label(QStringLiteral("✓"), {174, 12, 38, 38}, 30, holo_theme30::CYAN, Qt::AlignHCenter, button);
  if (marker) {
    marker->setObjectName(QStringLiteral("PickMark%1").arg(index));
    marker->setVisible(false);
  }
  items.push_back({id, 1, session.max_affordable(id), button, marker});
}

void draft_ui::_tray(main& owner) {
  QQuickItem* tray = footer(reference_theme::panel(owner.controls(), owner.ui(), {30, 996, 660, 138}));
  if (!tray) return;
  tray->setObjectName(QStringLiteral("DraftArmyTray"));
  const MatchState& state = owner.match_state->state();
  const auto& army = state.armies[static_cast<std::size_t>(state.seat)];
  if (army.empty()) {
    owner._label(QStringLiteral("اختياراتك ستنضم لجيشك هنا"), {12, 8, 636, 122}, 22, main::MUTED, Qt::AlignHCenter, tray);
    return;
  }
  // The last four groups, oldest of them on the left.
  const std::size_t first = army.size() > 4 ? army.size() - 4 : 0;
  for (std::size_t k = first; k < army.size(); ++k) {
    const double x = 12 + static_cast<double>(k - first) * 162;
    main::_named(owner._texture(army[k].id, {x + 26, 8, 110, 84}, tray), QStringLiteral("TrayPortrait%1").arg(k - first));
    main::_named(owner._label(QStringLiteral("×%1").arg(std::max(1, army[k].count)), {x, 94, 162, 36}, 22, main::TEXT,
                              Qt::AlignHCenter, tray),
                 QStringLiteral("TrayCount%1").arg(k - first));
  }
}

void draft_ui::select(int index, bool play_sound) {
  if (index < 0 || index >= static_cast<int>(items.size())) return;
  selected = index;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const bool on = static_cast<int>(i) == index;
    if (items[i].card) {
      apply_skin(items[i].card, card_skin(on));
      items[i].card->setScale(on ? 1.02 : 0.98);
    }
    if (items[i].marker) items[i].marker->setVisible(on);
  }
  if (carousel && items[static_cast<std::size_t>(index)].card)
    QMetaObject::invokeMethod(carousel, "reveal",
                              Q_ARG(QVariant, QVariant::fromValue<QObject*>(items[static_cast<std::size_t>(index)].card)));
  if (play_sound && game) game->play_pick();
  refresh();
}

void draft_ui::change_quantity(int change) {
  if (selected < 0) return;
  set_quantity(items[static_cast<std::size_t>(selected)].quantity + change);
}

void draft_ui::set_quantity(int value) {
  if (selected < 0) return;
  Item& item = items[static_cast<std::size_t>(selected)];
  item.quantity = std::clamp(value, 1, std::max(1, item.max));
  refresh();
}

void draft_ui::refresh() {
  const match_session* session = game ? game->match_state.get() : nullptr;
  if (selected < 0 || !session) {
    set_text(selected_name, QStringLiteral("اختر كرتًا"));
    set_text(selected_price, QStringLiteral("حدّد العدد ثم أكّد الشراء"));
    set_text(quantity, QStringLiteral("—"));
    for (QQuickItem* button : {minus.data(), plus.data(), maximum.data(), confirm.data()}) set_enabled(button, false);
    return;
  }
  const Item& item = items[static_cast<std::size_t>(selected)];
  set_text(selected_name, q(roster::get_unit(item.id).name));
  set_text(selected_price,
           QStringLiteral("المجموع $%1").arg(std::int64_t{session->purchase_price(item.id, item.quantity)} * item.quantity));
  set_text(quantity, QString::number(item.quantity));
  set_enabled(minus, item.quantity > 1);
  set_enabled(plus, item.quantity < item.max);
  set_enabled(maximum, item.max > 0);
  set_enabled(confirm, item.max > 0);
  if (!confirm) return;
  if (item.max > 0) {
    confirm->setProperty("text", QStringLiteral("تأكيد الشراء"));
    confirm->setProperty("tooltip", QStringLiteral("تأكيد شراء %1 وحدة").arg(item.quantity));
  } else {
    confirm->setProperty("text", QStringLiteral("الرصيد لا يكفي"));
    confirm->setProperty("tooltip", QStringLiteral("الرصيد أو المواقع لا تكفي"));
  }
}

void draft_ui::confirm_purchase() {
  if (selected < 0 || !confirm || !confirm->isEnabled() || !game) return;
  const Item& item = items[static_cast<std::size_t>(selected)];
  game->choose_unit(QString::fromStdString(item.id), item.quantity);
}

PageSnapshot draft_ui::snapshot() const {
  if (!carousel) return {};
  PageSnapshot s;
  s.key = choice_key;
  s.selected = selected;
  for (const Item& item : items) s.quantities.push_back(item.quantity);
  s.focus = focused_name(game);
  return s;
}

void draft_ui::restore(const PageSnapshot& previous) {
  const json key = previous.key.is_null() ? json::array() : previous.key;
  if (key != choice_key || !game) return;
  if (previous.selected >= 0 && previous.selected < static_cast<int>(items.size())) {
    for (std::size_t i = 0; i < std::min(items.size(), previous.quantities.size()); ++i)
      items[i].quantity = std::clamp(previous.quantities[i], 1, std::max(1, items[i].max));
    select(previous.selected, false);
  }
  focus_named(game, previous.focus);
}

}  // namespace brevanox
