#include "platform/qt/control_style.h"

#include "platform/core/package.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QSvgRenderer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace brevanox {
namespace {

constexpr const char* PROVIDER = "brevanox_style";

QVariantMap _margins(const QMarginsF& m) {
  return {{QStringLiteral("left"), m.left()},
          {QStringLiteral("top"), m.top()},
          {QStringLiteral("right"), m.right()},
          {QStringLiteral("bottom"), m.bottom()}};
}

QString _tint_text(const Tint& tint) {
  return QStringLiteral("%1,%2,%3").arg(tint[0], 0, 'g', 6).arg(tint[1], 0, 'g', 6).arg(tint[2], 0, 'g', 6);
}

struct _cache {
  QMutex mutex;
  std::map<QString, QImage> plain;
  std::map<std::tuple<QString, int, int>, QImage> sized;
  std::map<std::pair<QString, QString>, QImage> tinted;
  std::map<QString, int> loads;
};

_cache& _state() {
  static _cache value;
  return value;
}

bool _is_svg(const QString& path) { return path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive); }

QImage _render_svg(const QByteArray& bytes, QSize size) {
  QSvgRenderer renderer(bytes);
  if (!renderer.isValid()) return {};
  if (!size.isValid() || size.isEmpty()) size = renderer.defaultSize();
  if (size.isEmpty()) return {};
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  return image;
}

QImage _decode(const QString& path, QSize size) {
  const auto bytes = package::read(path.toStdString());
  if (!bytes) return {};
  const QByteArray data(bytes->data(), static_cast<qsizetype>(bytes->size()));
  if (_is_svg(path)) return _render_svg(data, size);
  QImage image = QImage::fromData(data);
  if (!image.isNull() && size.isValid() && !size.isEmpty() && size != image.size()) {
    image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return image;
}

// Serves "<package path>?tint=r,g,b" from the cache.
class _provider : public QQuickImageProvider {
 public:
  _provider() : QQuickImageProvider(QQuickImageProvider::Image) {}

  QImage requestImage(const QString& id, QSize* size, const QSize&) override {
    const QUrl url(id);
    const QString path = url.path();
    const QStringList parts = QUrlQuery(url).queryItemValue(QStringLiteral("tint")).split(QLatin1Char(','));
    Tint tint{1.0, 1.0, 1.0};
    if (parts.size() == 3) {
      for (std::size_t i = 0; i < 3; ++i) tint[i] = parts[static_cast<qsizetype>(i)].toDouble();
    }
    const QImage image = picture_cache::tinted(path, tint);
    if (size) *size = image.size();
    return image;
  }
};

}  // namespace

StyleBox StyleBox::tinted(const Tint& by) const {
  StyleBox copy = *this;
  for (std::size_t i = 0; i < 3; ++i) copy.tint[i] = tint[i] * by[i];
  return copy;
}

QVariantMap StyleBox::to_variant() const {
  QVariantMap map;
  map[QStringLiteral("kind")] = type == kind::nine_slice ? QStringLiteral("nine") : QStringLiteral("flat");
  map[QStringLiteral("source")] = type == kind::nine_slice ? picture_cache::url(image, tint) : QString();
  map[QStringLiteral("image")] = image;
  map[QStringLiteral("border")] = _margins(texture_margins);
  map[QStringLiteral("content")] = _margins(content_margins);
  map[QStringLiteral("expand")] = _margins(expand_margins);
  map[QStringLiteral("color")] = color;
  map[QStringLiteral("border_color")] = border_color;
  map[QStringLiteral("border_width")] = border_width;
  map[QStringLiteral("radius")] = radius;
  return map;
}

bool apply_box(QObject* control, const char* property, const StyleBox& box) {
  if (control == nullptr || control->metaObject()->indexOfProperty(property) < 0) return false;
  return control->setProperty(property, box.to_variant());
}

bool apply_skin(QObject* control, const ControlSkin& skin) {
  if (control == nullptr || control->metaObject()->indexOfProperty("style_normal") < 0) return false;
  const auto box = [control](const char* name, const std::optional<StyleBox>& value) {
    control->setProperty(name, value ? QVariant(value->to_variant()) : QVariant());
  };
  box("style_normal", skin.normal);
  box("style_hover", skin.hover);
  box("style_pressed", skin.pressed);
  box("style_disabled", skin.disabled);
  box("style_focus", skin.focus);
  control->setProperty("text_normal", skin.text_normal);
  control->setProperty("text_hover", skin.text_hover);
  control->setProperty("text_pressed", skin.text_pressed);
  control->setProperty("text_disabled", skin.text_disabled);
  control->setProperty("text_focus", skin.text_focus);
  control->setProperty("outline_size", skin.outline_size);
  control->setProperty("outline_color", skin.outline_color);
  return true;
}

namespace picture_cache {

QImage get(const QString& path) {
  auto& state = _state();
  {
    const QMutexLocker lock(&state.mutex);
    if (const auto it = state.plain.find(path); it != state.plain.end()) return it->second;
  }
  // Decoded outside the lock; a missing picture is remembered as null too.
  QImage image = _decode(path, {});
  const QMutexLocker lock(&state.mutex);
  ++state.loads[path];
  return state.plain.emplace(path, std::move(image)).first->second;
}

QImage at_size(const QString& path, QSize size) {
  if (!size.isValid() || size.isEmpty()) return get(path);
  auto& state = _state();
  const auto key = std::make_tuple(path, size.width(), size.height());
  {
    const QMutexLocker lock(&state.mutex);
    if (const auto it = state.sized.find(key); it != state.sized.end()) return it->second;
  }
  QImage image = _is_svg(path) ? _decode(path, size) : get(path).scaled(size, Qt::IgnoreAspectRatio,
                                                                        Qt::SmoothTransformation);
  const QMutexLocker lock(&state.mutex);
  return state.sized.emplace(key, std::move(image)).first->second;
}

QImage tinted(const QString& path, const Tint& tint) {
  const QImage source = get(path);
  if (source.isNull() || (tint[0] == 1.0 && tint[1] == 1.0 && tint[2] == 1.0)) return source;
  auto& state = _state();
  const auto key = std::make_pair(path, _tint_text(tint));
  {
    const QMutexLocker lock(&state.mutex);
    if (const auto it = state.tinted.find(key); it != state.tinted.end()) return it->second;
  }
  // Unpremultiplied, so the multiply acts on the colour and not on opacity.
  QImage image = source.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = row[x];
      const auto scale = [](int value, double by) {
        return std::clamp(static_cast<int>(std::lround(value * by)), 0, 255);
      };
      row[x] = qRgba(scale(qRed(c), tint[0]), scale(qGreen(c), tint[1]), scale(qBlue(c), tint[2]), qAlpha(c));
    }
  }
  const QMutexLocker lock(&state.mutex);
  return state.tinted.emplace(key, std::move(image)).first->second;
}

int loads(const QString& path) {
  auto& state = _state();
  const QMutexLocker lock(&state.mutex);
  const auto it = state.loads.find(path);
  return it == state.loads.end() ? 0 : it->second;
}

QString put(const QString& key, const QImage& image) {
  const QString path = QStringLiteral("made/") + key;
  auto& state = _state();
  const QMutexLocker lock(&state.mutex);
  state.plain[path] = image;
  // Tinted copies of an earlier picture under this key are stale.
  for (auto it = state.tinted.begin(); it != state.tinted.end();) {
    it = it->first.first == path ? state.tinted.erase(it) : std::next(it);
  }
  // A new address per picture, so that an image cached by QML is not reused.
  return url(path, {1.0, 1.0, 1.0}) + QStringLiteral("&v=%1").arg(image.cacheKey());
}

void install(QQmlEngine& engine) {
  if (engine.imageProvider(QString::fromLatin1(PROVIDER)) == nullptr) {
    engine.addImageProvider(QString::fromLatin1(PROVIDER), new _provider);
  }
}

QString url(const QString& path, const Tint& tint) {
  if (path.isEmpty()) return {};
  return QStringLiteral("image://%1/%2?tint=%3").arg(QString::fromLatin1(PROVIDER), path, _tint_text(tint));
}

}  // namespace picture_cache

}  // namespace brevanox
