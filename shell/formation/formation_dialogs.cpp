// The formation screen's tools that spend or return match money without
// leaving it: reinforcement, the workshop, wall building and the purchase
// revision. The session checks and applies every change; a press that
// arrives after the screen, the session or its phase moved on does nothing.
#include "shell/controller/main.h"

#include "platform/qt/frame_loop.h"
#include "platform/qt/ui_factory.h"
#include "rules/catalogue/roster.h"
#include "rules/catalogue/unit_progression.h"
#include "shell/ui/golden_theme.h"

#include <QQuickItem>

namespace brevanox {

namespace {

QString text_of(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

bool is(const std::string& value, const char* text) { return value == text; }

// Where a dialog's own controls go: its body item.
QQuickItem* body_of(QObject* dialog) {
  return dialog ? dialog->property("contentItem").value<QQuickItem*>() : nullptr;
}

std::int64_t seat_cash(const match_session& session) {
  const MatchState& state = session.state();
  const auto seat = static_cast<std::size_t>(state.seat);
  return seat < state.cash.size() ? state.cash[seat] : 0;
}

const ArmyGroup* group_at(const match_session& session, int index) {
  const MatchState& state = session.state();
  const auto seat = static_cast<std::size_t>(state.seat);
  if (seat >= state.armies.size() || index < 0 || static_cast<std::size_t>(index) >= state.armies[seat].size())
    return nullptr;
  return &state.armies[seat][static_cast<std::size_t>(index)];
}

}  // namespace

bool main::_formation_still(const Session* opened_for) const {
  return match_state && match_state.get() == opened_for && screen == QLatin1String("formation") &&
         is(match_state->state().phase, "formation");
}

void main::show_reinforcement(int index) {
  if (screen != QLatin1String("formation") || !match_state || dialog_named(QStringLiteral("ReinforceDialog"))) return;
  const ArmyGroup* group = group_at(*match_state, index);
  const int most = match_state->max_reinforcement(index);
  if (!group || most < 1) return;
  const int member = unit_progression::member_cost(*group);
  const Session* opened_for = match_state.get();
  const QPointer<main> self(this);
  auto free_dialog = [this] {
    if (QObject* d = dialog_named(QStringLiteral("ReinforceDialog"))) _retire_ui({d});
  };
  QObject* dialog = _open_dialog(
      QStringLiteral("ReinforceDialog"), {620, 280}, QStringLiteral("زيادة ") + text_of(roster::get_unit(group->id).name),
      QString(), QStringLiteral("شراء وإضافة للمربع"), QStringLiteral("رجوع"),
      [this, self, free_dialog, opened_for, index] {
        if (!self) return;
        int quantity = 1;
        if (QObject* d = dialog_named(QStringLiteral("ReinforceDialog")))
          if (auto* field = d->findChild<QQuickItem*>(QStringLiteral("Quantity")))
            quantity = field->property("value").toInt();
        free_dialog();
        if (!_formation_still(opened_for)) return;
        if (_online()) {
          if (online) online->command({{"kind", "reinforce"}, {"args", {index, quantity}}});
          return;
        }
        if (match_state->reinforce(index, quantity)) show_formation();
      },
      [self, free_dialog] {
        if (self) free_dialog();
      });
  QQuickItem* body = body_of(dialog);
  if (!body) return;
  // Children of the body are found through the dialog too.
  _label(QStringLiteral("عدد الوحدات الإضافية"), {0, 0, 560, 40}, 22, TEXT, Qt::AlignHCenter, body)->setParent(dialog);
  QQuickItem* cost = _label(QString(), {0, 104, 560, 40}, 20, GOLD, Qt::AlignHCenter, body);
  const std::int64_t cash = seat_cash(*match_state);
  const auto show_cost = [cost = QPointer<QQuickItem>(cost), member, cash](int quantity) {
    if (cost) cost->setProperty("text", QStringLiteral("التكلفة $%1 · الرصيد $%2").arg(std::int64_t{quantity} * member).arg(cash));
  };
  if (cost) {
    cost->setObjectName(QStringLiteral("ReinforceCost"));
    cost->setParent(dialog);
  }
  show_cost(1);
  QQuickItem* field = controls_->number_field(body, {150, 44, 260, 56}, {1, most, 1}, 1, QString(), show_cost,
                                              QStringLiteral("Quantity"));
  if (field) {
    field->setProperty("font_size", 24);
    field->setParent(dialog);
  }
  body->setProperty("implicitHeight", 150);
}

void main::show_workshop(int index) {
  if (screen != QLatin1String("formation") || !match_state || dialog_named(QStringLiteral("FieldWorkshop"))) return;
  const ArmyGroup* found = group_at(*match_state, index);
  if (!found) return;
  const ArmyGroup group = *found;
  const Session* opened_for = match_state.get();
  const QPointer<main> self(this);
  auto free_dialog = [this] {
    if (QObject* d = dialog_named(QStringLiteral("FieldWorkshop"))) _retire_ui({d});
  };
  QObject* dialog = _open_dialog(QStringLiteral("FieldWorkshop"), {640, 650}, QStringLiteral("ورشة تطوير الجيش"), QString(),
                                 QStringLiteral("رجوع للتشكيل"), QString(),
                                 [self, free_dialog] {
                                   if (self) free_dialog();
                                 },
                                 [self, free_dialog] {
                                   if (self) free_dialog();
                                 });
  QQuickItem* body = body_of(dialog);
  if (!body) return;
  const std::int64_t cash = seat_cash(*match_state);
  const QString name = text_of(roster::get_unit(group.id).name);
  double y = 0;
  const auto add_label = [&](const QString& text, double height, int font_size, const QColor& color, const QString& id) {
    QQuickItem* label = _label(text, {0, y, 580, height}, font_size, color, Qt::AlignHCenter, body);
    if (label) {
      label->setObjectName(id);
      label->setParent(dialog);
    }
    y += height;
  };
  add_label(QStringLiteral("%1 ×%2 · الرصيد $%3").arg(name).arg(group.count).arg(cash), 38, 24, TEXT,
            QStringLiteral("WorkshopHeading"));
  int stars[4] = {0, 0, 0, 0};
  for (int m = 0; m < group.count; ++m) ++stars[std::clamp(unit_progression::level(group.member_xp(m)), 0, 3)];
  add_label(QStringLiteral("نجمة: %1  ·  نجمتان: %2  ·  ثلاث نجوم: %3\nالخبرة من القتال · التحسين يبدأ الجولة التالية")
                .arg(stars[1])
                .arg(stars[2])
                .arg(stars[3]),
            56, 18, GOLD, QStringLiteral("WorkshopStars"));
  const int round = match_state->state().round_number;
  for (std::size_t k = 0; k < unit_progression::KEYS.size(); ++k) {
    const std::string_view key = unit_progression::KEYS[k];
    if (!unit_progression::eligible(group.id, key)) continue;
    const auto module = *module_from_key(key);
    const QString module_name = text_of(unit_progression::NAMES[k]);
    const QString key_text = text_of(key);
    const int cost = unit_progression::price(group.id, key) * group.count;
    const bool installed = group.modules.contains(module);
    const bool cancellable = installed && group.modules.round(module) == round;
    QString text;
    QString id;
    bool enabled = true;
    if (cancellable) {
      text = QStringLiteral("إلغاء %1 · استرجاع $%2").arg(module_name).arg(cost);
      id = QStringLiteral("Cancel") + key_text;
    } else if (installed) {
      text = QStringLiteral("%1 · مركّب").arg(module_name);
      id = QStringLiteral("Buy") + key_text;
      enabled = false;
    } else {
      text = QStringLiteral("%1 · $%2").arg(module_name).arg(cost);
      id = QStringLiteral("Buy") + key_text;
      enabled = cost <= cash;
    }
    const std::string key_copy(key);
    QQuickItem* button = controls_->button(
        body, {40, y + 4, 500, 56}, text,
        [this, self, opened_for, index, key_copy, cancellable] {
          if (!self || !_formation_still(opened_for)) return;
          if (_online()) {
            if (online)
              online->command({{"kind", cancellable ? "cancel_upgrade" : "upgrade"}, {"args", {index, key_copy}}});
            return;
          }
          const bool done = cancellable ? match_state->cancel_upgrade(index, key_copy) : match_state->upgrade(index, key_copy);
          if (!done) return;
          play_pick();
          show_formation();
        },
        id);
    if (button) {
      golden_theme::button(button, !installed);
      button->setProperty("font_size", 22);
      button->setProperty("enabled", enabled);
      button->setParent(dialog);
    }
    y += 62;
    add_label(text_of(unit_progression::HINTS[k]) + QStringLiteral(" · السعر لكل المجموعة"), 26, 17, TEXT,
              QStringLiteral("Hint") + key_text);
  }
  y += 6;
  add_label(QStringLiteral("مصاري المباراة فقط · الإضافات تبقى للجولات التالية\nيمكن إلغاء إضافات هذه الجولة قبل القتال"), 50,
            17, MUTED, QStringLiteral("WorkshopNote"));
  body->setProperty("implicitHeight", y);
}

void main::toggle_wall_building() {
  building_walls = !building_walls;
  selected_unit = -1;
  formation_hint = building_walls ? QStringLiteral("اضغط مربعًا فارغًا للبناء؛ اضغط الجدار الجديد لإلغائه.")
                                  : QStringLiteral("اختر وحدة أو جدارًا لتغيير موقعه.");
  show_formation();
}

void main::_wall_tap(int cell) {
  const bool occupied = match_state->unit_at(cell) >= 0;
  if (_online()) {
    if (online) online->command({{"kind", occupied ? "cancel_wall" : "wall"}, {"args", {cell}}});
    return;
  }
  const bool done = occupied ? match_state->cancel_wall(cell) : match_state->build_wall(cell);
  if (done) {
    formation_hint = occupied ? QStringLiteral("أُلغي الجدار الجديد وأُعيد ثمنه.")
                              : QStringLiteral("تم البناء · اضغط مربعًا آخر لإضافة جدار.");
    play_pick();
  } else {
    formation_hint = QStringLiteral("يلزم مربع فارغ ورصيد $200؛ الجدران السابقة تُنقل بعد إنهاء البناء.");
  }
  loop_.call_end_of_frame(this, [this] { _refresh_formation(); });
}

void main::confirm_purchase_revision() {
  if (dialog_named(QStringLiteral("PurchaseRevisionConfirm")) || !match_state) return;
  const Session* opened_for = match_state.get();
  const QString opened_on = screen;
  const QPointer<main> self(this);
  auto free_dialog = [this] {
    if (QObject* d = dialog_named(QStringLiteral("PurchaseRevisionConfirm"))) _retire_ui({d});
  };
  _open_dialog(
      QStringLiteral("PurchaseRevisionConfirm"), {620, 240}, QStringLiteral("تعديل مشتريات الجولة"),
      QStringLiteral("سيُعاد ثمن كل مشتريات هذه الجولة لتختارها من جديد.\nجيشك من الجولات السابقة يبقى معك، "
                     "والكروت العشوائية تبقى نفسها."),
      QStringLiteral("استرجاع الثمن وتعديل الشراء"), QStringLiteral("إبقاء التشكيلة"),
      [this, self, free_dialog, opened_for, opened_on] {
        if (!self) return;
        free_dialog();
        // A late press, after the screen, the session or its phase moved on, does nothing.
        if (!match_state || match_state.get() != opened_for || screen != opened_on) return;
        const std::string& phase = match_state->state().phase;
        if (!is(phase, "draft") && !is(phase, "formation") && !is(phase, "handoff") && !is(phase, "waiting")) return;
        revise_purchases();
      },
      [self, free_dialog] {
        if (self) free_dialog();
      });
}

void main::revise_purchases() {
  if (!match_state) return;
  if (_online()) {
    if (online) online->command({{"kind", "revise"}});
    return;
  }
  if (!match_state->revise_purchases()) return;
  selected_unit = -1;
  building_walls = false;
  show_draft();
}

}  // namespace brevanox
