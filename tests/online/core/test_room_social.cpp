#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "online/core/room_social.h"
#include "shell/core/player_profile.h"

namespace brevanox {
namespace {

using nlohmann::json;

json card(std::string name, json level) {
  return json{{"name", std::move(name)}, {"avatar", "forge_line"}, {"photo", ""}, {"level", std::move(level)}};
}

json emote(json id, json seq, json match_id) {
  return json{{"type", "emote"}, {"id", std::move(id)}, {"seq", std::move(seq)}, {"match_id", std::move(match_id)}};
}

TEST(EmoteCatalog, ListsTwentyFourDistinctEmotesWithTitlesAndIcons) {
  const std::set<std::string_view> distinct(emote_catalog::IDS.begin(), emote_catalog::IDS.end());
  EXPECT_EQ(distinct.size(), 24u);
  EXPECT_EQ(emote_catalog::IDS.front(), "wave");
  EXPECT_EQ(emote_catalog::IDS.back(), "eyes");
  EXPECT_EQ(emote_catalog::title("good_game"), "لعبة جميلة!");
  EXPECT_EQ(emote_catalog::title("eyes"), "شايفك!");
  EXPECT_EQ(emote_catalog::icon_path("thumbs_up"), "assets/social/emotes/thumbs_up.svg");
  for (const std::string_view unknown : {"", "Wave", "wave ", "../wave"}) {
    EXPECT_FALSE(emote_catalog::contains(unknown)) << unknown;
    EXPECT_EQ(emote_catalog::title(unknown), "");
    EXPECT_EQ(emote_catalog::icon_path(unknown), "");
  }
}

TEST(RoomSocial, RegistersEachPeersValidCardOnceAsACopy) {
  room_social social;
  json joined = card("ليلى", 3.0);
  EXPECT_TRUE(social.register_card(2, joined));
  joined["name"] = "آخر";
  EXPECT_FALSE(social.register_card(2, card("آخر", 4)));
  EXPECT_EQ(social.profiles.at(2), card("ليلى", 3));
  EXPECT_TRUE(social.profiles.at(2)["level"].is_number_integer());
  for (const json& bad : {card("ل", 1), card("ليلى", 0), card("ليلى", 2.5), json::object(), json("ليلى")}) {
    EXPECT_FALSE(social.register_card(3, bad)) << bad.dump();
  }
  EXPECT_FALSE(social.profiles.contains(3));
}

TEST(RoomSocial, GivesOpenAndComputerSeatsDefaultCards) {
  room_social social;
  ASSERT_TRUE(social.register_card(1, card("المضيف", 12)));
  const std::vector<int> seat_peers = {1, 0, 0, 7};
  const std::vector<std::string> seat_types = {"human", "open", "ai", "human"};
  const auto cards = social.cards(seat_peers, 4, seat_types);
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_EQ(cards[0], card("المضيف", 12));
  EXPECT_EQ(cards[1]["name"], "قائد 2");
  EXPECT_EQ(cards[2]["name"], "كمبيوتر · AI 3");
  // A peer without a registered card shows its seat's default card.
  EXPECT_EQ(cards[3], room_social::default_card(3));
  EXPECT_EQ(room_social::default_card(),
            (json{{"name", "قائد 1"}, {"avatar", "aegis_rifle"}, {"photo", ""}, {"level", 1}}));
  for (const json& c : cards) EXPECT_TRUE(PlayerProfile::validate_card(c)) << c.dump();
  EXPECT_EQ(social.cards(seat_peers, 2).size(), 2u);
  EXPECT_EQ(social.cards({}, 3)[2]["name"], "قائد 3");
}

// The host's check, step by step on one registry: a refused emote changes
// nothing, so the steps after it see the registry as before.
TEST(RoomSocial, AcceptsOnlyChecksPassingEmotesFromSeatedPeers) {
  room_social social;
  ASSERT_TRUE(social.register_card(1, card("المضيف", 12)));
  ASSERT_TRUE(social.register_card(5, card("ليلى", 3)));
  ASSERT_TRUE(social.register_card(9, card("متفرج", 1)));
  const std::vector<int> seat_peers = {1, 5, 6};
  constexpr std::int64_t MATCH = 2;
  json five_keys = emote("wave", 1, MATCH);
  five_keys["extra"] = true;
  json wrong_type = emote("wave", 1, MATCH);
  wrong_type["type"] = "emote_event";
  const struct {
    const char* name;
    int peer;
    json message;
    std::int64_t now;
    std::int64_t event;  // 0: refused
  } steps[] = {
      {"a fifth key", 5, five_keys, 10000, 0},
      {"another type", 5, wrong_type, 10000, 0},
      {"an unknown id", 5, emote("waves", 1, MATCH), 10000, 0},
      {"an id that is not text", 5, emote(7, 1, MATCH), 10000, 0},
      {"seq 0", 5, emote("wave", 0, MATCH), 10000, 0},
      {"seq 1,000,001", 5, emote("wave", 1000001, MATCH), 10000, 0},
      {"seq as text", 5, emote("wave", "1", MATCH), 10000, 0},
      {"seq 1.5", 5, emote("wave", 1.5, MATCH), 10000, 0},
      {"the previous match", 5, emote("wave", 1, MATCH - 1), 10000, 0},
      {"a peer without a seat", 9, emote("wave", 1, MATCH), 10000, 0},
      {"a seated peer without a card", 6, emote("wave", 1, MATCH), 10000, 0},
      {"the first emote", 5, emote("wave", 1.0, MATCH), 10000, 1},
      {"2,999 ms later", 5, emote("laugh", 2, MATCH), 12999, 0},
      {"a repeated seq after the cooldown", 5, emote("laugh", 1, MATCH), 13000, 0},
      {"3,000 ms later", 5, emote("laugh", 2, MATCH), 13000, 2},
      {"another player at once", 1, emote("eyes", 40, MATCH), 13000, 3},
      {"a skipped seq", 5, emote("cool", 10, MATCH), 16000, 4},
  };
  for (const auto& s : steps) {
    const auto before_sequences = social.sequences;
    const auto before_sent = social.last_sent;
    const auto event = social.accept(s.peer, s.message, seat_peers, MATCH, s.now);
    ASSERT_EQ(event.has_value(), s.event != 0) << s.name;
    if (!event) {
      EXPECT_EQ(social.sequences, before_sequences) << s.name;
      EXPECT_EQ(social.last_sent, before_sent) << s.name;
      continue;
    }
    EXPECT_EQ(event->event, s.event) << s.name;
    EXPECT_EQ(social.event_number, s.event) << s.name;
    const auto& sender = social.profiles.at(s.peer);
    const EmoteEvent expected{s.message["id"].get<std::string>(),
                              s.peer == 1 ? 0 : 1,
                              sender["name"].get<std::string>(),
                              sender["level"].get<std::int64_t>(),
                              MATCH,
                              s.event};
    EXPECT_EQ(*event, expected) << s.name;
  }
}

TEST(RoomSocial, ClientTakesOnlyEventsMatchingTheHeldCards) {
  const json cards = json::array({room_social::default_card(0), card("ليلى", 7)});
  const json valid = EmoteEvent{"heart", 1, "ليلى", 7, 4, 12}.to_json();
  ASSERT_EQ(valid.size(), 7u);
  const auto with = [&](const char* key, json value) {
    json changed = valid;
    changed[key] = std::move(value);
    return changed;
  };
  json missing = valid;
  missing.erase("level");
  json extra = valid;
  extra["photo"] = "";
  json bad_cards = cards;
  bad_cards[1]["name"] = "<ليلى>";
  const struct {
    const char* name;
    json event;
    json cards;
    bool taken;
  } cases[] = {
      {"the event", valid, cards, true},
      {"whole numbers as floats", with("seat", 1.0), cards, true},
      {"level 7.0", with("level", 7.0), cards, true},
      {"seat 3 of two cards", with("seat", 3), cards, false},
      {"seat 2 of two cards", with("seat", 2), cards, false},
      {"seat -1", with("seat", -1), cards, false},
      {"another name", with("name", "قائد 1"), cards, false},
      {"another level", with("level", 8), cards, false},
      {"the last number again", with("event", 10), cards, false},
      {"event 0", with("event", 0), cards, false},
      {"another match", with("match_id", 3), cards, false},
      {"an unknown id", with("id", "hearts"), cards, false},
      {"another type", with("type", "emote"), cards, false},
      {"a key missing", missing, cards, false},
      {"an eighth key", extra, cards, false},
      {"no cards", valid, json::array(), false},
      {"cards that are no list", valid, json::object(), false},
      {"an invalid card on the seat", valid, bad_cards, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(room_social::valid_event(c.event, c.cards, 4, 10), c.taken) << c.name;
  }
  EXPECT_TRUE(room_social::valid_event(with("event", 11), cards, 4, 10));
}

TEST(RoomSocial, RoomTagsAreThirtyTwoLowerCaseHexDigits) {
  const struct {
    std::string tag;
    bool valid;
  } cases[] = {
      {"0123456789abcdef0123456789abcdef", true},  {"0123456789ABCDEF0123456789ABCDEF", false},
      {"0123456789abcdef0123456789abcde", false},  {"0123456789abcdef0123456789abcdef0", false},
      {"0123456789abcdeg0123456789abcdef", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(room_social::valid_tag(c.tag), c.valid) << c.tag;
}

}  // namespace
}  // namespace brevanox
