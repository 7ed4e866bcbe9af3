#pragma once
// The result cinematic "ResultCinematic": a won or lost round or match gets a
// full-screen overlay with an animated seal, a heading, a subtitle and a
// "متابعة" button, with the matching jingle; a draw gets the draw jingle
// alone. Each outcome is presented once per run.
#include "shell/battle/result_ui.h"

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>

namespace brevanox {

class main;

// The victory or defeat seal, painted fresh every frame from its picture.
class result_seal : public QQuickPaintedItem {
  Q_OBJECT

 public:
  static constexpr const char* VICTORY = "assets/effects/feedback34/victory-seal.svg";
  static constexpr const char* DEFEAT = "assets/effects/feedback33/defeat-seal.svg";

  result_seal(bool victory, bool match, bool reduced, QQuickItem* parent);
  double age = 0.0;
  // Whether a later frame still looks different.
  bool moving() const;
  void paint(QPainter* painter) override;

 private:
  void _stars(QPainter& painter, double side) const;
  bool victory_;
  bool match_;
  bool reduced_;
  QImage picture_;
};

class result_cinematic : public result_ui::pointer_stop {
  Q_OBJECT

 public:
  static constexpr int KEY_LIMIT = 96;
  static constexpr double FADE_OUT = 0.22;

  result_cinematic(main& game, bool complete, bool won, bool reduced, QQuickItem* parent);
  ~result_cinematic() override;

  static void present(main& game, int winner, bool complete);
  static QString local_result(const QString& mode, int winner, int team);
  static double duration_of(bool won, bool complete, bool reduced);

  Q_INVOKABLE void finish();
  void arrange();
  void step(double frame_time);

  QPointer<main> game;
  double elapsed = 0.0;
  double duration = 0.0;
  bool complete = false;
  bool won = false;
  bool reduced = false;
  bool stopped = false;
  QPointer<QQuickItem> shade;
  QPointer<result_seal> visual;
  QPointer<QQuickItem> heading;
  QPointer<QQuickItem> subtitle;
  QPointer<QQuickItem> skip;

 protected:
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  void _stop_jingles();
};

}  // namespace brevanox
