#pragma once
// The level-up notice: a three-second banner "LevelUpNotice" announcing the
// level a credited match reached, and the watcher "Milestones" that shows it
// at the next calm moment.
#include <QObject>
#include <QPointer>
#include <QQuickItem>

namespace brevanox {

class main;

class LevelNotice : public QQuickItem {
  Q_OBJECT

 public:
  static constexpr double WIDTH = 480;
  static constexpr double HEIGHT = 198;
  static constexpr double LIFETIME = 3.0;
  static constexpr const char* SHEET = "assets/effects/feedback33/level-up.png";
  static constexpr int FRAME_PIXELS = 384;

  LevelNotice(main& game, int shown_level, bool reduced_motion, QQuickItem* parent);

  int level = 1;
  bool reduced = false;
  double age = 0.0;

  static int frame_at(double age, bool reduced);
  static double opacity_at(double age);
  int frame() const { return frame_; }
  void arrange();
  void step(double frame_time);

 private:
  void _show_frame(int index);
  QPointer<main> game_;
  QPointer<QQuickItem> badge_;
  int frame_ = -1;
};

// Watches every frame for a pending level and a calm moment.
class milestones : public QObject {
  Q_OBJECT

 public:
  explicit milestones(main& game);
  void check();

 private:
  QPointer<main> game_;
};

}  // namespace brevanox
