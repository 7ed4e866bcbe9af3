#pragma once
// The settings, about and help pages of the game controller, and the
// maker's web addresses they open.
#include <QString>
#include <QUrl>

namespace brevanox {

class main;

namespace menu_pages {

// The web host of the maker's pages, from the packaged config/web.json;
// empty when that file is missing or malformed.
QString web_host();

// Registers the "audio", "about" and "help" builders on the controller.
void install(main& game);

void build_audio(main& game);
void build_about(main& game);
void build_help(main& game);

}  // namespace menu_pages
}  // namespace brevanox
