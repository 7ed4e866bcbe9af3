#include "shell/profile/profile_badge.h"

#include "platform/core/whole_number.h"
#include "platform/qt/ui_factory.h"
#include "shell/core/player_profile.h"
#include "shell/profile/profile_photo_image.h"

#include <algorithm>

namespace brevanox {
namespace {

constexpr std::string_view DEFAULT_AVATAR = "aegis_rifle";

std::string _text_of(const nlohmann::json& card, const char* key) {
  if (!card.is_object()) return {};
  const auto it = card.find(key);
  return it != card.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Texts and pictures of the badge take no pointer: the button gets every press.
void _ignore_pointer(QQuickItem* item) {
  if (item == nullptr) return;
  item->setAcceptedMouseButtons(Qt::NoButton);
  item->setAcceptHoverEvents(false);
  item->setAcceptTouchEvents(false);
}

void _set_line(QQuickItem* label, int size, const QColor& color) {
  label->setProperty("font_size", size);
  label->setProperty("color", color);
  label->setProperty("horizontalAlignment", static_cast<int>(Qt::AlignRight));
  label->setProperty("wrapMode", 0);  // Text.NoWrap
  label->setProperty("elide", static_cast<int>(Qt::ElideRight));
}

}  // namespace

profile_badge::profile_badge(ui_factory& controls, QQuickItem* parent, const QRectF& rect, const QString& name)
    : controls_(controls) {
  button_ = controls_.button(parent, rect, QString(), [] {}, name);
  if (button_ == nullptr) return;
  setParent(button_);
  holo_theme30::skin(button_, QStringLiteral("navy"));
  portrait_ = controls_.picture(button_, {}, QImage(), QStringLiteral("portrait"));
  caption_ = controls_.label(button_, {}, QString(), CAPTION_SIZE, QStringLiteral("caption"));
  level_label_ = controls_.label(button_, {}, QString(), LEVEL_SIZE, QStringLiteral("level_label"));
  for (QQuickItem* item : {portrait_.data(), caption_.data(), level_label_.data()}) _ignore_pointer(item);
  connect(button_, &QQuickItem::widthChanged, this, &profile_badge::arrange);
  connect(button_, &QQuickItem::heightChanged, this, &profile_badge::arrange);
  arrange();
}

void profile_badge::setup(const nlohmann::json& card, const portrait_textures& textures, const QColor& accent) {
  if (button_ == nullptr || portrait_ == nullptr || caption_ == nullptr || level_label_ == nullptr) return;
  QImage picture = ProfilePhoto::texture(_text_of(card, "photo"));
  if (picture.isNull()) {
    std::string avatar = _text_of(card, "avatar");
    if (avatar.empty()) avatar = DEFAULT_AVATAR;
    if (const auto it = textures.find(avatar); it != textures.end()) picture = it->second;
  }
  if (picture.isNull()) {
    portrait_->setProperty("source", QUrl());
  } else {
    controls_.set_image(portrait_, picture);
  }
  const std::string name = _text_of(card, "name");
  caption_->setProperty("text", name.empty() ? QString::fromUtf8(NO_NAME) : QString::fromStdString(name));
  _set_line(caption_, CAPTION_SIZE, badge_look::TEXT);
  // Cards count 1.0 as 1, as the profile record does.
  std::int64_t level = 1;
  if (card.is_object() && card.contains("level")) {
    level = whole_number(card["level"], 1, PlayerProfile::MAX_LEVEL).value_or(1);
  }
  level_label_->setProperty("text", QString::fromUtf8(LEVEL_TEXT).arg(level));
  _set_line(level_label_, LEVEL_SIZE, accent);
  arrange();
}

void profile_badge::arrange() {
  if (button_ == nullptr) return;
  const double w = button_->width();
  const double h = button_->height();
  const double edge = std::max(0.0, std::min(80.0, h - 16.0));
  if (portrait_) {
    portrait_->setPosition({10.0, (h - edge) / 2.0});
    portrait_->setSize({edge, edge});
  }
  const double x = edge + 20.0;
  const double width = std::max(40.0, w - edge - 34.0);
  if (caption_) {
    caption_->setPosition({x, std::max(10.0, 0.15 * h)});
    caption_->setSize({width, 0.42 * h});
  }
  if (level_label_) {
    level_label_->setPosition({x, 0.53 * h});
    level_label_->setSize({width, 0.34 * h});
  }
}

}  // namespace brevanox
