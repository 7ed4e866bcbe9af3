#pragma once
// The one per-frame heartbeat of the game. Every node that works per frame
// registers here with an order key, so the frame runs in a fixed order
// (controller, board, stage, audio, services, room) whatever the order of creation.
// Deferred calls, end-of-frame calls and timers hang off the same frames, so
// "next frame" never means a wall-clock guess. One frame runs, in order: the
// deferred calls, the timers that ran out, the per-frame callbacks by order
// key, the end-of-frame calls.
//
// Every registration names an owner; once the owner is destroyed, its
// callbacks, deferred calls and timers never run again, even when the owner
// dies in the middle of a frame.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

class QQuickWindow;

namespace brevanox {

class frame_loop : public QObject {
  Q_OBJECT

 public:
  // Order keys of the per-frame callbacks; equal keys run in registration order.
  static constexpr int CONTROLLER = 100;
  static constexpr int BOARD = 200;
  static constexpr int STAGE = 300;
  static constexpr int AUDIO = 400;
  // The online service's binding delivers its answers here, before the room
  // reads its transport.
  static constexpr int SERVICES = 450;
  static constexpr int ROOM = 500;

  // 0 is never a valid handle.
  using handle = std::uint64_t;

  explicit frame_loop(QObject* parent = nullptr);
  ~frame_loop() override;

  // Calls fn(frame_time) once per frame from the next frame on. A null owner
  // or an empty fn is refused with 0.
  handle add(QObject* owner, int order, std::function<void(double)> fn);
  // Stops a per-frame callback or a timer; unknown handles are ignored.
  void remove(handle id);

  // Runs fn at the start of the next frame.
  void call_deferred(QObject* owner, std::function<void()> fn);
  // Runs fn after every per-frame callback of the current frame (of the next
  // frame when called between frames). Calls queued by such a call run in the
  // same pass.
  void call_end_of_frame(QObject* owner, std::function<void()> fn);
  // Runs fn once, after `seconds` of frame time counted from the next frame.
  handle start_timer(QObject* owner, double seconds, std::function<void()> fn);

  // Stops or resumes the per-frame callbacks and timers owned by `root` or by
  // any object under it (QObject parents): parked pages and retired controls
  // keep their state but do no work, and their timers stand still. Deferred
  // and end-of-frame calls still run.
  void set_processing(QObject* root, bool enabled);
  // False while `owner` or an object above it is switched off.
  bool processing(const QObject* owner) const { return !_paused(owner); }

  // Fixed-step driver (tests, and the window driver below): runs one frame.
  // A negative or non-finite frame time counts as 0.
  void advance(double frame_time);

  // Window driver: one frame per frame of the window, timed by a monotonic
  // clock, and keeps the window producing frames. Also turns the window's
  // swapped frames into frame_drawn().
  void drive(QQuickWindow& window);
  // Caps the window driver's frames per second (0: as fast as the window
  // presents, usually its vertical sync). Window frames that come early (an
  // expose, a resize) are drawn without a game frame.
  void set_frame_limit(int frames_per_second);
  // True once a window drives the frames.
  bool driving() const { return !window_.isNull(); }
  int frame_limit() const { return frame_limit_; }

  std::uint64_t frames() const { return frames_; }
  double elapsed() const { return elapsed_; }
  bool in_frame() const { return in_frame_; }

 signals:
  // A frame of the driven window has been drawn (emitted on this thread).
  void frame_drawn();

 private:
  struct callback {
    handle id = 0;
    int order = 0;
    QPointer<QObject> owner;
    std::function<void(double)> fn;
    bool live = true;
  };
  struct call {
    QPointer<QObject> owner;
    std::function<void()> fn;
  };
  struct timer {
    handle id = 0;
    QPointer<QObject> owner;
    double remaining = 0.0;
    std::function<void()> fn;
    bool live = true;
  };

  void _window_frame();
  void _request_frame();
  bool _paused(const QObject* owner) const;
  void _merge_added();
  void _run_timers(double frame_time);
  void _run_end_of_frame();

  std::vector<callback> callbacks_;  // sorted by (order, id)
  std::vector<callback> added_;
  std::vector<call> deferred_;
  std::vector<call> end_of_frame_;
  std::vector<timer> timers_;
  std::vector<timer> started_;
  std::vector<timer> firing_;  // the timers that ran out this frame
  std::vector<QPointer<QObject>> paused_;
  handle next_id_ = 1;
  std::uint64_t frames_ = 0;
  double elapsed_ = 0.0;
  bool in_frame_ = false;
  int frame_limit_ = 0;
  bool frame_timer_pending_ = false;
  QPointer<QQuickWindow> window_;
  QElapsedTimer clock_;
};

}  // namespace brevanox
