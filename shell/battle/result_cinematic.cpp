#include "shell/battle/result_cinematic.h"

#include "battle_view/sound.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/ui_factory.h"
#include "shell/controller/main.h"
#include "shell/ui/holo_theme30.h"
#include "shell/ui/visual_style23.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace brevanox {

namespace {

constexpr double PI = 3.14159265358979323846;

QColor mix(const QColor& from, const QColor& to, double t) {
  t = std::clamp(t, 0.0, 1.0);
  auto channel = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
  return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()));
}

QString key_of(const main& game, int winner, bool complete, int team) {
  const MatchState& state = game.match_state->state();
  QString identity = QString::number(state.match_seed);
  if (game.mode == QLatin1String("online") && game.online) {
    identity += QStringLiteral(":%1").arg(room_number(game.online->last_state(), "match_id", 1, MAX_MATCH_ID, 0));
  } else if (game.mode == QLatin1String("demo")) {
    // The demonstration's seed is fixed: its run count keeps each one new.
    identity += QStringLiteral(":%1").arg(game.demos_started);
  }
  return QStringLiteral("%1:%2:%3:%4:%5:%6")
      .arg(game.mode, identity)
      .arg(game.round_played)
      .arg(complete ? QStringLiteral("true") : QStringLiteral("false"))
      .arg(winner)
      .arg(team);
}

bool reduced_motion(const main& game) { return !game.display_settings || !game.display_settings->full_motion(); }

}  // namespace

// Seal ----------------------------------------------------------------------

result_seal::result_seal(bool victory, bool match, bool reduced, QQuickItem* parent)
    : QQuickPaintedItem(parent), victory_(victory), match_(match), reduced_(reduced) {
  setAntialiasing(true);
  setAcceptedMouseButtons(Qt::NoButton);
  picture_ = holo_theme30::texture(QString::fromLatin1(victory ? VICTORY : DEFEAT));
}

bool result_seal::moving() const {
  if (reduced_) return false;
  return age < (victory_ ? 3.2 : 2.5) || (match_ && age < (victory_ ? 0.85 + 0.44 : 0.45 + 0.36));
}

void result_seal::paint(QPainter* painter) {
  const double side = std::min(width(), height());
  if (side <= 0) return;
  const double t = reduced_ ? 100.0 : std::min(age, victory_ ? 3.2 : 2.5);
  const QPointF centre(width() / 2.0, height() / 2.0);
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  double scale = 1.0;
  double shift = 0.0;
  double opacity = 1.0;
  if (victory_) {
    const double p = std::min(1.0, t / 0.65);
    const double a = 1.0 - std::pow(1.0 - p, 3.0);
    scale = 0.94 + 0.06 * a;
    shift = 12.0 * (1.0 - a);
    opacity = p;
    if (!reduced_) {
      const double glow = 0.045 * std::sin(PI * std::min(1.0, t / 2.0));
      QColor ring = QColor::fromRgbF(0.28f, 0.68f, 0.7f);
      ring.setAlphaF(static_cast<float>(std::max(0.0, glow)));
      painter->setBrush(Qt::NoBrush);
      for (double r : {0.29, 0.315, 0.34}) {
        painter->setPen(QPen(ring, 3.0));
        painter->drawEllipse(centre, r * side, r * side);
      }
    }
  } else {
    const double p = std::min(1.0, t / 0.7);
    scale = 0.94 + 0.06 * p;
    shift = -15.0 * (1.0 - p);
    opacity = p;
  }
  if (!picture_.isNull()) {
    const double drawn = side * scale;
    painter->save();
    painter->setOpacity(opacity);
    painter->drawImage(QRectF(centre.x() - drawn / 2.0, centre.y() - drawn / 2.0 + shift, drawn, drawn), picture_);
    painter->restore();
  }
  if (!reduced_ && victory_ && t < 3.0) {
    for (int i = 0; i < 14; ++i) {
      const double phase = std::clamp((t - 0.055 * i) / 2.2, 0.0, 1.0);
      if (phase <= 0.0) continue;
      QColor colour(i % 3 == 0 ? QStringLiteral("#65b8bd") : QStringLiteral("#d5b978"));
      colour.setAlphaF(static_cast<float>(0.6 * std::sin(PI * phase)));
      const double angle = 2.399 * i;
      const double distance = 0.3 * side + 20.0 * phase;
      const QPointF at(centre.x() + std::cos(angle) * distance, centre.y() + std::sin(angle) * distance - 36.0 * phase);
      painter->setPen(QPen(colour, 1.5));
      painter->drawLine(at + QPointF(-2, 0), at + QPointF(2, 0));
      painter->drawLine(at + QPointF(0, -3), at + QPointF(0, 3));
    }
  }
  if (!reduced_ && !victory_ && t < 2.5) {
    QColor colour = QColor::fromRgbF(0.86f, 0.58f, 0.35f);
    colour.setAlphaF(static_cast<float>(std::max(0.0, 0.4 * (1.0 - t / 2.5))));
    painter->setPen(QPen(colour, 1.5));
    for (int i = 0; i < 12; ++i) {
      const double angle = 2.399 * i;
      const double distance = 0.29 * side + 14.0 * t;
      const QPointF at(centre.x() + std::cos(angle) * distance, centre.y() + std::sin(angle) * distance + 10.0 * t * t);
      painter->drawLine(at, at + QPointF(-2, 3));
    }
  }
  if (match_) _stars(*painter, side);
}

void result_seal::_stars(QPainter& painter, double side) const {
  const double t = reduced_ ? 100.0 : age;
  const double y = (height() - side) / 2.0 + 0.105 * side;
  for (int i = 0; i < 3; ++i) {
    const double x = width() / 2.0 + (i - 1) * 0.14 * side;
    QColor fill;
    QColor outline;
    if (victory_) {
      fill = mix(QColor(QStringLiteral("#253b48")), QColor(QStringLiteral("#dfb96f")), (t - (0.5 + 0.22 * i)) / 0.35);
      outline = QColor(QStringLiteral("#d4c396"));
    } else {
      fill = mix(QColor(QStringLiteral("#b4916d")), QColor(QStringLiteral("#253b48")), (t - 0.18 * i) / 0.45);
      outline = QColor(QStringLiteral("#8ca1ae"));
    }
    QPolygonF star;
    for (int k = 0; k < 10; ++k) {
      const double r = k % 2 == 0 ? 14.0 : 6.0;
      const double angle = -PI / 2.0 + k * PI / 5.0;
      star << QPointF(x + std::cos(angle) * r, y + std::sin(angle) * r);
    }
    painter.setPen(QPen(outline, 1.5));
    painter.setBrush(fill);
    painter.drawPolygon(star);
  }
}

// Overlay -------------------------------------------------------------------

result_cinematic::result_cinematic(main& controller, bool is_complete, bool is_won, bool is_reduced, QQuickItem* parent)
    : result_ui::pointer_stop(parent), game(&controller), complete(is_complete), won(is_won), reduced(is_reduced) {
  setObjectName(QStringLiteral("ResultCinematic"));
  duration = duration_of(won, complete, reduced);
  setOpacity(0.0);
  setZ(10);
  ui_factory& factory = controller.controls();
  shade = factory.panel(this, {0, 0, 720, 1280}, QStringLiteral("CinematicShade"));
  if (shade) {
    shade->setProperty("color", QColor::fromRgbF(0.008f, 0.025f, 0.04f));
    shade->setProperty("border_color", QColor(Qt::transparent));
    shade->setProperty("radius", 0);
    shade->setOpacity(0.94);
    shade->setAcceptedMouseButtons(Qt::NoButton);
  }
  visual = new result_seal(won, complete, reduced, this);
  visual->setObjectName(QStringLiteral("ResultSeal"));
  const QString head = won ? (complete ? QStringLiteral("انتصار المباراة") : QStringLiteral("انتصار الجولة"))
                           : (complete ? QStringLiteral("خسرت المباراة") : QStringLiteral("خسرت الجولة"));
  const QString sub = won ? (complete ? QStringLiteral("جيشك حسم المواجهة") : QStringLiteral("استعد للجولة التالية"))
                          : (complete ? QStringLiteral("كل مواجهة فرصة لخطة أقوى")
                                      : QStringLiteral("أعد ترتيب جيشك وارجع أقوى"));
  heading = controller._label(head, {16, 0, 688, 72}, 44, main::TEXT, Qt::AlignHCenter, this);
  if (heading) heading->setObjectName(QStringLiteral("CinematicHeading"));
  subtitle = controller._label(sub, {16, 0, 688, 60}, 24, main::MUTED, Qt::AlignHCenter, this);
  if (subtitle) subtitle->setObjectName(QStringLiteral("CinematicSubtitle"));
  const QPointer<result_cinematic> self(this);
  skip = factory.button(this, {0, 0, 330, 64}, QStringLiteral("متابعة"),
                        [self] {
                          if (self) self->finish();
                        },
                        QStringLiteral("ContinueResult"));
  if (skip) {
    skip->setProperty("font_size", 26);
    skip->setCursor(Qt::PointingHandCursor);
    holo_theme30::skin(skip, QStringLiteral("navy"));
  }
  connect(this, &QQuickItem::widthChanged, this, &result_cinematic::arrange);
  connect(this, &QQuickItem::heightChanged, this, &result_cinematic::arrange);
  controller.loop().add(this, frame_loop::CONTROLLER, [this](double dt) { step(dt); });
}

result_cinematic::~result_cinematic() {
  if (!stopped) _stop_jingles();
}

double result_cinematic::duration_of(bool is_won, bool is_complete, bool is_reduced) {
  if (is_reduced) return 1.8;
  if (is_won) return is_complete ? 7.0 : 4.5;
  return is_complete ? 4.0 : 2.7;
}

QString result_cinematic::local_result(const QString& mode, int winner, int team) {
  if (winner == -1) return QStringLiteral("draw");
  if (mode == QLatin1String("local") || mode == QLatin1String("demo")) return QStringLiteral("win");
  return winner == team ? QStringLiteral("win") : QStringLiteral("lose");
}

void result_cinematic::present(main& game, int winner, bool complete) {
  if (!game.sound || !game.match_state || !game.ui()) return;
  const MatchState& state = game.match_state->state();
  const bool online = game.mode == QLatin1String("online");
  int seat = 0;
  if (online && game.online) {
    seat = static_cast<int>(room_number(game.online->last_state(), "seat", 0, state.player_count - 1, state.seat));
  }
  const int team = seat >= 0 && seat < static_cast<int>(state.teams.size()) ? state.teams[static_cast<std::size_t>(seat)] : seat;
  const QString kind = local_result(game.mode, winner, team);
  const QString key = key_of(game, winner, complete, team);
  auto* shown = game.ui()->findChild<result_cinematic*>(QStringLiteral("ResultCinematic"), Qt::FindDirectChildrenOnly);
  if (shown && shown->stopped) shown = nullptr;
  if (std::find(game.result_cues33.begin(), game.result_cues33.end(), key) != game.result_cues33.end()) {
    if (shown) {
      const auto siblings = game.ui()->childItems();
      if (!siblings.isEmpty() && siblings.back() != shown) shown->stackAfter(siblings.back());
    }
    return;
  }
  game.result_cues33.push_back(key);
  while (static_cast<int>(game.result_cues33.size()) > KEY_LIMIT) game.result_cues33.pop_front();
  if (kind == QLatin1String("draw")) {
    game.sound->play_result(winner, team);
    return;
  }
  if (shown) shown->finish();
  auto* overlay = new result_cinematic(game, complete, kind == QLatin1String("win"), reduced_motion(game), nullptr);
  overlay->setParent(game.ui());
  overlay->setParentItem(game.ui());
  overlay->setSize(game.ui()->size());
  overlay->arrange();
  result_ui::keep_focus(overlay->skip);
  const bool own_side = game.mode == QLatin1String("training") || online;
  game.sound->play_result(winner, own_side ? team : -1, complete);
}

void result_cinematic::arrange() {
  const double w = width();
  const double h = height();
  if (shade) {
    shade->setPosition({0, 0});
    shade->setSize({w, h});
  }
  const double space_w = std::max(80.0, w - 32.0);
  // Under the seal: the heading, the subtitle and the button, in that order;
  // on a wide root the seal gives up height so that they never overlap.
  const double stack = 292.0;
  const double space_h = std::max(80.0, h - stack - 8.0);
  const double side = 500.0 * std::min(space_w / 500.0, space_h / 500.0);
  const double top = std::max(18.0, (h - side) / 2.0 - 100.0);
  if (visual) {
    visual->setPosition({(w - side) / 2.0, top});
    visual->setSize({side, side});
  }
  const double heading_y = std::min(h - stack, top + side - 12.0);
  if (heading) {
    heading->setPosition({16, heading_y});
    heading->setSize({std::max(0.0, w - 32.0), 72});
  }
  if (subtitle) {
    subtitle->setPosition({16, heading_y + 76});
    subtitle->setSize({std::max(0.0, w - 32.0), 60});
  }
  if (skip) {
    const double bw = std::min(330.0, w - 48.0);
    skip->setPosition({(w - bw) / 2.0, h - 84.0 - 64.0});
    skip->setSize({bw, 64});
  }
}

void result_cinematic::step(double frame_time) {
  if (stopped) return;
  main* controller = game.data();
  if (controller == nullptr || (controller->sound != nullptr && !controller->sound->focused())) {
    finish();
    return;
  }
  elapsed += std::isfinite(frame_time) && frame_time > 0 ? frame_time : 0.0;
  const double fade_in = reduced ? 0.18 : 0.26;
  double alpha = std::min(1.0, elapsed / fade_in);
  if (elapsed > duration - FADE_OUT) alpha *= std::max(0.0, (duration - elapsed) / FADE_OUT);
  setOpacity(alpha);
  if (result_seal* seal = visual.data()) {
    const bool was_moving = seal->moving();
    seal->age = elapsed;
    if (was_moving || elapsed <= frame_time) seal->update();
  }
  if (elapsed >= duration) finish();
}

void result_cinematic::finish() {
  if (stopped) return;
  stopped = true;
  _stop_jingles();
  setVisible(false);
  if (main* controller = game.data())
    controller->_retire_ui({this});
  else
    deleteLater();
}

void result_cinematic::_stop_jingles() {
  main* controller = game.data();
  if (controller != nullptr && controller->sound != nullptr) controller->sound->stop_milestone();
}

void result_cinematic::itemChange(ItemChange change, const ItemChangeData& value) {
  pointer_stop::itemChange(change, value);
  // Retired with a screen: the jingle goes with it.
  if (change == ItemSceneChange && value.window == nullptr && !stopped) {
    stopped = true;
    _stop_jingles();
  }
}

}  // namespace brevanox
