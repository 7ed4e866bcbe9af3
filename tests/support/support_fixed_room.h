#pragma once
// Online play reduced to what the emote overlay asks of it: a room that
// exists (or not), a fixed room state, and the overlay sending through
// `send`. Only for targets that link the online library.
#include "online/social_hud.h"
#include "shell/controller/online_hooks.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace brevanox::test {

class fixed_room_link final : public online_link {
 public:
  bool has_room = true;
  nlohmann::json state = {{"seat", 0}, {"phase", "battle"}};
  emote_sender send = [](std::string_view) { return true; };

  bool room() const override { return has_room; }
  const nlohmann::json& last_state() const override { return state; }
  QQuickItem* create_social_hud(QQuickItem* parent) override {
    return make_social_hud(parent, [this](std::string_view id) { return send && send(id); });
  }
};

}  // namespace brevanox::test
