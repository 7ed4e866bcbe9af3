#include "shell/battle/result_ui.h"

#include "platform/qt/frame_loop.h"
#include "platform/qt/ui_factory.h"
#include "rules/catalogue/roster.h"
#include "shell/controller/main.h"
#include "shell/battle/result_cinematic.h"
#include "shell/ui/holo_theme30.h"
#include "shell/ui/visual_style23.h"

#include <QCursor>
#include <QMouseEvent>
#include <QQuickItem>

#include <algorithm>
#include <cmath>

namespace brevanox::result_ui {

namespace {

constexpr const char* DESIGN_RECT = "design_rect";
constexpr const char* BACKGROUND = "result_background";
constexpr const char* HOME_SHEET = "assets/ui/holo30/references/01_Home.png";
constexpr const char* LOGO_SHEET = "assets/ui/holo30/references/03_Game_Mode.png";

const QColor CYAN = holo_theme30::CYAN;

QQuickItem* placed(QQuickItem* item, const QRectF& rect) {
  if (item) item->setProperty(DESIGN_RECT, rect);
  return item;
}

// A centred, elided label of the layer (or of one of its panels).
QQuickItem* text(main& game, QQuickItem* parent, const QString& value, const QRectF& rect, int size,
                 const QColor& colour, const QString& name = {}) {
  QQuickItem* label = game.controls().label(parent, rect, QString(), size, name);
  if (!label) return nullptr;
  label->setProperty("horizontalAlignment", 4);
  label->setProperty("verticalAlignment", 128);
  label->setProperty("elide", 1);  // Text.ElideRight
  label->setProperty("color", colour);
  visual_style23::clean_text(label);
  label->setAcceptedMouseButtons(Qt::NoButton);
  label->setProperty("text", value);
  return label;
}

QQuickItem* panel(main& game, QQuickItem* parent, const QRectF& rect, const QString& name = {}) {
  QQuickItem* box = game.controls().panel(parent, rect, name);
  if (!box) return nullptr;
  apply_box(box, "panel_style", holo_theme30::frame(QStringLiteral("navy")));
  box->setAcceptedMouseButtons(Qt::NoButton);
  return box;
}

QQuickItem* button(main& game, QQuickItem* parent, const QString& caption, const QRectF& rect, bool primary,
                   const QString& name, std::function<void()> action) {
  QQuickItem* made = game.controls().button(parent, rect, caption, std::move(action), name);
  if (!made) return nullptr;
  made->setProperty("font_size", primary ? 28 : 22);
  made->setCursor(Qt::PointingHandCursor);
  holo_theme30::skin(made, primary ? QStringLiteral("cyan") : QStringLiteral("navy"));
  return placed(made, rect);
}

QImage tinted(QImage picture) {
  picture = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < picture.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb p = line[x];
      line[x] = qRgba(static_cast<int>(qRed(p) * 0.35), static_cast<int>(qGreen(p) * 0.55),
                      static_cast<int>(qBlue(p) * 0.65), static_cast<int>(qAlpha(p) * 0.28));
    }
  }
  return picture;
}

int team_of(const MatchState& state, int seat) {
  return seat >= 0 && seat < static_cast<int>(state.teams.size()) ? state.teams[static_cast<std::size_t>(seat)] : seat;
}

int own_seat(const main& game) {
  if (game.mode == QLatin1String("online") && game.online) {
    const int held = game.match_state ? game.match_state->state().seat : 0;
    return static_cast<int>(room_number(game.online->last_state(), "seat", 0, 3, held));
  }
  return 0;
}

std::int64_t at(const std::vector<std::int64_t>& values, int seat) {
  return seat >= 0 && seat < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(seat)] : 0;
}

// The common build of both results; returns the layer.
ResultLayer* build(main& game, int winner, bool complete) {
  QQuickItem* root = game.ui();
  if (!root || !game.match_state) return nullptr;
  std::vector<QObject*> old;
  for (QObject* child : root->children()) {
    if (child->objectName() == QLatin1String("ReferenceResult")) {
      old.push_back(child);
      continue;
    }
    auto* item = qobject_cast<QQuickItem*>(child);
    if (!item || child->objectName() == QLatin1String("ResultCinematic") ||
        child->objectName() == QLatin1String("LevelUpNotice"))
      continue;
    item->setVisible(false);
  }
  game._retire_ui(old);

  auto* layer = new ResultLayer();
  layer->setObjectName(QStringLiteral("ReferenceResult"));
  layer->setParent(root);
  layer->setParentItem(root);
  layer->setSize(QSizeF(ResultLayer::WIDTH, std::max(ResultLayer::HEIGHT, root->height())));

  const MatchState& state = game.match_state->state();
  const bool online = game.mode == QLatin1String("online");
  const bool shared_device = game.mode == QLatin1String("local") || game.mode == QLatin1String("demo");
  const int seat = own_seat(game);
  const int viewer_team = team_of(state, seat);
  const bool victory = winner != -1 && (shared_device || winner == viewer_team);
  int lowest_winner = -1;
  for (int s = 0; s < state.player_count && winner >= 0; ++s)
    if (team_of(state, s) == winner) {
      lowest_winner = s;
      break;
    }
  int money_seat = 0;
  if (online)
    money_seat = seat;
  else if (game.mode == QLatin1String("local") && winner >= 0 && lowest_winner >= 0)
    money_seat = lowest_winner;

  // Background and scene.
  const QRectF whole(0, 0, ResultLayer::WIDTH, ResultLayer::HEIGHT);
  if (QQuickItem* ground = game.controls().panel(layer, whole, QStringLiteral("ResultGround"))) {
    ground->setProperty("color", main::INK);
    ground->setProperty("border_color", QColor(Qt::transparent));
    ground->setProperty("radius", 0);
    ground->setAcceptedMouseButtons(Qt::NoButton);
    placed(ground, whole)->setProperty(BACKGROUND, true);
  }
  if (!holo_theme30::texture(QString::fromLatin1(HOME_SHEET)).isNull()) {
    // Tinted once per run: every result shows the same scene.
    static const QImage scene_picture = tinted(holo_theme30::illustration(QStringLiteral("home")).pixels());
    if (QQuickItem* scene = game.controls().picture(layer, whole, scene_picture,
                                                    victory ? QStringLiteral("VictoryScene") : QStringLiteral("NeutralScene"))) {
      scene->setProperty("fillMode", 2);
      scene->setClip(true);
      scene->setAcceptedMouseButtons(Qt::NoButton);
      placed(scene, whole)->setProperty(BACKGROUND, true);
    }
  }

  // Head.
  const QRectF logo_rect(210, 30, 300, 76);
  if (!holo_theme30::texture(QString::fromLatin1(LOGO_SHEET)).isNull())
    placed(holo_theme30::image(game.controls(), layer, holo_theme30::illustration(QStringLiteral("logo")), logo_rect,
                               QStringLiteral("ResultLogo")),
           logo_rect);
  else
    placed(text(game, layer, QStringLiteral("BREVANOX"), logo_rect, 40, CYAN, QStringLiteral("ResultLogo")), logo_rect);
  const QRectF kicker(60, 118, 600, 40);
  placed(text(game, layer, complete ? QStringLiteral("نهاية المباراة") : QStringLiteral("نهاية الجولة"), kicker, 24,
              main::MUTED, QStringLiteral("ResultKicker")),
         kicker);
  const QRectF headline(40, 160, 640, 96);
  placed(text(game, layer,
              winner == -1 ? QStringLiteral("تعادل") : (victory ? QStringLiteral("انتصار") : QStringLiteral("هزيمة")),
              headline, 64, main::TEXT, QStringLiteral("VictoryHeadline")),
         headline);
  const QRectF round_box(270, 262, 180, 48);
  placed(panel(game, layer, round_box, QStringLiteral("RoundPanel")), round_box);
  placed(text(game, layer, QStringLiteral("الجولة %1").arg(game.round_played), round_box, 22, CYAN,
              QStringLiteral("RoundNumber")),
         round_box);

  // Hero.
  const QRectF hero(200, 330, 320, 270);
  placed(panel(game, layer, hero, QStringLiteral("ResultHero")), hero);
  QImage portrait;
  if (lowest_winner >= 0 && lowest_winner < static_cast<int>(state.armies.size())) {
    const auto& army = state.armies[static_cast<std::size_t>(lowest_winner)];
    if (!army.empty()) {
      const auto it = game.unit_textures.find(army.front().id);
      if (it != game.unit_textures.end()) portrait = it->second;
    }
  }
  if (!portrait.isNull()) {
    const QRectF unit_rect(hero.x() + 10, hero.y() + 10, hero.width() - 20, hero.height() - 20);
    if (QQuickItem* picture = game.controls().picture(layer, unit_rect, portrait, QStringLiteral("ResultUnit"))) {
      picture->setProperty("fillMode", 1);
      picture->setAcceptedMouseButtons(Qt::NoButton);
      placed(picture, unit_rect);
    }
  } else {
    placed(text(game, layer, QStringLiteral("فرصة جديدة\nوخطة جديدة"), hero, 34, CYAN, QStringLiteral("ResultNeutral")),
           hero);
  }
  const QRectF winner_rect(40, 612, 640, 60);
  placed(text(game, layer,
              winner == -1 ? QStringLiteral("لم تُحسم الأفضلية") : QStringLiteral("فاز ") + winner_name(game, winner),
              winner_rect, 30, main::TEXT, QStringLiteral("ResultWinner")),
         winner_rect);

  // Money.
  const QRectF owner_rect(40, 700, 640, 40);
  placed(text(game, layer, QStringLiteral("رصيد ") + game.player_name(money_seat), owner_rect, 22, main::MUTED,
              QStringLiteral("RewardOwner")),
         owner_rect);
  const std::int64_t building = at(state.last_income, money_seat);
  struct Tile {
    QString caption, value, value_name, detail, detail_name;
  };
  const Tile tiles[] = {
      {QStringLiteral("دخل الجولة"), QStringLiteral("+$%1").arg(game.match_state->round_income()), QStringLiteral("IncomeValue"),
       QStringLiteral("50% من البداية"), QString()},
      {QStringLiteral("مكافأة التدمير"), QStringLiteral("+$%1").arg(at(state.last_rewards, money_seat)),
       QStringLiteral("DestructionValue"),
       state.kill_rewards_enabled ? QStringLiteral("مفعّلة") : QStringLiteral("غير مفعّلة"),
       QStringLiteral("KillRewardSummary")},
      {QStringLiteral("دخل المبنى"), QStringLiteral("+$%1").arg(building), QStringLiteral("BuildingIncomeValue"),
       building > 0 ? QStringLiteral("دخل هذه الجولة") : QStringLiteral("لم يُصرف دخل"), QString()},
      {QStringLiteral("الرصيد"), QStringLiteral("$%1").arg(at(state.cash, money_seat)), QStringLiteral("BalanceValue"),
       QStringLiteral("داخل المباراة"), QString()},
  };
  for (int i = 0; i < 4; ++i) {
    const QRectF tile_rect(32 + i * 166, 750, 158, 150);
    QQuickItem* tile = placed(panel(game, layer, tile_rect, QStringLiteral("RewardTile%1").arg(i)), tile_rect);
    if (!tile) continue;
    const Tile& t = tiles[i];
    text(game, tile, t.caption, {6, 10, 146, 34}, 18, main::MUTED);
    text(game, tile, t.value, {6, 48, 146, 50}, tile_value_size(t.value), CYAN, t.value_name)
        ->setProperty("horizontalAlignment", 4);
    text(game, tile, t.detail, {6, 104, 146, 34}, 15, main::MUTED, t.detail_name);
  }

  // Score badges.
  const int seats = state.player_count;
  const QRectF row_rect(32, 916, 656, 96);
  auto* row = new QQuickItem();
  row->setObjectName(QStringLiteral("ScoreBadges"));
  row->setParent(layer);
  row->setParentItem(layer);
  row->setPosition(row_rect.topLeft());
  row->setSize(row_rect.size());
  placed(row, row_rect);
  const double badge_w = (656.0 - (seats - 1) * 8.0) / std::max(1, seats);
  const bool team_format = state.format == "teams" || state.format == "ffa4";
  for (int s = 0; s < seats; ++s) {
    QQuickItem* badge = panel(game, row, {s * (badge_w + 8), 0, badge_w, 96}, QStringLiteral("ScoreBadge%1").arg(s));
    if (!badge) continue;
    const bool own = s == seat && (game.mode == QLatin1String("training") || online);
    const QString name = own ? QStringLiteral("أنت") : game.player_name(s);
    QString score = QString::number(s < static_cast<int>(state.wins.size()) ? state.wins[static_cast<std::size_t>(s)] : 0);
    if (team_format)
      score += QStringLiteral(" · فريق %1").arg(team_of(state, s) + 1);
    else if (s < static_cast<int>(state.factions.size()) && !state.factions[static_cast<std::size_t>(s)].empty())
      score += QStringLiteral(" · ") + QString::fromStdString(roster::faction_name(state.factions[static_cast<std::size_t>(s)]));
    text(game, badge, name, {6, 6, badge_w - 12, 40}, seats > 2 ? 15 : 19, main::TEXT, QStringLiteral("BadgeName%1").arg(s));
    QQuickItem* line = text(game, badge, score, {6, 48, badge_w - 12, 40}, seats > 2 ? 15 : 19,
                            winner >= 0 && team_of(state, s) == winner ? CYAN : main::MUTED,
                            QStringLiteral("PlayerScore%1").arg(s));
    if (line) line->setProperty("tooltip", name + QStringLiteral(" · ") + score);
  }

  // Sparkles over the hero.
  if (victory && game.display_settings && game.display_settings->decorative_motion()) {
    auto* sparks = new SignalSparks(game, layer);
    sparks->setObjectName(QStringLiteral("VictorySparkles"));
    sparks->setPosition(hero.topLeft());
    sparks->setSize(hero.size());
    placed(sparks, hero);
  }
  return layer;
}

}  // namespace

int tile_value_size(const QString& value) { return value.size() >= 8 ? 24 : 29; }

pointer_stop::pointer_stop(QQuickItem* parent) : QQuickItem(parent) {
  setAcceptedMouseButtons(Qt::AllButtons);
  setAcceptTouchEvents(true);
}

void pointer_stop::mousePressEvent(QMouseEvent* event) { event->accept(); }
void pointer_stop::touchEvent(QTouchEvent* event) { event->accept(); }
void pointer_stop::wheelEvent(QWheelEvent* event) { event->accept(); }

ResultLayer::ResultLayer(QQuickItem* parent) : pointer_stop(parent) {
  connect(this, &QQuickItem::heightChanged, this, &ResultLayer::arrange);
  connect(this, &QQuickItem::widthChanged, this, &ResultLayer::arrange);
}

void ResultLayer::arrange() {
  const double extra = std::max(0.0, height() - HEIGHT);
  const auto* parent = parentItem();
  const double canvas = parent ? parent->width() : width();
  for (QObject* child : children()) {
    auto* item = qobject_cast<QQuickItem*>(child);
    if (!item) continue;
    const QVariant design = item->property(DESIGN_RECT);
    if (!design.isValid()) continue;
    const QRectF rect = design.toRectF();
    if (item->property(BACKGROUND).toBool()) {
      item->setPosition({(WIDTH - canvas) / 2.0, 0});
      item->setSize({canvas, height()});
      continue;
    }
    double shift = 0.0;
    if (rect.y() >= 692)
      shift = extra;
    else if (rect.y() >= 322)
      shift = 0.4 * extra;
    item->setPosition({rect.x(), rect.y() + shift});
    item->setSize(rect.size());
  }
}

SignalSparks::SignalSparks(main& game, QQuickItem* parent) : drawing_item(parent), game_(&game) {
  setAcceptedMouseButtons(Qt::NoButton);
  setAntialiasing(true);
  game.loop().add(this, frame_loop::CONTROLLER, [this](double dt) { step(dt); });
  connect(this, &QQuickItem::widthChanged, this, &SignalSparks::_draw);
  connect(this, &QQuickItem::heightChanged, this, &SignalSparks::_draw);
}

void SignalSparks::step(double frame_time) {
  if (age_ >= LIFETIME) return;
  age_ += std::isfinite(frame_time) && frame_time > 0 ? frame_time : 0.0;
  if (age_ >= LIFETIME) {
    setVisible(false);
    deleteLater();
    return;
  }
  _draw();
}

void SignalSparks::_draw() {
  clear();
  const int w = std::max(1, static_cast<int>(width()));
  const double h = std::max(1.0, height());
  QColor colour = CYAN;
  colour.setAlphaF(static_cast<float>(std::max(0.0, 1.0 - age_ / LIFETIME)));
  for (int i = 0; i < STROKES; ++i) {
    const double x = (i * 137) % w;
    const double y = std::fmod(i * 61 + 45.0 * age_, h);
    add_line({x, y}, {x, y + 6}, colour, 1.0);
  }
  update();
}

QString winner_name(const main& game, int winner) {
  if (!game.match_state) return {};
  const MatchState& state = game.match_state->state();
  int count = 0;
  int first = -1;
  for (int s = 0; s < state.player_count; ++s)
    if (team_of(state, s) == winner) {
      if (first < 0) first = s;
      ++count;
    }
  if (count > 1) return QStringLiteral("الفريق %1").arg(winner + 1);
  return game.player_name(first >= 0 ? first : winner);
}

void build_round(main& game, int winner) {
  ResultLayer* layer = build(game, winner, false);
  if (!layer) return;
  const QString phase = QString::fromStdString(game.match_state->state().phase);
  QString caption = QStringLiteral("اختيارات الجولة التالية");
  if (game.mode == QLatin1String("demo"))
    caption = QStringLiteral("اختر جيشك وابدأ اللعب");
  else if (phase == QLatin1String("complete"))
    caption = QStringLiteral("نتيجة المباراة");
  const QPointer<main> guard(&game);
  button(game, layer, caption, {110, 1040, 500, 90}, true, QStringLiteral("Continue"), [guard] {
    main* controller = guard.data();
    if (controller != nullptr && controller->screen == QLatin1String("round_result")) controller->_continue_round();
  });
  button(game, layer, QStringLiteral("تقرير الجولة"), {160, 1150, 400, 74}, false, QStringLiteral("RoundReportButton"),
         [guard] {
           if (main* controller = guard.data()) controller->show_round_report();
         });
  button(game, layer, QStringLiteral("رجوع"), {18, 30, 130, 56}, false, QStringLiteral("RoundBack"), [guard] {
    if (main* controller = guard.data()) controller->request_back();
  });
  layer->arrange();
  game._queue_layout();
  result_cinematic::present(game, winner, false);
}

void build_match(main& game) {
  if (!game.match_state) return;
  const int winner = game.match_state->match_winner();
  ResultLayer* layer = build(game, winner, true);
  if (!layer) return;
  const QPointer<main> guard(&game);
  if (game.mode == QLatin1String("online") && game.online && game.online->room()) {
    // The rematch is one vote per seat; the room starts the new match.
    const nlohmann::json& room_state = game.online->last_state();
    const int seat = static_cast<int>(room_number(room_state, "seat", 0, 3, -1));
    int ready = 0;
    bool own_vote = false;
    const auto votes = room_state.find("rematch_ready");
    if (votes != room_state.end() && votes->is_array()) {
      int index = 0;
      for (const nlohmann::json& vote : *votes) {
        const bool yes = vote.is_boolean() && vote == true;
        ready += yes ? 1 : 0;
        if (yes && index == seat) own_vote = true;
        ++index;
      }
    }
    text(game, layer, QStringLiteral("إعادة اللعب: %1 / %2 جاهزين").arg(ready).arg(game.match_state->state().player_count),
         {110, 990, 500, 44}, 22, main::MUTED, QStringLiteral("RematchStatus"));
    QQuickItem* rematch = button(game, layer,
                                 own_vote ? QStringLiteral("بانتظار موافقة الباقيين")
                                          : QStringLiteral("العب مرة ثانية مع نفس اللاعبين"),
                                 {110, 1040, 500, 90}, true, QStringLiteral("Rematch"), [guard] {
                                   main* controller = guard.data();
                                   if (controller == nullptr || controller->screen != QLatin1String("match_result") ||
                                       !controller->online)
                                     return;
                                   controller->online->command({{"kind", "rematch"}});
                                 });
    if (rematch && own_vote) rematch->setProperty("enabled", false);
    button(game, layer, QStringLiteral("مغادرة وفتح غرفة جديدة"), {160, 1150, 400, 74}, false, QStringLiteral("NewRoom"),
           [guard] {
             main* controller = guard.data();
             if (controller == nullptr) return;
             controller->confirm_leave([guard] {
               if (main* game_now = guard.data()) game_now->online->menu();
             });
           });
    button(game, layer, QStringLiteral("رجوع"), {18, 30, 130, 56}, false, QStringLiteral("BackToHome"), [guard] {
      if (main* controller = guard.data()) controller->request_back();
    });
    layer->arrange();
    game._queue_layout();
    result_cinematic::present(game, winner, true);
    return;
  }
  // Offline a new match starts with the finished match's mode, rules and
  // format.
  button(game, layer, QStringLiteral("مباراة جديدة"), {110, 1040, 500, 90}, true, QStringLiteral("Rematch"), [guard] {
    main* controller = guard.data();
    if (controller == nullptr || controller->screen != QLatin1String("match_result") || !controller->match_state) return;
    const MatchState& finished = controller->match_state->state();
    controller->start_match(controller->mode, QString::fromStdString(finished.rules),
                            QString::fromStdString(finished.format));
  });
  button(game, layer, QStringLiteral("رجوع"), {160, 1150, 400, 74}, false, QStringLiteral("BackToHome"), [guard] {
    if (main* controller = guard.data()) controller->request_back();
  });
  layer->arrange();
  game._queue_layout();
  result_cinematic::present(game, winner, true);
}

}  // namespace brevanox::result_ui
