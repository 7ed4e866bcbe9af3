#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "online/core/public_directory32.h"
#include "online/core/room_framing.h"
#include "platform/crypto/sha256.h"
#include "rules/format/match_format.h"

namespace brevanox {
namespace {

using nlohmann::json;
namespace directory = public_directory32;
using room_framing::PROTOCOL;

constexpr std::string_view BUCKET = "Brevanox10";
const std::string GOLDEN_KEY = "9be9b28bcfedac34bafa08fd5d8ac1404b517fc50e151322e634127a4a766418";

json settings(std::string format = "duel", std::string rules = "ranked", json cash = 5000, json seconds = 120,
              std::string map = "supplied32_desert_village", json rewards = true, json walls = true) {
  return json{{"format", format}, {"rules", rules},     {"cash", cash},  {"seconds", seconds},
              {"map", map},       {"rewards", rewards}, {"walls", walls}};
}

// A lobby as the gateway writes it for a new public room.
LobbyRecord lobby(const json& room, std::string_view flow, std::string_view name = "ليلى") {
  LobbyRecord out;
  out.attributes = {{"code", "A1B2C3D4E5F6"}, {"protocol", PROTOCOL}};
  for (const auto& [key, value] : directory::encode(room, flow, name, PROTOCOL)) out.attributes[key] = value;
  out.bucket = BUCKET;
  out.members = match_format::count(room["format"].get<std::string>());
  out.slots = out.members - 1;
  out.id = "lobby-b";
  out.owner = "owner-1";
  return out;
}

std::optional<DirectoryRow> decode(const LobbyRecord& record) {
  return directory::decode(std::make_shared<LobbyRecord>(record), PROTOCOL, BUCKET);
}

TEST(PublicDirectory, WritesTheGoldenQuickRoom) {
  const std::string array =
      R"(["QV32/1","Brevanox/0.12-round43","duel","ranked",5000,120,"supplied32_desert_village",true,true])";
  const std::string settings_text =
      R"({"cash":5000,"map":"supplied32_desert_village","rewards":true,"rules":"ranked","seconds":120,"walls":true})";
  EXPECT_EQ(sha256_hex(array), GOLDEN_KEY);
  EXPECT_EQ(directory::queue_key(settings(), PROTOCOL), GOLDEN_KEY);
  const PublicLobbyAttributes expected = {
      {"qv_schema", "QV32/1"},        {"qv_flow", "quick"},     {"qv_state", "open"}, {"qv_format", "duel"},
      {"qv_settings", settings_text}, {"qv_queue", GOLDEN_KEY}, {"qv_name", "ليلى"},  {"qv_players", 1},
  };
  EXPECT_EQ(directory::encode(settings(), "quick", "ليلى", PROTOCOL), expected);
  // Whole numbers written as floats are the same settings and the same key.
  EXPECT_EQ(directory::queue_key(settings("duel", "ranked", 5000.0, 120.0), PROTOCOL), GOLDEN_KEY);
  EXPECT_NE(directory::queue_key(settings(), "Brevanox/0.12-round44"), GOLDEN_KEY);
  EXPECT_NE(
      directory::queue_key(settings("duel", "ranked", 5000, 120, "supplied32_desert_village", true, false), PROTOCOL),
      GOLDEN_KEY);
}

TEST(PublicDirectory, RefusesInvalidSettingsFlowsAndNicknames) {
  json eight = settings();
  eight["extra"] = 1;
  json six = settings();
  six.erase("walls");
  const struct {
    const char* name;
    json settings;
    std::string flow;
    std::string nickname;
  } cases[] = {
      {"an eighth key", eight, "request", "ليلى"},
      {"a key missing", six, "request", "ليلى"},
      {"teams", settings("teams"), "request", "ليلى"},
      {"rules", settings("duel", "casual"), "request", "ليلى"},
      {"cash off the 500 steps", settings("duel", "ranked", 5100), "request", "ليلى"},
      {"cash 5000.5", settings("duel", "ranked", 5000.5), "request", "ليلى"},
      {"cash as text", settings("duel", "ranked", "5000"), "request", "ليلى"},
      {"cash 50500", settings("duel", "ranked", 50500), "request", "ليلى"},
      {"seconds 61", settings("duel", "ranked", 5000, 61), "request", "ليلى"},
      {"an older map", settings("duel", "ranked", 5000, 120, "desert_arena"), "request", "ليلى"},
      {"rewards 1", settings("duel", "ranked", 5000, 120, "supplied32_swamp_huts", 1), "request", "ليلى"},
      {"no object", json::array(), "request", "ليلى"},
      {"another flow", settings(), "fast", "ليلى"},
      {"a quick ffa3", settings("ffa3"), "quick", "ليلى"},
      {"a one-character nickname", settings(), "request", "ل"},
      {"a nickname with a line break", settings(), "request", "ليلى\nليلى"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(directory::encode(c.settings, c.flow, c.nickname, PROTOCOL).empty()) << c.name;
  }
  EXPECT_FALSE(directory::valid_settings(eight));
  EXPECT_EQ(directory::queue_key(six, PROTOCOL), "");
  EXPECT_TRUE(directory::valid_settings(settings("ffa4", "open", 1000.0, 300.0, "supplied32_colorful_forest", false)));
}

TEST(PublicDirectory, ReadsBackWhatItWrote) {
  const struct {
    json settings;
    std::string flow;
  } cases[] = {
      {settings(), "quick"},
      {settings("ffa3", "open", 50000, 45, "supplied32_swamp_huts", false, true), "request"},
      {settings("ffa4", "ranked", 1000, 300, "supplied32_military_base", true, false), "request"},
      {settings("duel", "open", 2500.0, 180.0), "request"},
  };
  for (const auto& c : cases) {
    const auto record = std::make_shared<LobbyRecord>(lobby(c.settings, c.flow));
    const auto row = directory::decode(record, PROTOCOL, BUCKET);
    ASSERT_TRUE(row) << c.settings.dump();
    const RoomSettings expected = *RoomSettings::from_json(c.settings);
    EXPECT_EQ(row->settings, expected);
    EXPECT_EQ(row->settings.to_json()["cash"], json(expected.cash));
    EXPECT_EQ(row->flow, c.flow);
    EXPECT_EQ(row->queue, c.flow == "quick" ? directory::queue_key(c.settings, PROTOCOL) : "");
    EXPECT_EQ(row->name, "ليلى");
    EXPECT_EQ(row->state, "open");
    EXPECT_EQ(row->players, 1);
    EXPECT_EQ(row->capacity, record->members);
    EXPECT_EQ(row->slots, record->members - 1);
    EXPECT_EQ(row->id, "lobby-b");
    EXPECT_EQ(row->owner, "owner-1");
    EXPECT_EQ(row->details, record);

    LobbyRecord capitals = *record;
    capitals.attributes.clear();
    for (const auto& [key, value] : record->attributes) {
      std::string upper = key;
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      capitals.attributes[upper] = value;
    }
    EXPECT_TRUE(directory::has_schema(capitals));
    EXPECT_EQ(decode(capitals), row) << "in capitals";
  }
}

// One change to a valid quick duel lobby per row.
TEST(PublicDirectory, DecodesOnlyLobbiesPassingEveryCheck) {
  const auto set = [](std::string key, json value) {
    return [key, value](LobbyRecord& l) { l.attributes[key] = value; };
  };
  const auto drop = [](std::string key) { return [key](LobbyRecord& l) { l.attributes.erase(key); }; };
  const auto settings_text = [](const json& value) {
    return [value](LobbyRecord& l) { l.attributes["qv_settings"] = value.dump(); };
  };
  json without_format = settings();
  without_format.erase("format");
  const std::string text = without_format.dump();
  json with_format = without_format;
  with_format["format"] = "duel";
  const auto ffa3_quick = [](LobbyRecord& l) {
    l.attributes["qv_format"] = "ffa3";
    l.members = 3;
    json s = settings("ffa3");
    l.attributes["qv_queue"] = directory::queue_key(s, PROTOCOL);
  };
  const struct {
    const char* name;
    std::function<void(LobbyRecord&)> change;
    bool taken;
  } cases[] = {
      {"unchanged", [](LobbyRecord&) {}, true},
      {"another bucket", [](LobbyRecord& l) { l.bucket = "Brevanox11"; }, false},
      {"another protocol", set("protocol", "Brevanox/0.12-round42"), false},
      {"no protocol", drop("protocol"), false},
      {"another schema", set("qv_schema", "QV32/2"), false},
      {"no schema", drop("qv_schema"), false},
      {"a code of 11 digits", set("code", "A1B2C3D4E5F"), false},
      {"a code with a g", set("code", "A1B2C3D4E5FG"), false},
      {"a lower-case code", set("code", "a1b2c3d4e5f6"), true},
      {"a code that is a number", set("code", 123456789012), false},
      {"flow fast", set("qv_flow", "fast"), false},
      {"state closed", set("qv_state", "closed"), true},
      {"state full", set("qv_state", "full"), false},
      {"format teams", set("qv_format", "teams"), false},
      {"settings of 512 bytes", set("qv_settings", text + std::string(512 - text.size(), ' ')), true},
      {"settings of 513 bytes", set("qv_settings", text + std::string(513 - text.size(), ' ')), false},
      {"settings with a format", settings_text(with_format), false},
      {"settings as an object", set("qv_settings", without_format), false},
      {"settings that do not parse", set("qv_settings", text.substr(1)), false},
      {"settings as a list", set("qv_settings", "[]"), false},
      {"a key repeated in the settings", set("qv_settings", R"({"cash":5000,"cash":5000})"), false},
      {"cash 5000.0",
       set("qv_settings", R"({"cash":5000.0,"map":"supplied32_desert_village","rewards":true,)"
                          R"("rules":"ranked","seconds":120.0,"walls":true})"),
       true},
      {"a quick ffa3", ffa3_quick, false},
      {"a request with a queue", set("qv_flow", "request"), false},
      {"a request without one",
       [](LobbyRecord& l) {
         l.attributes["qv_flow"] = "request";
         l.attributes["qv_queue"] = "";
       },
       true},
      {"a quick room without a queue", set("qv_queue", ""), false},
      {"a queue of another protocol", set("qv_queue", directory::queue_key(settings(), "other")), false},
      {"no name", drop("qv_name"), false},
      {"a one-character name", set("qv_name", "ل"), false},
      {"qv_players 0", set("qv_players", 0), false},
      {"qv_players 2", set("qv_players", 2), true},
      {"qv_players 3", set("qv_players", 3), false},
      {"qv_players 1.0", set("qv_players", 1.0), true},
      {"qv_players as text", set("qv_players", "1"), false},
      {"no slots", [](LobbyRecord& l) { l.slots = 0; }, true},
      {"slots equal to capacity", [](LobbyRecord& l) { l.slots = 2; }, false},
      {"negative slots", [](LobbyRecord& l) { l.slots = -1; }, false},
      {"room for three", [](LobbyRecord& l) { l.members = 3; }, false},
      {"no lobby id", [](LobbyRecord& l) { l.id.clear(); }, false},
      {"a lobby id of 128", [](LobbyRecord& l) { l.id = std::string(128, 'b'); }, true},
      {"a lobby id of 129", [](LobbyRecord& l) { l.id = std::string(129, 'b'); }, false},
      {"no owner", [](LobbyRecord& l) { l.owner.clear(); }, false},
  };
  for (const auto& c : cases) {
    LobbyRecord record = lobby(settings(), "quick");
    c.change(record);
    EXPECT_EQ(decode(record).has_value(), c.taken) << c.name;
  }
  EXPECT_FALSE(directory::decode(nullptr, PROTOCOL, BUCKET));
}

TEST(PublicDirectory, CountsFreeSlotsFromPlayersAndTheLobby) {
  const struct {
    std::int64_t players, available;
    int slots;
  } cases[] = {{2, 3, 2}, {1, 3, 3}, {3, 1, 1}, {4, 0, 0}, {4, 3, 0}};
  for (const auto& c : cases) {
    LobbyRecord record = lobby(settings("ffa4"), "request");
    record.attributes["qv_players"] = c.players;
    record.slots = c.available;
    const auto row = decode(record);
    ASSERT_TRUE(row) << c.players << " players";
    EXPECT_EQ(row->slots, c.slots) << c.players << " players, " << c.available << " available";
  }
}

TEST(PublicDirectory, OffersOnlyOpenRowsOfOthersWithRoom) {
  const DirectoryRow quick = *decode(lobby(settings(), "quick"));
  const DirectoryRow request = *decode(lobby(settings("ffa3", "open"), "request"));
  const RoomSettings same = quick.settings;
  RoomSettings other = same;
  other.walls = false;
  const auto changed = [](DirectoryRow row, const std::function<void(DirectoryRow&)>& change) {
    change(row);
    return row;
  };
  const struct {
    const char* name;
    std::optional<DirectoryRow> row;
    std::string flow;
    std::optional<RoomSettings> settings;
    std::string format;
    bool eligible;
  } cases[] = {
      {"a quick row of the same settings", quick, "quick", same, "", true},
      {"a quick row of other settings", quick, "quick", other, "", false},
      {"a quick row without settings to match", quick, "quick", std::nullopt, "", false},
      {"a request row", request, "request", std::nullopt, "", true},
      {"a request row of the format", request, "request", std::nullopt, "ffa3", true},
      {"a request row of another format", request, "request", std::nullopt, "duel", false},
      {"another flow", request, "quick", same, "", false},
      {"an empty row", std::nullopt, "request", std::nullopt, "", false},
      {"a closed row", changed(request, [](DirectoryRow& r) { r.state = "closed"; }), "request", std::nullopt, "",
       false},
      {"the player's own", changed(request, [](DirectoryRow& r) { r.owner = "me"; }), "request", std::nullopt, "",
       false},
      {"no slot", changed(request, [](DirectoryRow& r) { r.slots = 0; }), "request", std::nullopt, "", false},
      {"full", changed(request, [](DirectoryRow& r) { r.players = 3; }), "request", std::nullopt, "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(directory::eligible(c.row, c.flow, "me", c.settings, c.format), c.eligible) << c.name;
  }
}

TEST(PublicDirectory, PicksTheSmallestLobbyIdBelowTheOwn) {
  DirectoryRow row = *decode(lobby(settings(), "quick"));
  std::vector<DirectoryRow> rows;
  for (const char* id : {"b", "a", "c", "a"}) {
    row.id = id;
    row.owner = std::string("owner of ") + id + std::to_string(rows.size());
    rows.push_back(row);
  }
  const struct {
    std::string own;
    std::string picked;  // empty: none
  } cases[] = {{"", "owner of a1"}, {"b", "owner of a1"}, {"a", ""}, {"d", "owner of a1"}, {"A", ""}};
  for (const auto& c : cases) {
    const auto picked = directory::candidate(rows, c.own);
    EXPECT_EQ(picked ? picked->owner : "", c.picked) << "own " << c.own;
  }
  EXPECT_FALSE(directory::candidate({}, ""));
}

}  // namespace
}  // namespace brevanox
