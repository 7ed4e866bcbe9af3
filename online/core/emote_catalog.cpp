#include "online/core/emote_catalog.h"

#include <algorithm>

namespace brevanox::emote_catalog {
namespace {

std::size_t _index(std::string_view id) {
  return static_cast<std::size_t>(std::find(IDS.begin(), IDS.end(), id) - IDS.begin());
}

}  // namespace

bool contains(std::string_view id) { return _index(id) < IDS.size(); }

std::string_view title(std::string_view id) {
  const std::size_t index = _index(id);
  return index < IDS.size() ? TITLES[index] : std::string_view();
}

std::string icon_path(std::string_view id) {
  if (!contains(id)) return {};
  return "assets/social/emotes/" + std::string(id) + ".svg";
}

}  // namespace brevanox::emote_catalog
