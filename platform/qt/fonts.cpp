#include "platform/qt/fonts.h"

#include "platform/core/package.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace brevanox::fonts {
namespace {

QString& _family() {
  static QString value;
  return value;
}

}  // namespace

QString load_arabic() {
  if (!_family().isEmpty()) return _family();
  const auto bytes = package::read(ARABIC_PATH);
  if (!bytes) return {};
  const int id = QFontDatabase::addApplicationFontFromData(
      QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
  const auto families = QFontDatabase::applicationFontFamilies(id);
  if (id < 0 || families.isEmpty()) return {};
  _family() = families.front();
  // Optional: without it, Qt emboldens the regular face.
  if (const auto bold = package::read(ARABIC_BOLD_PATH)) {
    QFontDatabase::addApplicationFontFromData(QByteArray(bold->data(), static_cast<qsizetype>(bold->size())));
  }
  QFont font = QGuiApplication::font();
  font.setFamilies({_family()});
  QGuiApplication::setFont(font);
  return _family();
}

QString arabic_family() { return _family(); }

QStringList load_signs() {
  static QStringList families;
  static bool tried = false;
  if (tried) return families;
  tried = true;
  for (const char* path : {SYMBOLS_PATH, LATIN_PATH}) {
    const auto bytes = package::read(path);
    if (!bytes) continue;
    const int id =
        QFontDatabase::addApplicationFontFromData(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
    if (id >= 0) families += QFontDatabase::applicationFontFamilies(id);
  }
  return families;
}

}  // namespace brevanox::fonts
