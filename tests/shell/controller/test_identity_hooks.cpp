// The controller's hooks into online play and the cloud backup, with fake
// links: what the backup is bound to, the cached Epic profile at start, the
// checks the backup asks, and the emote overlay only over an online room.
#include "platform/qt/platform_features.h"
#include "shell/core/player_profile.h"
#include "shell/controller/main.h"
#include "support_app.h"
#include "support_game_host.h"
#include "support_numbers.h"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace brevanox {
namespace {

using test::game_host;

struct cloud_log {
  std::vector<std::string> binds;
  std::string bound_to;
  int devices = 0;
  std::function<bool()> service_enabled;
  std::function<bool()> activity_guard;
};

class fake_cloud final : public cloud_link {
 public:
  explicit fake_cloud(cloud_log& log) : log_(log) {}
  void initialize_device() override { ++log_.devices; }
  void set_checks(std::function<bool()> service, std::function<bool()> guard) override {
    log_.service_enabled = std::move(service);
    log_.activity_guard = std::move(guard);
  }
  void bind(PlayerProfile&, const std::string& identity) override {
    log_.binds.push_back(identity);
    log_.bound_to = identity;
  }
  std::string product_id() const override { return log_.bound_to; }

 private:
  cloud_log& log_;
};

struct hud_log {
  int setups = 0;
  int arranges = 0;
  std::vector<std::pair<nlohmann::json, int>> received;
};

class fake_hud final : public QQuickItem, public social_hud_link {
 public:
  fake_hud(QQuickItem* parent, hud_log& log) : QQuickItem(parent), log_(log) {}
  void setup(main&) override { ++log_.setups; }
  void arrange() override { ++log_.arranges; }
  void receive(const nlohmann::json& event, int seat) override { log_.received.emplace_back(event, seat); }

 private:
  hud_log& log_;
};

struct room_log {
  bool room = false;
  nlohmann::json state = nlohmann::json::object();
  bool prefer_epic = false;
  std::string remembered;
  hud_log hud;
};

class fake_online final : public online_link {
 public:
  explicit fake_online(room_log& log) : log_(log) {}
  bool room() const override { return log_.room; }
  const nlohmann::json& last_state() const override { return log_.state; }
  bool prefer_epic() const override { return log_.prefer_epic; }
  std::string last_product_id() const override { return log_.remembered; }
  QQuickItem* create_social_hud(QQuickItem* parent) override { return new fake_hud(parent, log_.hud); }

 private:
  room_log& log_;
};

std::unique_ptr<game_host> host_with(cloud_log& cloud, room_log& room, const std::string& profile_for = {}) {
  return std::make_unique<game_host>(
      [&cloud, &room, profile_for](GameServices& services) {
        services.cloud = std::make_unique<fake_cloud>(cloud);
        services.online = std::make_unique<fake_online>(room);
        if (profile_for.empty()) return;
        // A profile of that identity left by an earlier run.
        PlayerProfile earlier(platform_features::data_folder());
        earlier.path = platform_features::data_file(main::identity_file(profile_for));
        earlier.read();
        earlier.edit("قائد سابق", earlier.avatar_id);
      });
}

TEST(IdentityHooks, TheBackupFollowsTheIdentity) {
  cloud_log cloud;
  room_log room;
  auto host = host_with(cloud, room);
  main& game = *host->game;
  EXPECT_EQ(cloud.devices, 1);
  EXPECT_EQ(cloud.binds, std::vector<std::string>{""});
  game.switch_profile_identity("puid-a");
  EXPECT_EQ(cloud.binds.back(), "puid-a");
  EXPECT_EQ(game.profile->path.filename().string(), main::identity_file("puid-a"));
  // The same identity again: a rebind only when the backup points elsewhere.
  const std::size_t before = cloud.binds.size();
  game.switch_profile_identity("puid-a");
  EXPECT_EQ(cloud.binds.size(), before);
  cloud.bound_to = "puid-other";
  game.switch_profile_identity("puid-a");
  EXPECT_EQ(cloud.binds.size(), before + 1);
  EXPECT_EQ(cloud.bound_to, "puid-a");
  game.switch_profile_identity("");
  EXPECT_EQ(cloud.bound_to, "");
  EXPECT_EQ(game.profile->path, game.profile_path);

  // The backup's checks: no service without a signed-in account; busy on
  // the match screens and the profile, free at home.
  ASSERT_TRUE(cloud.service_enabled && cloud.activity_guard);
  EXPECT_FALSE(cloud.service_enabled());
  EXPECT_FALSE(cloud.activity_guard());
  game.start_match("training");
  game.choose_faction("Aegis");
  EXPECT_EQ(game.screen, "draft");
  EXPECT_TRUE(cloud.activity_guard());
  game.show_home();
  room.room = true;
  EXPECT_TRUE(cloud.activity_guard());
}

TEST(IdentityHooks, TheRememberedEpicProfileLoadsBeforeHomeOnlyWhenItsFileExists) {
  struct start_case {
    bool prefer_epic;
    bool file;
    bool loaded;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const start_case& c : cases) {
    cloud_log cloud;
    room_log room;
    room.prefer_epic = c.prefer_epic;
    room.remembered = "puid-remembered";
    auto host = host_with(cloud, room, c.file ? room.remembered : std::string());
    main& game = *host->game;
    EXPECT_EQ(game.screen, "home");
    EXPECT_EQ(game.profile_identity, c.loaded ? room.remembered : "");
    EXPECT_EQ(game.profile->display_name, c.loaded ? "قائد سابق" : std::string(PlayerProfile::DEFAULT_NAME));
    // The backup waits unbound until the account signs in again.
    EXPECT_EQ(cloud.bound_to, "");
  }
}

TEST(IdentityHooks, EmotesShowOnlyOverAnOnlineRoomsMatchScreens) {
  cloud_log cloud;
  room_log room;
  auto host = host_with(cloud, room);
  main& game = *host->game;
  const nlohmann::json emote = {{"type", "emote_event"}, {"id", "wave"}, {"seat", 1}, {"name", "ب"},
                                {"level", 1},            {"match_id", 1}, {"event", 1}};
  // No room: nothing is made, the emote is dropped.
  game.mode = "online";
  game.screen = "battle";
  game.receive_emote(emote);
  EXPECT_EQ(host->find("SocialHUD"), nullptr);
  room.room = true;
  game.receive_emote(emote);  // no room state yet
  EXPECT_EQ(host->find("SocialHUD"), nullptr);

  room.state = {{"seat", 2}};
  game.receive_emote(emote);
  ASSERT_NE(host->find("SocialHUD"), nullptr);
  ASSERT_EQ(room.hud.received.size(), 1u);
  EXPECT_EQ(room.hud.received[0], std::make_pair(emote, 2));
  game.ensure_social_hud();
  EXPECT_EQ(room.hud.setups, 1);
  EXPECT_GE(room.hud.arranges, 2);

  // Another screen of the room, or local play: dropped.
  game.screen = "friends";
  game.receive_emote(emote);
  game.screen = "battle";
  game.mode = "local";
  game.receive_emote(emote);
  EXPECT_EQ(room.hud.received.size(), 1u);
  // Without a seat in the state the overlay is told -1.
  game.mode = "online";
  room.state = {{"phase", "battle"}};
  game.receive_emote(emote);
  ASSERT_EQ(room.hud.received.size(), 2u);
  EXPECT_EQ(room.hud.received[1].second, -1);
  // The seat is a whole number of the state (2.0 is seat 2); anything else tells -1.
  for (const auto& probe : testing_support::number_probes(2, 0, 3)) {
    room.state = {{"seat", probe.value}};
    game.receive_emote(emote);
    EXPECT_EQ(room.hud.received.back().second, probe.whole.value_or(-1)) << probe.value.dump();
  }
}

}  // namespace
}  // namespace brevanox
