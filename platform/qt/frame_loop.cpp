#include "platform/qt/frame_loop.h"

#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace brevanox {
namespace {

// End-of-frame calls may queue more end-of-frame calls; a chain that never
// stops is cut here and its rest runs at the end of the next frame.
constexpr int MAX_END_OF_FRAME_ROUNDS = 64;

}  // namespace

frame_loop::frame_loop(QObject* parent) : QObject(parent) {}

frame_loop::~frame_loop() = default;

frame_loop::handle frame_loop::add(QObject* owner, int order, std::function<void(double)> fn) {
  if (owner == nullptr || !fn) return 0;
  const handle id = next_id_++;
  added_.push_back({id, order, owner, std::move(fn), true});
  return id;
}

void frame_loop::remove(handle id) {
  if (id == 0) return;
  // Only marked here: the entry may be the one running right now.
  for (auto* list : {&callbacks_, &added_}) {
    for (auto& entry : *list) {
      if (entry.id == id) entry.live = false;
    }
  }
  for (auto* list : {&timers_, &started_, &firing_}) {
    for (auto& entry : *list) {
      if (entry.id == id) entry.live = false;
    }
  }
}

void frame_loop::call_deferred(QObject* owner, std::function<void()> fn) {
  if (owner == nullptr || !fn) return;
  deferred_.push_back({owner, std::move(fn)});
}

void frame_loop::call_end_of_frame(QObject* owner, std::function<void()> fn) {
  if (owner == nullptr || !fn) return;
  end_of_frame_.push_back({owner, std::move(fn)});
}

frame_loop::handle frame_loop::start_timer(QObject* owner, double seconds, std::function<void()> fn) {
  if (owner == nullptr || !fn) return 0;
  const handle id = next_id_++;
  const double wait = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
  started_.push_back({id, owner, wait, std::move(fn), true});
  return id;
}

void frame_loop::set_processing(QObject* root, bool enabled) {
  std::erase_if(paused_, [root](const QPointer<QObject>& p) { return p.isNull() || p == root; });
  if (root != nullptr && !enabled) paused_.emplace_back(root);
}

bool frame_loop::_paused(const QObject* owner) const {
  if (paused_.empty()) return false;
  for (const QObject* o = owner; o != nullptr; o = o->parent()) {
    if (std::any_of(paused_.begin(), paused_.end(), [o](const QPointer<QObject>& p) { return p == o; })) return true;
  }
  return false;
}

void frame_loop::advance(double frame_time) {
  if (in_frame_) return;  // a callback cannot nest a frame inside its own
  const double dt = std::isfinite(frame_time) ? std::max(0.0, frame_time) : 0.0;
  in_frame_ = true;
  ++frames_;
  elapsed_ += dt;

  _merge_added();
  timers_.insert(timers_.end(), std::make_move_iterator(started_.begin()),
                 std::make_move_iterator(started_.end()));
  started_.clear();

  auto deferred = std::exchange(deferred_, {});
  for (auto& entry : deferred) {
    if (entry.owner) entry.fn();
  }

  _run_timers(dt);

  // Adds go to added_ meanwhile, so callbacks_ keeps its size and order.
  for (std::size_t i = 0; i < callbacks_.size(); ++i) {
    if (!callbacks_[i].live || !callbacks_[i].owner || _paused(callbacks_[i].owner)) continue;
    // A copy: the callback may remove itself while it runs.
    const auto fn = callbacks_[i].fn;
    fn(dt);
  }

  _run_end_of_frame();

  std::erase_if(callbacks_, [](const callback& c) { return !c.live || !c.owner; });
  in_frame_ = false;
}

void frame_loop::_merge_added() {
  for (auto& entry : added_) {
    if (!entry.live || !entry.owner) continue;
    // Every new id is larger than the ones already in, so the upper bound of
    // its order keeps equal keys in registration order.
    const auto at = std::upper_bound(callbacks_.begin(), callbacks_.end(), entry.order,
                                     [](int order, const callback& c) { return order < c.order; });
    callbacks_.insert(at, std::move(entry));
  }
  added_.clear();
}

void frame_loop::_run_timers(double frame_time) {
  firing_.clear();
  for (auto& entry : timers_) {
    if (!entry.live || !entry.owner || _paused(entry.owner)) continue;
    entry.remaining -= frame_time;
    if (entry.remaining <= 0.0) {
      firing_.push_back(std::move(entry));
      entry.live = false;
    }
  }
  std::erase_if(timers_, [](const timer& t) { return !t.live || !t.owner; });
  // The one that ran out first fires first; equal deadlines in start order.
  std::stable_sort(firing_.begin(), firing_.end(),
                   [](const timer& a, const timer& b) { return a.remaining < b.remaining; });
  // By index and checked each time: a timer may stop or retire a later one.
  for (std::size_t i = 0; i < firing_.size(); ++i) {
    if (!firing_[i].live || !firing_[i].owner) continue;
    firing_[i].live = false;
    const auto fn = std::move(firing_[i].fn);
    fn();
  }
  firing_.clear();
}

void frame_loop::_run_end_of_frame() {
  for (int round = 0; round < MAX_END_OF_FRAME_ROUNDS && !end_of_frame_.empty(); ++round) {
    auto calls = std::exchange(end_of_frame_, {});
    for (auto& entry : calls) {
      if (entry.owner) entry.fn();
    }
  }
}

void frame_loop::drive(QQuickWindow& window) {
  if (window_) disconnect(window_, nullptr, this, nullptr);
  window_ = &window;
  clock_.invalidate();
  // afterAnimating comes on this (the GUI) thread once per frame, before the
  // scene is synchronised with the renderer: the right moment for game work.
  connect(&window, &QQuickWindow::afterAnimating, this, &frame_loop::_window_frame);
  // frameSwapped may come from the render thread; the connection queues it here.
  connect(&window, &QQuickWindow::frameSwapped, this, &frame_loop::frame_drawn);
  window.update();
}

void frame_loop::_window_frame() {
  if (!window_) return;
  const qint64 period_ns = frame_limit_ > 0 ? 1'000'000'000 / frame_limit_ : 0;
  if (clock_.isValid() && clock_.nsecsElapsed() < period_ns) {
    // An early frame (an expose, a resize): the game's next frame is not due.
    _request_frame();
    return;
  }
  double dt = 0.0;
  if (clock_.isValid()) {
    dt = static_cast<double>(clock_.nsecsElapsed()) * 1e-9;
    clock_.restart();
  } else {
    clock_.start();
  }
  advance(dt);
  _request_frame();
}

void frame_loop::_request_frame() {
  if (!window_) return;
  const qint64 period_ns = frame_limit_ > 0 ? 1'000'000'000 / frame_limit_ : 0;
  const qint64 wait_ns = clock_.isValid() ? period_ns - clock_.nsecsElapsed() : 0;
  if (wait_ns <= 0) {
    window_->update();
    return;
  }
  // Ask for the next frame only once this frame's share of a second is over.
  if (frame_timer_pending_) return;
  frame_timer_pending_ = true;
  const auto wait = std::chrono::milliseconds((wait_ns + 999'999) / 1'000'000);
  QTimer::singleShot(wait, this, [this] {
    frame_timer_pending_ = false;
    if (window_) window_->update();
  });
}

void frame_loop::set_frame_limit(int frames_per_second) { frame_limit_ = std::max(0, frames_per_second); }

}  // namespace brevanox
