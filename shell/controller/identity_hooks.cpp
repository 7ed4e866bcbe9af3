// The controller's hooks into online play and the cloud backup: the
// backup's wiring and binding, the cached Epic profile at start, and the
// emote overlay. Without an online room or a backup they do nothing.
#include "shell/controller/main.h"

#include "platform/qt/platform_features.h"

#include <QQuickItem>

#include <filesystem>

namespace brevanox {

namespace {
const QStringList SOCIAL_SCREENS = {"online_wait", "faction", "draft", "formation", "battle", "round_result",
                                    "match_result"};
const QStringList BUSY_SCREENS = {"draft", "formation", "battle", "round_result", "match_result", "profile"};
}  // namespace

bool main::cloud_activity_busy() const {
  if (online && (online->room() || online->pending() || (online->has_account() && online->account_busy())))
    return true;
  return BUSY_SCREENS.contains(screen);
}

void main::_wire_profile_cloud() {
  if (!profile_cloud) return;
  if (!profile_path.empty()) profile_cloud->initialize_device();
  profile_cloud->set_checks(
      [this] { return online && online->has_account() && online->signed_in() && online->cloud_enabled(); },
      [this] { return cloud_activity_busy(); });
  profile_cloud->bind(*profile, std::string());
  // The Epic identity the player signed in with last time, when its profile is here.
  if (profile_path.empty() || save_path.empty() || profile_path != platform_features::data_file(PROFILE_FILE))
    return;
  if (!online) return;
  online->ensure_gateway();
  const std::string remembered = online->last_product_id();
  if (!online->prefer_epic() || remembered.empty()) return;
  std::error_code ec;
  if (!std::filesystem::exists(profile_path.parent_path() / identity_file(remembered), ec)) return;
  switch_profile_identity(remembered);
  // The backup takes the identity once the account has signed in again.
  profile_cloud->bind(*profile, std::string());
}

void main::_rebind_profile_cloud(const std::string& identity, bool always) {
  if (!profile_cloud || !profile) return;
  if (always || profile_cloud->product_id() != identity) profile_cloud->bind(*profile, identity);
}

social_hud_link* main::_social_hud() {
  QQuickItem* root = ui();
  if (!root) return nullptr;
  auto* item = root->findChild<QQuickItem*>(QStringLiteral("SocialHUD"), Qt::FindDirectChildrenOnly);
  return dynamic_cast<social_hud_link*>(item);
}

void main::ensure_social_hud() {
  QQuickItem* root = ui();
  if (!root || !_online() || !online || !online->room() || online->last_state().empty()) return;
  if (!SOCIAL_SCREENS.contains(screen)) return;
  social_hud_link* hud = _social_hud();
  if (!hud) {
    QQuickItem* made = online->create_social_hud(root);
    hud = dynamic_cast<social_hud_link*>(made);
    if (!hud) {
      delete made;
      return;
    }
    made->setParentItem(root);
    made->setObjectName(QStringLiteral("SocialHUD"));
    hud->setup(*this);
  }
  if (auto* item = dynamic_cast<QQuickItem*>(hud)) item->setVisible(true);
  hud->arrange();
}

void main::receive_emote(const nlohmann::json& event) {
  ensure_social_hud();
  // Outside the overlay's screens the emote is dropped.
  if (!SOCIAL_SCREENS.contains(screen) || !_online()) return;
  social_hud_link* hud = _social_hud();
  if (!hud) return;
  hud->receive(event, static_cast<int>(room_number(online->last_state(), "seat", 0, 3, -1)));
}

}  // namespace brevanox
