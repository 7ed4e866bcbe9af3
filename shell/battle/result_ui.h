#pragma once
// The round and match result: one full-screen layer over the battle screen
// with the headline, the round number, the winner's portrait and name, four
// money tiles of one seat, a score badge per seat and the buttons that lead
// on. Right after drawing, the result goes to the result cinematic.
#include "platform/qt/drawing_item.h"

#include <QPointer>
#include <QQuickItem>
#include <QString>

namespace brevanox {

class main;

namespace result_ui {

// An item that keeps pointer presses from whatever lies below it.
class pointer_stop : public QQuickItem {
  Q_OBJECT

 public:
  explicit pointer_stop(QQuickItem* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void touchEvent(QTouchEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
};

// The layer "ReferenceResult": its children carry their design rectangle
// ("design_rect") and move with the window's extra height.
class ResultLayer : public pointer_stop {
  Q_OBJECT

 public:
  static constexpr double WIDTH = 720;
  static constexpr double HEIGHT = 1280;

  explicit ResultLayer(QQuickItem* parent = nullptr);
  Q_INVOKABLE void arrange();
};

// 18 short cyan strokes drifting down over the hero for 1.6 s.
class SignalSparks : public drawing_item {
  Q_OBJECT

 public:
  static constexpr int STROKES = 18;
  static constexpr double LIFETIME = 1.6;

  SignalSparks(main& game, QQuickItem* parent);
  double age() const { return age_; }
  void step(double frame_time);

 private:
  void _draw();
  QPointer<main> game_;
  double age_ = 0.0;
};

void build_round(main& game, int winner);
void build_match(main& game);
// "الفريق %d" when the winning team has more than one seat, else its seat's name.
QString winner_name(const main& game, int winner);
// The type size of a money tile's value.
int tile_value_size(const QString& value);
// The control keeps the keyboard focus: Tab and the arrows lead back to it.
void keep_focus(QQuickItem* control);

}  // namespace result_ui
}  // namespace brevanox
