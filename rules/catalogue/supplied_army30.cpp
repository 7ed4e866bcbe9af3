#include "rules/catalogue/supplied_army30.h"

#include <algorithm>
#include <cstddef>

namespace brevanox::supplied_army30 {

namespace {

constexpr std::array<std::string_view, 42> _joined() {
  std::array<std::string_view, 42> out{};
  std::size_t n = 0;
  for (std::string_view id : FORGE) out[n++] = id;
  for (std::string_view id : AEGIS) out[n++] = id;
  for (std::string_view id : DUNE) out[n++] = id;
  for (std::string_view id : REPLACEMENTS31) out[n++] = id;
  for (std::string_view id : ADDITIONS33) out[n++] = id;
  return out;
}

template <std::size_t N>
bool _holds(const std::array<std::string_view, N>& list, std::string_view id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

std::string_view _faction_word(std::string_view id) { return id.substr(0, id.find('_')); }

std::string _join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out += part;
  return out;
}

}  // namespace

const std::array<std::string_view, 42> IDS = _joined();

std::string model_path(std::string_view id) {
  if (!_holds(IDS, id)) return {};
  if (_holds(ADDITIONS33, id)) return _join({"assets/models/forge33/", id, ".glb"});
  const std::string_view set = _holds(REPLACEMENTS31, id) ? "31/" : "30/";
  return _join({"assets/models/", _faction_word(id), set, id, ".glb"});
}

std::string portrait_path(std::string_view id) {
  if (!_holds(IDS, id)) return _join({"assets/unit_icons/", id, ".png"});
  if (_holds(ADDITIONS33, id)) return _join({"assets/models/forge33/portraits/", id, ".png"});
  const std::string_view set = _holds(REPLACEMENTS31, id) ? "31/portraits/" : "30/portraits/";
  return _join({"assets/models/", _faction_word(id), set, id, ".png"});
}

}  // namespace brevanox::supplied_army30
