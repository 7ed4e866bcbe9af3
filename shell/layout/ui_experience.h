#pragma once
// Page motion and keyboard focus: pages fade in control by control, a chosen
// option's mark pulses, a changed preview fades in, and a page opened while
// the player uses a keyboard puts the focus on a sensible button. Everything
// is decoration: it can be cut short at any moment without leaving a control
// half-faded or half-scaled, and it steps with the frame loop's frame time.
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace brevanox {

class main;

class ui_experience : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* NAME = "UIExperience";
  // The mark of a page's default button.
  static constexpr const char* DEFAULT_FOCUS = "ui_default_focus";

  enum class ease { cubic_out, quad_out, quad_in_out };
  struct Segment {
    double from = 0.0;
    double to = 0.0;
    double delay = 0.0;
    double duration = 0.0;
    ease curve = ease::cubic_out;
  };
  // One property of one control animated through segments in sequence.
  struct Track {
    QPointer<QQuickItem> control;
    const char* property = "opacity";
    std::vector<Segment> segments;
    double time = 0.0;
  };
  struct PageControl {
    QPointer<QQuickItem> control;
    double alpha = 1.0;
  };
  struct Accent {
    QPointer<QQuickItem> control;
    Track animation;
    const char* property = "opacity";
    double value = 1.0;
  };

  explicit ui_experience(main& game);

  bool keyboard_navigation = true;
  std::uint64_t generation = 0;
  std::vector<Track> page_tween;
  std::vector<PageControl> page_controls;
  std::map<const QObject*, Accent> accents;

  bool motion_allowed() const;
  void open_page(const QString& screen, const QString& preferred_focus = {});
  void selection(QQuickItem* mark);
  void preview_changed(QQuickItem* preview);
  void finish_motion();
  void settings_changed();

  // Path of `item` under the UI root (child indices), empty when outside it.
  static QString path_of(const QQuickItem* root, const QQuickItem* item);
  static QQuickItem* resolve(QQuickItem* root, const QString& path);
  // The control under the UI root that has the keyboard focus, if any.
  QQuickItem* focused_control() const;

  static double eased(ease curve, double t);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _reveal(const QString& screen, const QString& preferred_focus, std::uint64_t token);
  void _place_focus(const QString& preferred_focus);
  void _end_accent(const QObject* key);
  void _step(double frame_time);
  // True while the track still runs.
  static bool _advance(Track& track, double frame_time);

  main& game_;
};

}  // namespace brevanox
