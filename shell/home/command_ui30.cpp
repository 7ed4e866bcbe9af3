#include "shell/home/command_ui30.h"

#include "platform/qt/ui_factory.h"
#include "rules/catalogue/roster.h"
#include "rules/format/match_format.h"
#include "rules/format/round_duration.h"
#include "rules/maps/battlefields.h"
#include "rules/maps/supplied_maps32.h"
#include "rules/maps/triangular_maps42.h"
#include "shell/controller/main.h"
#include "shell/home/map_preview33.h"
#include "shell/ui/dialog_skin.h"
#include "shell/ui/holo_theme30.h"
#include "shell/layout/ui_experience.h"

#include <QPointer>
#include <QQuickItem>

#include <algorithm>
#include <memory>
#include <vector>

namespace brevanox::command_ui30 {

namespace {

QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The choice-card pattern: the chosen card is "selected" with a tick, the
// others "navy" with a ring; the default focus moves with the choice.
struct choice_cards {
  std::vector<QPointer<QQuickItem>> cards;
  std::vector<QString> captions;
  // A card with a picture shows its caption in a label of its own.
  std::vector<QPointer<QQuickItem>> labels;
  void add(QQuickItem* button, const QString& caption, QQuickItem* label = nullptr) {
    cards.emplace_back(button);
    captions.push_back(caption);
    labels.emplace_back(label);
  }
  void mark(main& game, std::size_t chosen, bool pulse) {
    for (std::size_t i = 0; i < cards.size(); ++i) {
      if (!cards[i]) continue;
      const bool on = i == chosen;
      holo_theme30::skin(cards[i], on ? QStringLiteral("selected") : QStringLiteral("navy"));
      QQuickItem* shown = labels[i] ? labels[i].data() : cards[i].data();
      shown->setProperty("text", (on ? QStringLiteral("✓  ") : QStringLiteral("○  ")) + captions[i]);
      cards[i]->setProperty(ui_experience::DEFAULT_FOCUS, on);
    }
    if (pulse && chosen < cards.size() && cards[chosen] && game.ui_experience)
      game.ui_experience->selection(cards[chosen]);
  }
};

QQuickItem* card(main& game, const QString& caption, const QRectF& rect, const QString& name,
                 const QString& tooltip, std::function<void()> press) {
  QQuickItem* button = game._button(caption, rect, std::move(press), false, name);
  if (button) button->setProperty("tooltip", tooltip);
  return button;
}

QQuickItem* confirm(main& game, const QString& text, const QRectF& rect, std::function<void()> action,
                    const QString& name) {
  QQuickItem* button = game._button(text, rect, std::move(action), true, name);
  if (button) button->setProperty("reference_y_weight", 1.0);
  return button;
}

}  // namespace

void title(main& game, const QString& text, const QString& subtitle) {
  game._label(text, {40, 110, 640, 60}, 38, main::TEXT);
  game._label(subtitle, {40, 170, 640, 40}, 24, main::MUTED);
}

void home(main& game) {
  game._topbar(false);
  holo_theme30::image(game.controls(), game.ui(), holo_theme30::illustration(QStringLiteral("logo_large")),
                      {80, 200, 560, 128}, QStringLiteral("GoldenTitle"), true);
  game._label(QStringLiteral("خطّط جيشك. احسم المعركة."), {60, 410, 600, 50}, 28, main::TEXT);
  if (const auto saved = game.saved_match()) {
    game._button(QStringLiteral("▶  متابعة المباراة · الجولة %1").arg(saved->session.state().round_number), {110, 480, 500, 80},
                 [&game] { game.resume_match(); }, false, QStringLiteral("Resume"));
  } else {
    game._label(QStringLiteral("AEGIS   /   FORGE   /   DUNE"), {60, 490, 600, 50}, 24, main::MUTED);
  }
  QQuickItem* training = game._button(QStringLiteral("إلى المعركة"), {110, 590, 500, 110},
                                      [&game] { game.request_new_match(QStringLiteral("training")); }, true,
                                      QStringLiteral("Training"));
  if (training) {
    training->setProperty("font_size", 40);
    training->setProperty(ui_experience::DEFAULT_FOCUS, true);
  }
  game._button(QStringLiteral("شاهد معركة"), {110, 720, 240, 80}, [&game] { game.start_demo(); }, false,
               QStringLiteral("Demo"));
  game._button(QStringLiteral("لعب محلي"), {370, 720, 240, 80},
               [&game] { game.request_new_match(QStringLiteral("local")); }, false, QStringLiteral("Local"));
  game._button(QStringLiteral("العب أونلاين"), {110, 820, 500, 80}, [&game] { game.show_online(); }, false,
               QStringLiteral("Online"));
  const struct {
    const char* name;
    const char* icon;
    QString caption;
    QString page;
    double x;
  } small[] = {{"Roster", "tank", QStringLiteral("الجيش"), QStringLiteral("roster"), 450},
               {"Help", "book", QStringLiteral("كيف ألعب؟"), QStringLiteral("help"), 280},
               {"About", "info", QStringLiteral("عن اللعبة"), QStringLiteral("about"), 110}};
  for (const auto& entry : small) {
    const QString page = entry.page;
    QQuickItem* button = game._button(QString(), {entry.x, 930, 160, 120}, [&game, page] { game.show_page(page); },
                                      false, QString::fromLatin1(entry.name));
    if (!button) continue;
    holo_theme30::icon(game.controls(), button, QString::fromLatin1(entry.icon), {56, 12, 48, 48});
    game._label(entry.caption, {6, 66, 148, 44}, 22, main::TEXT, Qt::AlignHCenter, button);
  }
  if (game.save_failed)
    game._label(QStringLiteral("تعذّر حفظ المباراة على هذا الجهاز"), {40, 1080, 640, 40}, 22, main::CORAL)
        ->setObjectName(QStringLiteral("SaveNotice"));
  else
    game._label(QStringLiteral("✓  حفظ تلقائي"), {40, 1080, 640, 40}, 22, main::MUTED)
        ->setObjectName(QStringLiteral("SaveNotice"));
}

void mode(main& game) {
  game._topbar(true);
  title(game, QStringLiteral("اختر أسلوب اللعب"), QStringLiteral("جهّز خطتك قبل المعركة"));
  struct mode_card {
    QString id, name, heading, subtitle, description, art;
  };
  const std::vector<mode_card> modes = {
      {"open", "ModeOpen", "ستاندرد", "شراء مفتوح", "كل وحدات فئتك متاحة. اشترِ ثم جهّز التشكيلة.", "mode_open"},
      {"ranked", "ModeRanked", "تنافسي", "بطاقات عشوائية", "3 اختيارات من 4 بطاقات. حدّد العدد أو تخطَّ الاختيار.",
       "mode_ranked"}};
  auto cards = std::make_shared<choice_cards>();
  auto confirm_button = std::make_shared<QPointer<QQuickItem>>();
  const std::size_t chosen = game.wizard_rules == QLatin1String("ranked") ? 1 : 0;
  for (std::size_t i = 0; i < modes.size(); ++i) {
    const mode_card m = modes[i];
    const double y = 240 + static_cast<double>(i) * 340;
    QQuickItem* button = card(game, m.heading, {60, y, 600, 320}, m.name, m.heading + QStringLiteral(" · ") + m.subtitle,
                              [&game, cards, confirm_button, i, m] {
                                game.wizard_rules = m.id;
                                cards->mark(game, i, true);
                                if (*confirm_button) (*confirm_button)->setProperty("text", QStringLiteral("متابعة · ") + m.heading);
                              });
    if (!button) continue;
    holo_theme30::image(game.controls(), button, holo_theme30::illustration(m.art), {20, 70, 200, 230}, {}, true);
    game._label(m.subtitle, {240, 90, 340, 40}, 24, main::TEAL, Qt::AlignHCenter, button);
    game._label(m.description, {240, 140, 340, 150}, 22, main::MUTED, Qt::AlignHCenter, button);
    cards->add(button, m.heading);
  }
  cards->mark(game, chosen, false);
  *confirm_button = confirm(game, QStringLiteral("متابعة · ") + modes[chosen].heading, {110, 960, 500, 90},
                            [&game] { game.show_match_formats(); }, QStringLiteral("ConfirmMode"));
  game._label(QStringLiteral("التالي: إعداد المواجهة"), {60, 1060, 600, 40}, 22, main::MUTED);
}

void format_portraits(main& game, QQuickItem* parent, const QString& format, const QRectF& rect) {
  const int seats = match_format::count(format.toStdString());
  const QImage base = holo_theme30::texture(QStringLiteral("assets/ui/feedback31/commander.png"));
  for (int s = 0; s < seats; ++s) {
    const bool middle = seats > 2 && s > 0 && s < seats - 1;
    const double w = rect.width() / seats * (middle ? 1.15 : 0.9);
    const double h = rect.height() * (middle ? 1.0 : 0.8);
    const double cx = rect.x() + rect.width() * (s + 0.5) / seats;
    QImage tinted = base.isNull() ? QImage() : base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!tinted.isNull()) {
      const QColor seat_colour = QColor(QStringLiteral("#") + q(match_format::COLORS[static_cast<std::size_t>(s)]));
      auto lighten = [](int c) { return c + (255 - c) / 4; };
      const QColor light(lighten(seat_colour.red()), lighten(seat_colour.green()), lighten(seat_colour.blue()));
      for (int y = 0; y < tinted.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < tinted.width(); ++x) {
          const QRgb p = line[x];
          line[x] = qRgba(qRed(p) * light.red() / 255, qGreen(p) * light.green() / 255, qBlue(p) * light.blue() / 255,
                          qAlpha(p));
        }
      }
      if (cx > rect.center().x()) tinted = tinted.mirrored(true, false);
    }
    QQuickItem* picture = game.controls().picture(parent, {cx - w / 2, rect.bottom() - h, w, h}, tinted,
                                                  QStringLiteral("Commander%1").arg(s));
    if (picture) {
      picture->setProperty("fillMode", 1);
      picture->setAcceptedMouseButtons(Qt::NoButton);
    }
  }
}

void settings(main& game) {
  game._topbar(true);
  title(game, QStringLiteral("إعداد المواجهة"), QStringLiteral("ميزانية بداية متساوية لكل اللاعبين"));
  game._panel({40, 220, 640, 120});
  game._label(QStringLiteral("ميزانية البداية"), {60, 228, 600, 36}, 22, main::GOLD);
  QPointer<QQuickItem> field = game.controls().number_field(game.ui(), {230, 270, 260, 60}, {1000, 50000, 500},
                                                            game.starting_cash, QStringLiteral("$"),
                                                            [&game](int value) { game.starting_cash = value; },
                                                            QStringLiteral("StartingCash"));
  // The screen's own − and + stand beside the field.
  if (field) field->setProperty("steppers", false);
  auto step = [&game, field](int by) {
    const int value = std::clamp(game.starting_cash + by, 1000, 50000);
    game.starting_cash = value;
    if (field) field->setProperty("value", value);
  };
  game._button(QStringLiteral("−"), {510, 270, 80, 60}, [step] { step(-500); }, false, QStringLiteral("BudgetMinus"));
  game._button(QStringLiteral("+"), {130, 270, 80, 60}, [step] { step(500); }, false, QStringLiteral("BudgetPlus"));

  game._panel({40, 350, 640, 120});
  game._label(QStringLiteral("مدة الجولة"), {60, 358, 600, 36}, 22, main::GOLD);
  if (game.opponent == QLatin1String("training")) {
    QStringList labels;
    for (const auto label : round_duration::LABELS) labels << q(label);
    const auto at = std::find(round_duration::PRESETS.begin(), round_duration::PRESETS.end(), game.computer_round_seconds);
    const int current = at == round_duration::PRESETS.end() ? 2 : static_cast<int>(at - round_duration::PRESETS.begin());
    QQuickItem* list = game.controls().option_list(
        game.ui(), {160, 400, 400, 60}, labels, current,
        [&game](int index) {
          if (index >= 0 && index < static_cast<int>(round_duration::PRESETS.size()))
            game.computer_round_seconds = round_duration::PRESETS[static_cast<std::size_t>(index)];
        },
        QStringLiteral("ComputerDuration"));
    if (list) dialog_skin::choice(list);
  } else {
    game._label(QStringLiteral("45 ثانية"), {60, 400, 600, 50}, 26, main::MUTED)->setObjectName(QStringLiteral("LocalDuration"));
  }

  game._label(QStringLiteral("شكل المواجهة"), {40, 480, 640, 40}, 26, main::TEXT);
  const QStringList roles = {QStringLiteral("مواجهة فردية"), QStringLiteral("كل لاعب لنفسه"), QStringLiteral("كل لاعب يختار فريقه")};
  const QRectF places[] = {{370, 530, 310, 220}, {40, 530, 310, 220}, {205, 760, 310, 220}};
  auto cards = std::make_shared<choice_cards>();
  auto confirm_button = std::make_shared<QPointer<QQuickItem>>();
  std::size_t chosen = 0;
  for (std::size_t i = 0; i < FORMATS.size(); ++i) {
    const QString id = q(FORMATS[i]);
    if (id == game.wizard_format) chosen = i;
    const QString heading = FORMAT_TITLES[static_cast<qsizetype>(i)];
    QQuickItem* button = card(game, QString(), places[i], QStringLiteral("Format") + id, heading,
                              [&game, cards, confirm_button, i, id, heading] {
                                game.wizard_format = id;
                                cards->mark(game, i, true);
                                if (*confirm_button) (*confirm_button)->setProperty("text", QStringLiteral("متابعة · ") + heading);
                              });
    if (!button) continue;
    QQuickItem* caption = game._label(heading, {10, 10, 290, 44}, 24, main::TEXT, Qt::AlignHCenter, button);
    format_portraits(game, button, id, {20, 60, 270, 110});
    game._label(roles[static_cast<qsizetype>(i)], {10, 176, 290, 36}, 20, main::MUTED, Qt::AlignHCenter, button);
    cards->add(button, heading, caption);
  }
  cards->mark(game, chosen, false);

  game._label(QStringLiteral("قواعد إضافية"), {40, 990, 640, 40}, 26, main::TEXT);
  game.reward_toggle({60, 1035, 600, 50}, game.kill_rewards_enabled, [&game](bool on) { game.kill_rewards_enabled = on; });
  game.wall_toggle({60, 1090, 600, 50}, game.walls_enabled, [&game](bool on) { game.walls_enabled = on; });
  game._label(QStringLiteral("الثلاثي: توزيع متساوٍ · الرباعي: حدّدوا الفرق قبل البداية"), {40, 1145, 640, 40}, 20,
              main::MUTED);
  *confirm_button = confirm(game, QStringLiteral("متابعة · ") + FORMAT_TITLES[static_cast<qsizetype>(chosen)],
                            {110, 1190, 500, 80}, [&game] { game.show_battlefields(); }, QStringLiteral("ConfirmFormat"));
}

QString route_hint(const QString& id, const QString& format) {
  if (format != QLatin1String("ffa3")) return QStringLiteral("عوائق ثابتة · الجيش يلتف حول المباني والصخور");
  const std::string variant = triangular_maps42::resolve(id.toStdString(), "ffa3");
  const std::string route = triangular_maps42::route_mode(variant);
  const QString words = route == "open"     ? QStringLiteral("الوسط والأطراف")
                        : route == "center" ? QStringLiteral("الوسط فقط")
                        : route == "outer"  ? QStringLiteral("الأطراف فقط")
                                            : QString();
  return QStringLiteral("%1 · %2 موقعًا لكل لاعب").arg(words).arg(triangular_maps42::anchors(0, variant).size());
}

namespace {
QImage map_picture(main& game, const std::string& id) {
  if (!game.maps) return {};
  const std::string path = supplied_maps32::image_path(*game.maps, id);
  return path.empty() ? QImage() : holo_theme30::texture(QString::fromStdString(path));
}
}  // namespace

QQuickItem* map_preview(main& game, const QString& id, const QString& format, const QRectF& rect, const QString& name,
                        QQuickItem* parent) {
  auto* preview = new map_preview33(parent ? parent : game.ui());
  preview->setParent(parent ? parent : game.ui());
  preview->setObjectName(name);
  preview->setPosition(rect.topLeft());
  preview->setSize(rect.size());
  set_map_preview(game, preview, id, format);
  return preview;
}

void set_map_preview(main& game, QQuickItem* preview, const QString& id, const QString& format) {
  auto* drawn = qobject_cast<map_preview33*>(preview);
  if (!drawn) return;
  // A three-player match shows its own flat picture, else the map's on the older layout.
  drawn->triangular = format == QLatin1String("ffa3");
  drawn->terrain_preview =
      drawn->triangular ? map_picture(game, triangular_maps42::resolve(id.toStdString(), format.toStdString())) : QImage();
  drawn->set_texture(map_picture(game, id.toStdString()));
}

void maps(main& game) {
  game._topbar(true);
  title(game, QStringLiteral("اختر ساحة المعركة"), QStringLiteral("وزّع جيشك في جميع المربعات المتاحة"));
  const auto& ids = battlefields::SELECTABLE_IDS;
  const std::string wanted = game.battlefield.toStdString();
  if (std::find(ids.begin(), ids.end(), wanted) == ids.end()) game.battlefield = QStringLiteral("supplied32_desert_village");
  const QString format = game.wizard_format;
  const std::vector<std::string_view> titles = battlefields::selectable_titles();
  auto titled = [titles](std::size_t i) { return i < titles.size() ? q(titles[i]) : QString(); };
  std::size_t chosen = 0;
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (q(ids[i]) == game.battlefield) chosen = i;
  QPointer<QQuickItem> preview = map_preview(game, game.battlefield, format, {60, 220, 600, 360}, QStringLiteral("SelectedMapArt"));
  QPointer<QQuickItem> caption = game._label(titled(chosen), {60, 585, 600, 40}, 26, main::TEXT);
  if (caption) caption->setObjectName(QStringLiteral("SelectedMapTitle"));
  QPointer<QQuickItem> route = game._label(route_hint(game.battlefield, format), {40, 625, 640, 40}, 20, main::MUTED);
  if (route) route->setObjectName(QStringLiteral("MapRouteHint"));
  auto cards = std::make_shared<choice_cards>();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const QString id = q(ids[i]);
    const QRectF place(i % 2 == 0 ? 370 : 40, 670 + static_cast<double>(i / 2) * 175, 310, 165);
    QQuickItem* button = card(game, QString(), place, QStringLiteral("Battlefield") + id,
                              titled(i) + QStringLiteral(" · ") + route_hint(id, format),
                              [&game, cards, preview, caption, route, i, id, format, titled] {
                                game.battlefield = id;
                                set_map_preview(game, preview, id, format);
                                if (caption) caption->setProperty("text", titled(i));
                                if (route) route->setProperty("text", route_hint(id, format));
                                if (preview && game.ui_experience) game.ui_experience->preview_changed(preview);
                                cards->mark(game, i, true);
                              });
    if (!button) continue;
    map_preview(game, id, format, {20, 4, 270, 112}, QStringLiteral("MapThumbnail"), button);
    QQuickItem* name = game._label(titled(i), {10, 116, 290, 42}, 22, main::TEXT, Qt::AlignHCenter, button);
    cards->add(button, titled(i), name);
  }
  cards->mark(game, chosen, false);
  confirm(game, QStringLiteral("تأكيد الساحة"), {110, 1190, 500, 80},
          [&game] { game.start_match(game.opponent, game.wizard_rules, game.wizard_format); },
          QStringLiteral("ConfirmMap"));
}

void factions(main& game) {
  game._topbar(true);
  const int seat = game.match_state ? game.match_state->state().seat : 0;
  title(game, QStringLiteral("اختر فئتك"), game.player_name(seat));
  struct faction_card {
    QString role, description;
  };
  const faction_card table[] = {{"قوة متوازنة", "مشاة · دعم · طيران"},
                                {"مدرعات ثقيلة", "لهب · مدفعية · تدريع"},
                                {"تكتيكات وكمائن", "صواريخ بعيدة · دفاع جوي"}};
  auto cards = std::make_shared<choice_cards>();
  auto chosen = std::make_shared<QString>(QStringLiteral("Aegis"));
  auto confirm_button = std::make_shared<QPointer<QQuickItem>>();
  for (std::size_t i = 0; i < roster::FACTIONS.size(); ++i) {
    const QString id = q(roster::FACTIONS[i]);
    const QString name = QString::fromStdString(roster::faction_name(roster::FACTIONS[i]));
    const QRectF place(40, 230 + static_cast<double>(i) * 250, 640, 235);
    QQuickItem* button = card(game, QString(), place, QStringLiteral("Faction") + id,
                              name + QStringLiteral(" · ") + table[i].role,
                              [&game, cards, chosen, confirm_button, i, id, name] {
                                *chosen = id;
                                cards->mark(game, i, true);
                                if (*confirm_button) (*confirm_button)->setProperty("text", QStringLiteral("تأكيد · ") + name);
                              });
    if (!button) continue;
    holo_theme30::image(game.controls(), button, holo_theme30::illustration(id),
                        {16, 16, 220, 203}, {}, true);
    holo_theme30::faction(game.controls(), button, id, {520, 16, 100, 100});
    QQuickItem* caption = game._label(name.toUpper(), {250, 60, 260, 60}, 30, main::TEXT, Qt::AlignRight, button);
    game._label(table[i].role, {250, 130, 370, 40}, 24, main::TEAL, Qt::AlignRight, button);
    game._label(table[i].description, {250, 175, 370, 40}, 20, main::MUTED, Qt::AlignRight, button);
    cards->add(button, name.toUpper(), caption);
  }
  cards->mark(game, 0, false);
  game._label(QStringLiteral("اختيارك ثابت حتى نهاية المباراة"), {40, 985, 640, 40}, 22, main::MUTED);
  *confirm_button = confirm(game, QStringLiteral("تأكيد · ") + QString::fromStdString(roster::faction_name("Aegis")),
                            {110, 1040, 500, 90}, [&game, chosen] { game.choose_faction(*chosen); },
                            QStringLiteral("ConfirmFaction"));
  game._label(QStringLiteral("الفوز بالاختيار والتوزيع"), {40, 1140, 640, 40}, 22, main::MUTED);
}

}  // namespace brevanox::command_ui30
