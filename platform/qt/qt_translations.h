#pragma once
// Qt's own texts (the standard buttons, the file dialog) in the player's
// language: Debian packages Qt's translations in the folder Qt names.
#include <QString>

class QCoreApplication;

namespace brevanox::qt_translations {

// The catalogues the game's windows can show texts of.
inline constexpr const char* CATALOGUES[] = {"qtbase", "qtdeclarative"};

// Installs the Arabic catalogues found in `folder` (Qt's translations folder
// when empty) into `app`, which owns them; returns how many were installed.
// Qt's Arabic catalogue also turns the application's layout right to left.
int install_arabic(QCoreApplication& app, const QString& folder = {});

}  // namespace brevanox::qt_translations
