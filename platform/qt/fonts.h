#pragma once
// The packaged fonts. All player-facing text is Arabic, so the Arabic font is
// the application's font: every control uses it unless told otherwise.
#include <QString>
#include <QStringList>

namespace brevanox::fonts {

inline constexpr const char* ARABIC_PATH = "assets/fonts/NotoSansArabic.ttf";
// The bold face of the same family: Debian ships the family as static faces,
// so heavier weights are served by this file.
inline constexpr const char* ARABIC_BOLD_PATH = "assets/fonts/NotoSansArabic-Bold.ttf";

// Loads the packaged Arabic font (both faces) and makes it the application font. Returns
// its family, or empty when the file is missing or not a font (the platform's
// fonts then stay in use). Needs a QGuiApplication.
QString load_arabic();

// The family load_arabic() found; empty before, or when it failed.
QString arabic_family();

// The signs of the battle view, never left to the system's fallback: Noto
// Sans Symbols 2 has the star "★", Noto Sans the times sign "×".
inline constexpr const char* SYMBOLS_PATH = "assets/fonts/NotoSansSymbols2.ttf";
inline constexpr const char* LATIN_PATH = "assets/fonts/NotoSans.ttf";
// Loads both once and returns their families (symbols first); empty when
// neither could be read. Needs a QGuiApplication.
QStringList load_signs();

}  // namespace brevanox::fonts
