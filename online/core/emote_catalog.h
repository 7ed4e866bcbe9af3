#pragma once
// The fixed catalogue of the 24 emotes players can send in online matches:
// ids in picker order, Arabic titles and packaged icons. Rooms accept no
// other id.
#include <array>
#include <string>
#include <string_view>

namespace brevanox::emote_catalog {

inline constexpr std::array<std::string_view, 24> IDS = {
    "wave",     "good_game", "laugh",       "wow",    "clap",  "heart",     "thumbs_up", "salute",
    "thinking", "cry",       "sweat_smile", "cool",   "angry", "surprised", "sleep",     "victory",
    "strong",   "fire",      "rocket",      "trophy", "party", "target",    "peace",     "eyes",
};
// Titles in IDS order.
inline constexpr std::array<std::string_view, 24> TITLES = {
    "أهلاً!", "لعبة جميلة!", "هههه!",  "واو!",   "أحسنت!", "كل الحب!",  "تمام!",  "تحية!",
    "هممم",  "يا خسارة!",   "نجونا!", "بهدوء!", "غاضب!",  "يا ساتر!",  "نعسان!", "النصر!",
    "قدّها!", "نار!",        "انطلق!", "بطل!",   "مبروك!", "في الهدف!", "سلام!",  "شايفك!",
};

// Whether id is one of IDS.
bool contains(std::string_view id);
// The title of a catalogue id; "" for any other text.
std::string_view title(std::string_view id);
// The packaged icon, "assets/social/emotes/<id>.svg"; "" for any other text.
std::string icon_path(std::string_view id);

}  // namespace brevanox::emote_catalog
