#pragma once
// Taps belong to the picture the player saw. Between the build of a new
// screen and the first drawn frame that shows it, the window may still show
// the old screen (a frame can take long to draw), so a press that arrives
// then is dropped with the rest of its gesture instead of landing on
// controls the player has not seen yet.
#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <atomic>
#include <cstdint>
#include <functional>

namespace brevanox {

class screen_input_gate : public QObject {
 public:
  // `active` tells whether the window draws frames of its own (a driven
  // frame loop); windows whose frames are stepped by hand let all input by.
  screen_input_gate(QQuickWindow& window, std::function<bool()> active, QObject* parent = nullptr);
  ~screen_input_gate() override;

  // A new screen's controls are in place (GUI thread).
  void screen_built();
  // The newest built screen has been in a drawn frame.
  bool shown() const { return shown_.load() >= built_.load(); }
  int dropped() const { return dropped_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QQuickWindow> window_;
  std::function<bool()> active_;
  std::atomic<std::uint64_t> built_{0};
  std::atomic<std::uint64_t> synced_{0};
  std::atomic<std::uint64_t> shown_{0};
  bool dropping_ = false;  // the rest of a dropped gesture goes too
  int dropped_ = 0;
};

}  // namespace brevanox
