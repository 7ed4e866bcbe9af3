#include "shell/battle/level_notice.h"

#include "battle_view/arena.h"
#include "battle_view/sound.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/ui_factory.h"
#include "shell/controller/main.h"
#include "shell/ui/holo_theme30.h"

#include <algorithm>
#include <cmath>

namespace brevanox {

LevelNotice::LevelNotice(main& game, int shown_level, bool reduced_motion, QQuickItem* parent)
    : QQuickItem(parent), level(shown_level), reduced(reduced_motion), game_(&game) {
  setObjectName(QStringLiteral("LevelUpNotice"));
  setAcceptedMouseButtons(Qt::NoButton);
  setSize({WIDTH, HEIGHT});
  setZ(11);
  ui_factory& factory = game.controls();
  if (QQuickItem* frame = factory.panel(this, {0, 0, WIDTH, HEIGHT}, QStringLiteral("LevelFrame"))) {
    apply_box(frame, "panel_style", holo_theme30::frame(QStringLiteral("selected")));
    frame->setAcceptedMouseButtons(Qt::NoButton);
  }
  badge_ = holo_theme30::image(factory, this, holo_theme30::whole(QString::fromLatin1(SHEET)), {14, 14, 170, 170},
                               QStringLiteral("LevelBadge"), true);
  // Dark pixels are keyed out as for the wordmark.
  if (badge_) {
    badge_->setProperty("wordmark", true);
    badge_->setProperty("fillMode", 1);
  }
  game._label(QStringLiteral("ترقية القائد\nالمستوى %1").arg(level), {184, 18, 280, 160}, 28, main::TEXT,
              Qt::AlignHCenter, this)
      ->setObjectName(QStringLiteral("LevelText"));
  _show_frame(frame_at(0.0, reduced));
  setOpacity(opacity_at(0.0));
  game.loop().add(this, frame_loop::CONTROLLER, [this](double dt) { step(dt); });
  connect(this, &QQuickItem::parentChanged, this, &LevelNotice::arrange);
  arrange();
}

int LevelNotice::frame_at(double at, bool reduced_motion) {
  if (reduced_motion) return 3;
  // The small bias keeps an age of exactly k × 0.12 on frame k despite rounding.
  return std::min(8, static_cast<int>(std::floor(std::fmod(std::max(0.0, at), 1.08) / 0.12 + 1e-9)));
}

double LevelNotice::opacity_at(double at) {
  return std::min(1.0, at / 0.2) * std::min(1.0, std::max(0.0, (LIFETIME - at) / 0.4));
}

void LevelNotice::arrange() {
  const QQuickItem* parent = parentItem();
  const double w = parent ? parent->width() : WIDTH;
  setPosition({(w - WIDTH) / 2.0, 32});
  setSize({WIDTH, HEIGHT});
}

void LevelNotice::step(double frame_time) {
  age += std::isfinite(frame_time) && frame_time > 0 ? frame_time : 0.0;
  if (age >= LIFETIME) {
    setVisible(false);
    if (game_)
      game_->_retire_ui({this});
    else
      deleteLater();
    return;
  }
  _show_frame(frame_at(age, reduced));
  setOpacity(opacity_at(age));
  arrange();
}

void LevelNotice::_show_frame(int index) {
  if (index == frame_ || !badge_ || !game_) return;
  frame_ = index;
  Picture sheet = holo_theme30::whole(QString::fromLatin1(SHEET));
  sheet.region = QRect((index % 3) * FRAME_PIXELS, (index / 3) * FRAME_PIXELS, FRAME_PIXELS, FRAME_PIXELS)
                     .intersected(sheet.source.rect());
  holo_theme30::set_image_texture(game_->controls(), badge_, sheet);
}

milestones::milestones(main& game) : QObject(&game), game_(&game) {
  setObjectName(QStringLiteral("Milestones"));
  game.loop().add(this, frame_loop::CONTROLLER, [this](double) { check(); });
}

void milestones::check() {
  main* game = game_.data();
  if (!game || !game->ui() || game->pending_level33 <= 0) return;
  QQuickItem* root = game->ui();
  for (const char* name : {"ResultCinematic", "LevelUpNotice"}) {
    const auto* shown = root->findChild<QQuickItem*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    if (shown && shown->isVisible()) return;
  }
  static const QStringList CALM = {"home", "round_result", "match_result", "draft", "profile"};
  if (!CALM.contains(game->screen)) return;
  if (const auto* board = qobject_cast<const brevanox::arena*>(game->arena.data()); board && board->result_presentation)
    return;
  if (game->screen == QLatin1String("round_result") && game->match_state &&
      game->match_state->state().phase == "complete")
    return;
  const int level = game->pending_level33;
  game->pending_level33 = 0;
  const bool reduced = !game->display_settings || !game->display_settings->full_motion();
  auto* notice = new LevelNotice(*game, level, reduced, nullptr);
  notice->setParent(root);
  notice->setParentItem(root);
  notice->arrange();
  if (game->sound) game->sound->play_milestone("level_up");
}

}  // namespace brevanox
