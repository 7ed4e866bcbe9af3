// The manager's battle audio against a recording backend and a hand-moved
// clock: attack sounds, engine loops, the start and the two ways out.
#include "rules/catalogue/roster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "support_fake_audio.h"

namespace brevanox::testing {
namespace {

constexpr const char* BATTLE_MUSIC = "assets/audio/music/battle.ogg";
constexpr const char* MENU_MUSIC = "assets/audio/music/menu.ogg";

BattleUnit unit(int uid, std::string_view kind, unit_category category, int x = 100, int y = 100) {
    BattleUnit u;
    u.uid = uid;
    u.kind = kind;
    u.category = category;
    u.hp = 10;
    u.max_hp = 10;
    u.x = x;
    u.y = y;
    return u;
}

BattleEvent shot(int source, int target, BattleEffect effect = BattleEffect::shot) {
    BattleEvent e;
    e.source_uid = source;
    e.target_uid = target;
    e.effect = effect;
    return e;
}

// The keys of the voices playing now, in voice order.
std::vector<std::string> started(sound_rig& rig) {
    std::vector<std::string> keys;
    for (int i = 0; i < sound::VOICE_COUNT; ++i) {
        if (rig.audio->active(rig.manager->voice(i).player)) keys.push_back(rig.manager->voice(i).sound_key);
    }
    return keys;
}

struct BattleAudio : ::testing::Test {
    sound_rig rig;
    std::vector<BattleUnit> units;
    void begin() {
        rig.manager->begin_battle(units);
        rig.manager->stop_effect_voices();  // the start sounds, out of the way
        rig.frame(1.0 / 60.0);
    }
    void update(const std::vector<BattleEvent>& events = {}, bool playing = true) {
        rig.manager->update_battle(events, units, playing, 1.0, true);
    }
    // Every voice ends, as if its sample had played out.
    void silence() {
        for (int i = 0; i < sound::VOICE_COUNT; ++i) rig.audio->stop(rig.manager->voice(i).player);
    }
    fake_audio::Player& music() { return rig.audio->at(rig.manager->music_player()); }
    void expect_loops(const std::set<std::string>& on, const std::string& where) {
        for (std::string_view loop : sound::LOOPS) {
            const bool want = on.count(std::string(loop)) != 0;
            EXPECT_EQ(rig.manager->engine_target(loop), want ? 1 : 0) << where << " " << loop;
            EXPECT_EQ(rig.manager->engine_playing(loop), want) << where << " " << loop;
        }
    }
};

// Every unit of the catalogue either has a known attack key or is one of the
// five that make no attack sound.
TEST(BattleAudioTable, CoversTheCatalogueWithKnownKeys) {
    const std::set<std::string_view> silent = {"dune_mechanic", "aegis_income", "forge_income", "dune_income",
                                               "forge_healer"};
    std::set<std::string_view> listed;
    for (const auto& [id, key] : sound::ATTACKS) {
        EXPECT_TRUE(listed.insert(id).second) << id;
        EXPECT_TRUE(roster::known(id)) << id;
        EXPECT_NE(sound_keys::find_key(key), nullptr) << id << " " << key;
        EXPECT_EQ(silent.count(id), 0u) << id;
    }
    for (std::string_view id : roster::IDS) {
        EXPECT_EQ(listed.count(id) + silent.count(id), 1u) << id;
        if (silent.count(id) != 0) {
            EXPECT_EQ(sound_keys::attack_key(id), "") << id;
        }
    }
}

// One event alone in a fresh battle: the key it plays, or none.
TEST_F(BattleAudio, KeyOfEachEvent) {
    units = {
        unit(0, "aegis_rifle", unit_category::infantry), unit(1, "aegis_swift", unit_category::air),
        unit(2, "forge_jet", unit_category::air),       unit(3, "forge_bulwark", unit_category::vehicle),
        unit(4, "aegis_mine", unit_category::infantry), unit(5, "dune_mechanic", unit_category::infantry),
        unit(6, "aegis_medic", unit_category::infantry), unit(7, "forge_healer", unit_category::vehicle),
        unit(8, "dune_sapper", unit_category::infantry), unit(9, "dune_salvo", unit_category::vehicle),
    };
    units[4].mine = true;
    units[4].stationary = true;
    struct Case {
        BattleEvent event;
        std::string key;  // "" for nothing
    };
    const std::vector<Case> cases = {
        {shot(0, 3), "rifle"},
        {shot(0, 3, BattleEffect::machine_gun), "rifle"},
        {shot(1, 3), "bomb_release"},
        {shot(2, 0, BattleEffect::blast), "bomb_release"},
        {shot(1, 2), "jet"},
        {shot(1, 99), "jet"},  // no such target: no bomb
        {shot(1, -1), "jet"},
        {shot(1, 3, BattleEffect::sentry), "machinegun"},
        {shot(3, 0, BattleEffect::sentry), "machinegun"},
        {shot(3, 0, BattleEffect::missile), "heavy_rocket"},
        {shot(2, 0, BattleEffect::missile), "bomb_release"},
        {shot(3, 0), "heavy_cannon"},
        {shot(8, 0, BattleEffect::blast), "explosion"},
        {shot(9, 0), "salvo"},
        {shot(6, 0), "pick"},
        {shot(6, 0, BattleEffect::heal), ""},
        {shot(7, 0, BattleEffect::repair), ""},
        {shot(3, 3, BattleEffect::arrival), ""},
        {shot(4, 0, BattleEffect::blast), ""},  // the mine's blast is the stage's cue
        {shot(5, 0), ""},
        {shot(7, 0), ""},
        {shot(10, 0), ""},
        {shot(-1, 0), ""},
    };
    for (const Case& c : cases) {
        begin();
        update({c.event});
        const std::vector<std::string> keys = started(rig);
        const std::string where = "source " + std::to_string(c.event.source_uid) + " target " +
                                  std::to_string(c.event.target_uid) + " " +
                                  std::string(effect_name(c.event.effect));
        if (c.key.empty()) {
            EXPECT_TRUE(keys.empty()) << where << ": " << (keys.empty() ? "" : keys[0]);
        } else {
            EXPECT_EQ(keys, std::vector<std::string>{c.key}) << where;
        }
        rig.manager->stop_battle();
        silence();
    }
}

TEST_F(BattleAudio, TenRiflesInOneFramePlayOnceUntilTheCooldownEnds) {
    units = {unit(0, "aegis_rifle", unit_category::infantry), unit(1, "forge_line", unit_category::infantry)};
    begin();
    update(std::vector<BattleEvent>(10, shot(0, 1)));
    EXPECT_EQ(rig.voices_playing("rifle"), 1);
    rig.advance_ms(139);
    rig.manager->process(1.0 / 60.0);
    update({shot(0, 1)});
    EXPECT_EQ(rig.voices_playing("rifle"), 1);
    rig.advance_ms(1);
    rig.manager->process(1.0 / 60.0);
    update({shot(0, 1)});
    EXPECT_EQ(rig.voices_playing("rifle"), 2);
}

// The stage's cues come after the attack sounds and share the frame's six
// priority-1 starts; the impact family lets one start per frame.
TEST_F(BattleAudio, AttacksThenCuesShareTheFrameBudget) {
    const std::vector<std::string_view> kinds = {"aegis_rifle",   "dune_skirmisher", "forge_line", "aegis_marksman",
                                                 "aegis_kestrel", "forge_anvil",     "dune_flak"};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        units.push_back(unit(static_cast<int>(i), kinds[i], unit_category::infantry));
    }
    struct Case {
        int attacks;
        std::vector<std::string> cues;
        int attacks_heard;
        int impacts_heard;
    };
    const std::vector<Case> cases = {
        {5, {"impact", "rocket_impact", "impact"}, 5, 1},
        {6, {"rocket_impact"}, 6, 0},
        {7, {"impact"}, 6, 0},
        {6, {"explosion", "crash"}, 6, 0},  // after the family gap, see below
    };
    for (const Case& c : cases) {
        begin();
        std::vector<BattleEvent> events;
        for (int i = 0; i < c.attacks; ++i) events.push_back(shot(i, (i + 1) % 7));
        update(events);
        for (const std::string& cue : c.cues) rig.manager->play(cue);
        int attacks = 0, impacts = 0, others = 0;
        for (const std::string& key : started(rig)) {
            if (key == "impact" || key == "rocket_impact") {
                ++impacts;
            } else if (key == "explosion" || key == "crash" || key == "destruction") {
                ++others;
            } else {
                ++attacks;
            }
        }
        EXPECT_EQ(attacks, c.attacks_heard) << c.attacks;
        EXPECT_EQ(impacts, c.impacts_heard) << c.attacks;
        // Priority 2 is outside the budget, limited by its family's gap alone.
        const bool heavy = std::find(c.cues.begin(), c.cues.end(), "explosion") != c.cues.end();
        EXPECT_EQ(others, heavy ? 1 : 0) << c.attacks;
        rig.manager->stop_battle();
        rig.advance_ms(1000);
    }
}

TEST_F(BattleAudio, AMineBlastSoundsOnceThroughTheStageCue) {
    units = {unit(0, "forge_mine", unit_category::infantry), unit(1, "aegis_rifle", unit_category::infantry)};
    units[0].mine = true;
    begin();
    update({shot(0, 1, BattleEffect::blast)});
    EXPECT_EQ(rig.voices_active(), 0);
    rig.manager->play("explosion");
    rig.manager->play("explosion");
    EXPECT_EQ(rig.voices_playing("explosion"), 1);
}

TEST_F(BattleAudio, EngineLoopsFollowMovementAndFlight) {
    units = {
        unit(0, "aegis_guardian", unit_category::vehicle),   // parked
        unit(1, "aegis_kestrel", unit_category::air),        // hovering
        unit(2, "forge_hauler", unit_category::air, 50, 50),  // dead
        unit(3, "aegis_rifle", unit_category::infantry),     // walking
    };
    units[2].hp = 0;
    begin();
    update();
    expect_loops({"heli_engine"}, "parked");
    EXPECT_EQ(rig.manager->engine_check(), rig.now_us / 1000 + 200);

    // One field unit is no movement; more than that is.
    units[0].x += 1;
    units[3].x += 30;
    rig.advance_ms(200);
    update();
    expect_loops({"heli_engine"}, "crept");
    units[0].x += 1;
    units[0].y += 1;
    rig.advance_ms(100);
    update();
    expect_loops({"heli_engine"}, "between checks");
    rig.advance_ms(100);
    update();
    expect_loops({"heli_engine", "tank_engine"}, "driving");

    // A uid seen for the first time is not moving, whatever it did before.
    units.push_back(unit(4, "forge_jet", unit_category::air));
    units.push_back(unit(5, "dune_rover", unit_category::vehicle, 900, 900));
    units[2].hp = 5;
    units[0].x += 40;
    rig.advance_ms(200);
    update();
    expect_loops({"heli_engine", "jet_engine", "heavy_heli_engine", "tank_engine"}, "arrivals");

    // The last moving vehicle stops: the target drops at the next check and
    // the loop fades from its level and stops.
    for (int i = 0; i < 30; ++i) rig.frame(1.0 / 60.0);
    units[0].x += 40;
    rig.advance_ms(200);
    update();
    EXPECT_TRUE(rig.manager->engine_playing("tank_engine"));
    rig.advance_ms(200);
    update();
    EXPECT_EQ(rig.manager->engine_target("tank_engine"), 0);
    const double fade = rig.manager->engine_level("tank_engine") / sound::ENGINE_RATE;
    int frames = 0;
    while (rig.manager->engine_playing("tank_engine") && frames < 600) {
        rig.frame(1.0 / 60.0);
        ++frames;
    }
    EXPECT_LE(frames / 60.0, fade + 1.0 / 60.0 + 1e-9);
    EXPECT_TRUE(rig.manager->engine_playing("heli_engine"));
}

TEST_F(BattleAudio, PausingStopsTheLoopsAndResumingCountsNoMovement) {
    units = {unit(0, "forge_anvil", unit_category::vehicle), unit(1, "dune_haze", unit_category::air)};
    begin();
    units[0].x += 50;
    rig.advance_ms(200);
    update();
    expect_loops({"tank_engine", "heli_engine"}, "running");

    // Both ways a battle pauses: the board stops, and the manager is paused.
    for (const bool by_manager : {false, true}) {
        if (by_manager) rig.manager->set_paused(true);
        update({}, by_manager);
        expect_loops({}, "paused");
        units[0].x += 500;  // the board jumps while paused
        rig.advance_ms(5000);
        update({}, by_manager);
        if (by_manager) rig.manager->set_paused(false);
        update();
        expect_loops({"heli_engine"}, "resumed");
        units[0].x += 50;
        rig.advance_ms(200);
        update();
    }
}

TEST_F(BattleAudio, StartPlaysOneOfEachStartSoundAndTheBattleMusic) {
    for (int i = 0; i < 6; ++i) units.push_back(unit(i, "dune_salvo", unit_category::vehicle));
    units.push_back(unit(6, "aegis_guardian", unit_category::vehicle));
    units.push_back(unit(7, "dune_rover", unit_category::vehicle));
    units.push_back(unit(8, "forge_watchtower", unit_category::vehicle));  // stands: no engine
    units[8].stationary = true;
    units.push_back(unit(9, "aegis_swift", unit_category::air));
    rig.manager->set_music("Dune", "planning");
    rig.manager->play("pick");
    rig.advance_ms(1000);
    rig.manager->play("rifle");
    rig.manager->begin_battle(units);

    std::multiset<std::string> keys;
    for (const std::string& key : started(rig)) keys.insert(key);
    EXPECT_EQ(keys, (std::multiset<std::string>{"pick", "battle_start", "truck_start", "tank_start"}));
    EXPECT_TRUE(rig.manager->battle_active());
    EXPECT_EQ(rig.manager->music_context(), "battle");
    EXPECT_EQ(music().stream, BATTLE_MUSIC);
    EXPECT_EQ(rig.manager->faction(), "Dune");
    EXPECT_EQ(rig.manager->remembered_positions(), units.size());

    // The cooldowns of the last battle do not hold back the next one's start.
    rig.manager->stop_battle();
    rig.frame(1.0 / 60.0);
    rig.manager->begin_battle(units);
    EXPECT_EQ(rig.voices_playing("battle_start"), 1);
    EXPECT_EQ(rig.voices_playing("tank_start"), 1);
}

// Leaving the screen cuts every battle sound but the interface's, and a
// battle that was active crossfades to the menu music; the round result
// lets the effect sounds ring out.
TEST_F(BattleAudio, TheTwoWaysOut) {
    units = {unit(0, "aegis_rifle", unit_category::infantry), unit(1, "forge_jet", unit_category::air)};
    for (const bool leaving : {true, false}) {
        begin();
        update();
        rig.manager->play("pick");
        rig.manager->play_result(0);
        update({shot(0, 1)});
        rig.manager->play("impact");
        ASSERT_TRUE(rig.manager->engine_playing("jet_engine"));
        for (int i = 0; i < 60; ++i) rig.frame(1.0 / 60.0);

        if (leaving) {
            rig.manager->stop_battle();
            EXPECT_EQ(rig.manager->engine_check(), 0);
        } else {
            rig.manager->finish_battle_presentation();
        }
        std::multiset<std::string> heard;
        for (const std::string& key : started(rig)) heard.insert(key);
        const std::multiset<std::string> expected = leaving ? std::multiset<std::string>{"pick", "win"}
                                                            : std::multiset<std::string>{"pick", "win", "rifle",
                                                                                         "impact"};
        EXPECT_EQ(heard, expected) << leaving;
        expect_loops({}, leaving ? "left" : "finished");
        EXPECT_FALSE(rig.manager->battle_active());
        EXPECT_EQ(rig.manager->remembered_positions(), 0u);
        EXPECT_EQ(rig.manager->music_context(), "menu");
        EXPECT_EQ(music().stream, MENU_MUSIC);
        EXPECT_DOUBLE_EQ(rig.manager->crossfade_left(), sound::CROSSFADE_SECONDS);
        rig.frame(0.4);
        EXPECT_TRUE(rig.audio->at(rig.manager->music_tail_player()).active);
        rig.frame(0.41);
        EXPECT_FALSE(rig.audio->at(rig.manager->music_tail_player()).active);

        // Once inactive, only the round result's call touches the music again.
        rig.manager->set_music("Forge", "planning");
        rig.manager->stop_battle();
        EXPECT_EQ(rig.manager->music_context(), "planning");
        rig.manager->finish_battle_presentation();
        EXPECT_EQ(rig.manager->music_context(), "menu");
        rig.manager->stop_battle();
        silence();
    }
}

// Calls in any order, with no units or a speed that is no number, never
// fail, and the loops stay off whenever the battle or the board is inactive.
TEST_F(BattleAudio, AnyOrderOfCallsLeavesTheLoopsOffWhileInactive) {
    const std::vector<BattleUnit> empty;
    const std::vector<BattleUnit> flying = {unit(0, "aegis_kestrel", unit_category::air)};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    sound& m = *rig.manager;
    const std::vector<std::function<void()>> steps = {
        [&] { m.begin_battle(empty); },
        [&] { m.begin_battle(flying); },
        [&] { m.update_battle(std::vector<BattleEvent>{shot(0, 5)}, empty, true, nan, true); },
        [&] { m.update_battle(std::vector<BattleEvent>{shot(3, 0)}, flying, true, inf, false); },
        [&] { m.update_battle(std::vector<PendingShot>{{shot(0, -7), 4}}, flying, true, -inf, true); },
        [&] { m.update_battle(std::vector<BattleEvent>{}, flying, false, 2.0, true); },
        [&] { m.stop_battle(); },
        [&] { m.finish_battle_presentation(); },
    };
    // Every ordered pair of steps, then a frame and a later check.
    for (std::size_t a = 0; a < steps.size(); ++a) {
        for (std::size_t b = 0; b < steps.size(); ++b) {
            steps[a]();
            steps[b]();
            rig.frame(0.25);
            m.update_battle(std::vector<BattleEvent>{}, flying, true, 1.0, true);
            if (!m.battle_active()) {
                for (std::string_view loop : sound::LOOPS) {
                    EXPECT_EQ(m.engine_target(loop), 0) << a << " " << b << " " << loop;
                    EXPECT_FALSE(m.engine_playing(loop)) << a << " " << b << " " << loop;
                }
            }
            m.stop_battle();
        }
    }
}

}  // namespace
}  // namespace brevanox::testing
