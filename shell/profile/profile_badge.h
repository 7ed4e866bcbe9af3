#pragma once
// The profile badge: a button that shows one public card, the photo or the
// avatar's portrait, the name and the level. Home's top bar shows the local
// player with it; the waiting room shows one per seat in the seat's colour.
#include "shell/ui/holo_theme30.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QString>

#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace brevanox {

class ui_factory;

// The style values the badge uses, from the visual style's palette.
namespace badge_look {
inline const QColor GOLD = holo_theme30::CYAN;  // the style's accent
inline const QColor NAVY = holo_theme30::SURFACE;  // the navy frame's fill
inline const QColor TEXT = holo_theme30::TEXT;
}  // namespace badge_look

// Avatar id -> unit portrait.
using portrait_textures = std::map<std::string, QImage>;

class profile_badge : public QObject {
  Q_OBJECT

 public:
  static constexpr int CAPTION_SIZE = 23;
  static constexpr int LEVEL_SIZE = 17;
  static constexpr const char* NO_NAME = "قائد";
  static constexpr const char* LEVEL_TEXT = "المستوى %1";

  // Makes the badge's button under `parent` at `rect` (design units). The
  // badge object lives as long as the button.
  profile_badge(ui_factory& controls, QQuickItem* parent, const QRectF& rect, const QString& name = {});

  // Shows `card` (a public card; missing keys take their defaults), the
  // portrait from `textures` when there is no valid photo.
  void setup(const nlohmann::json& card, const portrait_textures& textures, const QColor& accent = badge_look::GOLD);
  // Places the children for the button's current size; runs on every resize.
  void arrange();

  QQuickItem* button() const { return button_; }
  QQuickItem* portrait() const { return portrait_; }
  QQuickItem* caption() const { return caption_; }
  QQuickItem* level_label() const { return level_label_; }

 private:
  ui_factory& controls_;
  QPointer<QQuickItem> button_;
  QPointer<QQuickItem> portrait_;
  QPointer<QQuickItem> caption_;
  QPointer<QQuickItem> level_label_;
};

}  // namespace brevanox
