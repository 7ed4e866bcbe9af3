#include "platform/core/compact_json.h"

namespace brevanox {

std::string compact_dump(const nlohmann::json& value) {
  try {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (...) {
    return {};
  }
}

}  // namespace brevanox
