#include "online/emote_bubble.h"

#include "platform/qt/control_style.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/ui_factory.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QQuickPaintedItem>
#include <QSize>
#include <QTextOption>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace brevanox {

namespace {

constexpr double PI = std::numbers::pi;
// The last frame of a 3.0 s life may land a rounding error short of it.
constexpr double END_SLACK = 1e-6;

// Full motion: the pop (scale and rise), its settling, the hold, the fade out.
constexpr double POP = 0.24;
constexpr double FADE_IN = 0.16;
constexpr double SETTLE = 0.18;
constexpr double FADE_OUT = 0.36;
constexpr double FADE_OUT_AT = emote_bubble::DURATION - FADE_OUT;
constexpr double ROCK_STEP = 0.14;
constexpr std::array<double, 4> ROCK = {-0.12, 0.10, -0.05, 0.0};

double clamp01(double t) { return std::clamp(t, 0.0, 1.0); }
double back_out(double t) {
  constexpr double c1 = 1.70158;
  constexpr double c3 = c1 + 1.0;
  const double u = t - 1.0;
  return 1.0 + c3 * u * u * u + c1 * u * u;
}
double cubic_out(double t) { return 1.0 - std::pow(1.0 - t, 3.0); }
double sine_out(double t) { return std::sin(t * PI / 2.0); }
double sine_in(double t) { return 1.0 - std::cos(t * PI / 2.0); }
double sine_in_out(double t) { return -(std::cos(PI * t) - 1.0) / 2.0; }
double lerp(double a, double b, double t) { return a + (b - a) * t; }

bool is_blank_break(char32_t c) {
  return c == U'\n' || c == U'\r' || c == U'\t' || c == U'\u2028' || c == U'\u2029';
}

// The player colour lightened by 30 %: that far towards white.
QColor lightened(const QColor& color) {
  const auto toward_white = [](float c) { return c + (1.0F - c) * 0.3F; };
  return QColor::fromRgbF(toward_white(color.redF()), toward_white(color.greenF()), toward_white(color.blueF()),
                          color.alphaF());
}

void inert(QQuickItem* item) {
  if (!item) return;
  item->setAcceptedMouseButtons(Qt::NoButton);
  item->setAcceptTouchEvents(false);
  item->setActiveFocusOnTab(false);
  item->setFlag(QQuickItem::ItemIsFocusScope, false);
}

}  // namespace

// The card: its rounded gold-edged face, the round well, the accent bar, the
// name and the title, painted from the bubble's fields.
class emote_card final : public QQuickPaintedItem {
 public:
  emote_card(emote_bubble& bubble, const QFont& font) : QQuickPaintedItem(&bubble), bubble_(bubble), font_(font) {
    setSize(emote_bubble::BUBBLE_SIZE);
    setTransformOrigin(QQuickItem::Center);
    setAntialiasing(true);
  }

  static constexpr double WELL = 92.0;
  static QRectF well() { return {14, (emote_bubble::BUBBLE_SIZE.height() - WELL) / 2, WELL, WELL}; }

  void paint(QPainter* painter) override {
    const double w = width();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(emote_bubble::GOLD, 2.0));
    painter->setBrush(QColor(0x06, 0x1d, 0x2b, 0xf0));
    painter->drawRoundedRect(QRectF(1, 1, w - 2, height() - 2), 18, 18);
    painter->setPen(QPen(QColor(0x78, 0xaf, 0xca, 0x80), 1.5));
    painter->setBrush(QColor(0x0b, 0x2c, 0x40));
    painter->drawEllipse(well());
    painter->setPen(Qt::NoPen);
    painter->setBrush(bubble_.accent_);
    painter->drawRoundedRect(QRectF(w - 18 - 56, 20, 56, 5), 2.5, 2.5);
    const double left = 14 + WELL + 12;
    const QRectF name_box(left, 30, w - 18 - left, 36);
    const QRectF title_box(left, 68, w - 18 - left, 40);
    _text(painter, bubble_.name_, name_box, 22, bubble_.name_color_);
    _text(painter, bubble_.title_, title_box, 26, emote_bubble::GOLD);
  }

 private:
  // One line, right-aligned, cut with an ellipsis; drawn as plain text.
  void _text(QPainter* painter, const QString& text, const QRectF& box, int pixel_size, const QColor& colour) {
    QFont font = font_;
    font.setPixelSize(pixel_size);
    painter->setFont(font);
    painter->setPen(colour);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width());
    QTextOption option(Qt::AlignRight | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    painter->drawText(box, shown, option);
  }

  emote_bubble& bubble_;
  QFont font_;
};

// The emote's icon, 76 × 76 in the middle of the well; it rocks about its centre.
class emote_icon final : public QQuickPaintedItem {
 public:
  explicit emote_icon(QQuickItem* card) : QQuickPaintedItem(card) {
    const QRectF well = emote_card::well();
    const double inset = (emote_card::WELL - emote_bubble::ICON_SIZE) / 2;
    setPosition(well.topLeft() + QPointF(inset, inset));
    setSize({emote_bubble::ICON_SIZE, emote_bubble::ICON_SIZE});
    setTransformOrigin(QQuickItem::Center);
    setAntialiasing(true);
  }
  void set_image(const QImage& image) {
    image_ = image;
    update();
  }
  void paint(QPainter* painter) override {
    if (image_.isNull()) return;
    // Kept in proportion and centred.
    const QSizeF fitted = QSizeF(image_.size()).scaled(size(), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image_);
  }

 private:
  QImage image_;
};

emote_bubble::Pose emote_bubble::pose(double seconds, bool reduced_motion) {
  const double t = std::clamp(seconds, 0.0, DURATION);
  Pose out;
  out.opacity = clamp01(t / FADE_IN);
  if (t > FADE_OUT_AT) out.opacity = 1.0 - sine_in(clamp01((t - FADE_OUT_AT) / FADE_OUT));
  if (reduced_motion) return out;
  if (t < POP) {
    out.scale = lerp(0.76, 1.06, back_out(t / POP));
    out.lift = lerp(10.0, 0.0, cubic_out(t / POP));
  } else {
    out.scale = lerp(1.06, 1.0, sine_out(clamp01((t - POP) / SETTLE)));
  }
  if (t > FADE_OUT_AT) out.lift = lerp(0.0, -12.0, sine_in(clamp01((t - FADE_OUT_AT) / FADE_OUT)));
  const auto step = static_cast<std::size_t>(t / ROCK_STEP);
  if (step < ROCK.size()) {
    const double from = step == 0 ? 0.0 : ROCK[step - 1];
    out.icon_angle = lerp(from, ROCK[step], sine_in_out((t - static_cast<double>(step) * ROCK_STEP) / ROCK_STEP));
  }
  return out;
}

QString emote_bubble::clean_name(const QString& name) {
  std::u32string text = name.toStdU32String();
  for (char32_t& c : text) {
    if (is_blank_break(c)) c = U' ';
  }
  QString cleaned = QString::fromStdU32String(text).trimmed();
  // Counted in characters, so a name is never cut inside a surrogate pair.
  text = cleaned.toStdU32String();
  if (text.size() > NAME_LIMIT) cleaned = QString::fromStdU32String(text.substr(0, NAME_LIMIT));
  return cleaned.isEmpty() ? DEFAULT_NAME : cleaned;
}

QImage emote_bubble::icon(std::string_view id) {
  if (!emote_catalog::contains(id)) return {};
  const QSize size(static_cast<int>(ICON_SIZE), static_cast<int>(ICON_SIZE));
  return picture_cache::at_size(QString::fromStdString(emote_catalog::icon_path(id)), size);
}

emote_bubble::emote_bubble(ui_factory& controls, frame_loop& loop, QQuickItem* parent)
    : QQuickItem(parent), controls_(controls), loop_(loop) {
  setObjectName(QStringLiteral("EmoteBubble"));
  setSize(BUBBLE_SIZE);
  setVisible(false);
  inert(this);
}

bool emote_bubble::setup(const QString& display_name, const QString& emote_id, const QColor& player_color,
                         bool reduced_motion) {
  _stop();
  ++generation_;
  const std::string id = emote_id.toStdString();
  valid_ = emote_catalog::contains(id);
  finished_ = false;
  elapsed_ = 0.0;
  reduced_ = reduced_motion;
  id_ = valid_ ? emote_id : QString();
  if (!valid_) {
    setVisible(false);
    waiting_for_tree_ = !parentItem();
    if (parentItem()) _finish_at_frame_end();
    return false;
  }
  _build();
  name_ = clean_name(display_name);
  accent_ = player_color.isValid() ? player_color : CYAN;
  name_color_ = lightened(accent_);
  const std::string_view title = emote_catalog::title(id);
  title_ = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
  if (auto* picture = dynamic_cast<emote_icon*>(icon_.data())) picture->set_image(icon(id));
  if (card_) card_->update();
  setVisible(true);
  _apply(pose(0.0, reduced_));
  waiting_for_tree_ = !parentItem();
  if (!waiting_for_tree_) _start();
  return true;
}

void emote_bubble::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change != ItemParentHasChanged || !value.item || !waiting_for_tree_) return;
  waiting_for_tree_ = false;
  if (valid_)
    _start();
  else
    _finish_at_frame_end();
}

void emote_bubble::_finish_at_frame_end() {
  // A later setup with a good id cancels it.
  const std::uint64_t asked = generation_;
  loop_.call_end_of_frame(this, [this, asked] {
    if (asked == generation_) _finish();
  });
}

void emote_bubble::_build() {
  if (card_) return;
  card_ = new emote_card(*this, controls_.theme() ? controls_.theme()->font : QFont());
  card_->setObjectName(QStringLiteral("BubbleCard"));
  icon_ = new emote_icon(card_);
  icon_->setObjectName(QStringLiteral("BubbleIcon"));
  for (QQuickItem* part : {card_.data(), icon_.data()}) inert(part);
}

void emote_bubble::_start() {
  _stop();
  elapsed_ = 0.0;
  _apply(pose(0.0, reduced_));
  ticker_ = loop_.add(this, frame_loop::CONTROLLER, [this](double frame_time) { _step(frame_time); });
}

void emote_bubble::_stop() {
  if (ticker_ != 0) loop_.remove(ticker_);
  ticker_ = 0;
}

void emote_bubble::_step(double frame_time) {
  if (finished_) return;
  elapsed_ += std::max(0.0, frame_time);
  if (elapsed_ + END_SLACK >= DURATION) {
    elapsed_ = DURATION;
    _apply(pose(DURATION, reduced_));
    _finish();
    return;
  }
  _apply(pose(elapsed_, reduced_));
}

void emote_bubble::_apply(const Pose& p) {
  if (!card_) return;
  card_->setOpacity(p.opacity);
  card_->setScale(p.scale);
  card_->setY(p.lift);
  if (icon_) icon_->setRotation(p.icon_angle * 180.0 / PI);
}

void emote_bubble::_finish() {
  if (finished_) return;
  finished_ = true;
  _stop();
  emit finished();
  setVisible(false);
  deleteLater();
}

}  // namespace brevanox
