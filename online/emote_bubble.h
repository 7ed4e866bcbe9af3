#pragma once
// The small card of one received emote: the sender's name, the emote's icon
// and its title, in the sender's seat colour. It shows for exactly 3 seconds
// and then removes itself. Its motion runs on the frame loop's own frame
// time, so the battle's speed and its pause never stretch it.
#include "online/core/emote_catalog.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <string_view>

namespace brevanox {

class emote_card;
class emote_icon;
class frame_loop;
class ui_factory;

class emote_bubble : public QQuickItem {
  friend class emote_card;
  friend class emote_icon;

  Q_OBJECT

 public:
  static constexpr const auto& IDS = emote_catalog::IDS;
  static constexpr const auto& TITLES = emote_catalog::TITLES;
  static inline const QSizeF BUBBLE_SIZE{310.0, 125.0};
  static inline const QColor GOLD{0xff, 0xd1, 0x69};
  static inline const QColor CYAN{0x24, 0xd9, 0xe7};
  static constexpr double DURATION = 3.0;
  static constexpr int NAME_LIMIT = 32;
  static constexpr double ICON_SIZE = 76.0;
  static inline const QString DEFAULT_NAME = QStringLiteral("لاعب");

  // Where the card stands at `seconds` into its life.
  struct Pose {
    double opacity = 0.0;
    double scale = 1.0;
    double lift = 0.0;        // units below its place (negative: above)
    double icon_angle = 0.0;  // radians
  };
  static Pose pose(double seconds, bool reduced_motion);
  // Breaks, tabs and the Unicode line and paragraph separators become
  // blanks; trimmed; the first NAME_LIMIT characters; DEFAULT_NAME when empty.
  static QString clean_name(const QString& name);
  // The icon of a catalogue id at 76 × 76; null for any other id.
  static QImage icon(std::string_view id);

  emote_bubble(ui_factory& controls, frame_loop& loop, QQuickItem* parent = nullptr);

  // Fills the bubble and starts it; false (hidden, and finishing at the end
  // of the frame once in the tree) for an id outside the catalogue.
  bool setup(const QString& display_name, const QString& emote_id, const QColor& player_color = CYAN,
             bool reduced_motion = false);

  // The seat the emote came from; the overlay sets it.
  int seat = -1;
  QString emote_id() const { return id_; }
  // What the card draws, always as plain text: markup stays characters.
  QString shown_name() const { return name_; }
  QString shown_title() const { return title_; }
  QColor name_color() const { return name_color_; }
  QColor accent_color() const { return accent_; }
  double elapsed() const { return elapsed_; }
  bool done() const { return finished_; }

 signals:
  // Once, just before the bubble removes itself.
  void finished();

 protected:
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  void _build();
  void _start();
  void _stop();
  void _step(double frame_time);
  void _apply(const Pose& pose);
  void _finish();
  void _finish_at_frame_end();

  ui_factory& controls_;
  frame_loop& loop_;
  // Drawn in C++ rather than from QML atoms: a bubble is made for every
  // received emote, and six atoms took milliseconds each time.
  QPointer<QQuickItem> card_;
  QPointer<QQuickItem> icon_;
  QString id_;
  QString name_;
  QString title_;
  QColor name_color_;
  QColor accent_;
  bool valid_ = false;
  bool reduced_ = false;
  bool finished_ = false;
  bool waiting_for_tree_ = false;
  double elapsed_ = 0.0;
  std::uint64_t ticker_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace brevanox
