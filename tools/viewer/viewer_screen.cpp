#include "tools/viewer/viewer_screen.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <utility>

#include "battle_view/core/units/destruction_presentation.h"
#include "battle_view/sound.h"
#include "platform/qt/ui_factory.h"
#include "platform/qt/ui_root.h"
#include "rules/catalogue/roster.h"

namespace brevanox {

namespace {

// The faction of a seat's army, for the music: its first group's.
std::string _faction(const BattleSetup& setup, std::size_t seat) {
  if (seat >= setup.armies.size() || setup.armies[seat].empty()) return {};
  return std::string(roster::get_unit(setup.armies[seat].front().id).faction);
}

}  // namespace

double viewer_screen::result_wait_for(double pending_seconds, double speed) {
  if (!(pending_seconds > 0.0)) return 0.0;
  const double pace = std::isfinite(speed) ? std::max(1.0, speed) : 1.0;
  return std::min(pending_seconds / pace + RESULT_GRACE, static_cast<double>(destruction_presentation::RESULT_HOLD_LIMIT));
}

viewer_screen::viewer_screen(frame_loop& loop, QQmlEngine& engine, ui_root& root, sound& audio,
                             std::shared_ptr<const MapData> maps, Options options, ui_factory* controls,
                             QObject* parent)
    : QObject(parent), loop_(loop), root_(root), audio_(audio) {
  // Every screen change starts here.
  audio_.stop_battle();
  audio_.set_paused(false);

  auto* board = new arena(loop, engine, nullptr, std::move(options.now_usec), std::move(options.make_scene));
  board_ = board;
  if (options.profile) board->display_profile = std::move(options.profile);
  board->map_data = std::move(maps);
  board->setParent(root.item());
  board->setPosition({BOARD_X, BOARD_Y});
  board->setSize({BOARD_WIDTH, BOARD_HEIGHT});
  board->setParentItem(root.item());
  board->camera_enabled = true;
  _fit_camera_area();
  connect(&root, &ui_root::fitted, this, &viewer_screen::_fit_camera_area);
  if (board->stage) board->stage->set_viewer_side(options.viewer_side);

  connect(board, &arena::completed, this, &viewer_screen::_completed);
  connect(board, &arena::battle_audio, this,
          [this](const std::vector<PendingShot>& events, const std::vector<BattleUnit>& units, bool active) {
            arena* b = board_.data();
            if (b == nullptr) return;
            audio_.update_battle(events, units, active, b->speed, true);
            if (!b->stage) return;
            // Always taken, so the cues of an inactive frame are thrown away.
            const std::vector<std::string> cues = b->stage->take_audio_events();
            if (!active) return;
            for (const std::string& key : cues) audio_.play(key);
          });
  // The manager has no frame update of its own; it follows the board.
  loop.add(this, frame_loop::AUDIO, [this](double frame_time) { audio_.process(frame_time); });

  if (controls != nullptr) {
    struct Button {
      const char* name;
      const char* text;
      double x;
      void (viewer_screen::*act)();
    };
    const Button buttons[] = {
        {"ZoomOut", "-", 8, &viewer_screen::zoom_out},       {"ZoomReset", "1:1", 76, &viewer_screen::zoom_reset},
        {"ZoomIn", "+", 144, &viewer_screen::zoom_in},       {"Pause", "||", 520, &viewer_screen::toggle_pause},
        {"Speed", "x2", 588, &viewer_screen::toggle_speed},
    };
    for (const Button& b : buttons) {
      controls->button(root.item(), {b.x, 96, 60, 44}, QString::fromLatin1(b.text), [this, act = b.act] {
        (this->*act)();
      }, QString::fromLatin1(b.name));
    }
  }
  if (QQuickWindow* window = root.item() ? root.item()->window() : nullptr) window->installEventFilter(this);
}

viewer_screen::~viewer_screen() {
  if (QQuickItem* item = root_.item(); item && item->window()) item->window()->removeEventFilter(this);
  audio_.stop_battle();
  if (arena* b = board_.data()) {
    b->retire_presentation();
    delete b;
  }
}

void viewer_screen::_fit_camera_area() {
  arena* b = board_.data();
  if (b == nullptr) return;
  const double extra = std::max(0.0, root_.size().height() - ui_root::DESIGN_HEIGHT);
  b->set_camera_area({0.0, CAMERA_TOP, b->width(), CAMERA_HEIGHT + extra});
}

bool viewer_screen::start(const BattleSetup& setup) {
  arena* b = board_.data();
  if (b == nullptr) return false;
  audio_.set_music(_faction(setup, 0));
  b->start_match(setup.armies, setup.format, setup.map, nullptr, setup.seconds, setup.teams);
  if (!b->sim) return false;
  audio_.begin_battle(b->sim->units());
  return true;
}

void viewer_screen::_completed(int winner) {
  ++completions_;
  arena* b = board_.data();
  if (b == nullptr) return;
  b->result_presentation = true;
  const double pending = b->stage && b->sim ? b->stage->pending_death_seconds(*b->sim) : 0.0;
  result_wait_ = result_wait_for(pending, b->speed);
  const int token = ++round_token_;
  const auto present = [this, token, winner] {
    if (token == round_token_) _present(winner);
  };
  // Without a pending death the result follows at the end of this frame,
  // once its cues are played.
  if (result_wait_ > 0.0) {
    loop_.start_timer(this, result_wait_, present);
  } else {
    loop_.call_end_of_frame(this, present);
  }
}

void viewer_screen::_present(int winner) {
  if (arena* b = board_.data()) b->result_presentation = false;
  audio_.finish_battle_presentation();
  emit round_presented(winner);
  audio_.play_result(winner);
}

void viewer_screen::zoom_in() {
  if (arena* b = board_.data()) b->zoom_by(1.2);
}

void viewer_screen::zoom_out() {
  if (arena* b = board_.data()) b->zoom_by(1.0 / 1.2);
}

void viewer_screen::zoom_reset() {
  if (arena* b = board_.data()) b->reset_camera();
}

void viewer_screen::toggle_pause() {
  arena* b = board_.data();
  if (b == nullptr || !b->sim || b->sim->finished()) return;
  b->playing = !b->playing;
  audio_.set_paused(!b->playing);
}

void viewer_screen::toggle_speed() {
  if (arena* b = board_.data()) b->speed = b->speed == 1.0 ? 2.0 : 1.0;
}

bool viewer_screen::handle_key(int key) {
  switch (key) {
    case Qt::Key_Space: toggle_pause(); return true;
    case Qt::Key_S: toggle_speed(); return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal: zoom_in(); return true;
    case Qt::Key_Minus: zoom_out(); return true;
    case Qt::Key_0: zoom_reset(); return true;
    default: return false;
  }
}

bool viewer_screen::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!key->isAutoRepeat() && handle_key(key->key())) return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace brevanox
