#include "platform/qt/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace brevanox::qt_translations {

int install_arabic(QCoreApplication& app, const QString& folder) {
  const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
  int installed = 0;
  for (const char* catalogue : CATALOGUES) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QString::fromLatin1(catalogue) + QStringLiteral("_ar"), from) &&
        QCoreApplication::installTranslator(translator)) {
      ++installed;
    } else {
      delete translator;
    }
  }
  return installed;
}

}  // namespace brevanox::qt_translations
