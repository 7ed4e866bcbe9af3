// The audio manager's rules against a recording backend and a hand-moved clock.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support_fake_audio.h"

namespace brevanox::testing {
namespace {

constexpr const char* MENU = "assets/audio/music/menu.ogg";

TEST(Sound, CreatesItsPlayersAndLoadsEveryVariant) {
    sound_rig rig;
    EXPECT_EQ(rig.manager->objectName(), "Sound");
    EXPECT_EQ(rig.audio->players.size(), 12u + 4u + 2u);
    std::size_t variants = 0;
    for (const auto& spec : sound_keys::KEYS) variants += sound_keys::sample_paths(spec).size();
    EXPECT_EQ(rig.audio->sample_paths.size(), variants + 4u);
    EXPECT_DOUBLE_EQ(rig.manager->effects_volume(), 0.65);
    EXPECT_DOUBLE_EQ(rig.manager->music_volume(), 0.35);
    for (int i = 0; i < sound::VOICE_COUNT; ++i) {
        EXPECT_EQ(rig.manager->voice(i).priority, 0);
        EXPECT_DOUBLE_EQ(rig.manager->voice(i).gain, 0.65);
    }
}

// The whole key table, written out independently: samples in variant order,
// and the tags, level and cooldown a start of each key gives.
TEST(Sound, EveryKeyOfTheTable) {
    struct Row {
        std::vector<std::string> keys;
        char layout;  // '1' a/, '2' a/ v/_2, '3' a/ v/_2 v/_3, 'b' f/explosion a/ v/_2 v/_3, 'f' f/<stem>
        int priority;
        double gain;
        int cooldown_ms;
        std::string family;
        std::string stem = {};
    };
    const std::vector<Row> rows = {
        {{"rifle", "carbine", "burst_rifle", "machinegun", "sniper", "marksman", "rotor_shot", "heavy_rotor_shot",
          "tank", "medium_cannon", "heavy_cannon", "light_cannon", "artillery", "autocannon", "flak"},
         '2', 1, 0.65, 140, ""},
        {{"rocket", "heavy_rocket", "salvo", "jet"}, '3', 1, 0.48, 140, "launch"},
        {{"bomb_release"}, '3', 1, 0.32, 140, "launch"},
        {{"flame", "haze"}, '1', 1, 0.65, 140, ""},
        {{"laser_pulse"}, '1', 1, 0.3, 140, ""},
        {{"battle_start", "tank_start", "truck_start"}, '1', 1, 0.45, 140, ""},
        {{"impact"}, '3', 1, 0.44, 260, "impact"},
        {{"rocket_impact"}, '3', 1, 0.44, 140, "impact"},
        {{"explosion"}, 'b', 2, 0.76, 260, "destruction"},
        {{"destruction"}, 'b', 2, 0.76, 140, "destruction"},
        {{"crash"}, '3', 2, 0.76, 140, "destruction"},
        {{"pick"}, '2', 2, 0.5, 90, ""},
        {{"win"}, 'f', 3, 0.95, 140, "", "round-victory"},
        {{"lose"}, 'f', 3, 0.95, 140, "", "round-defeat"},
        {{"draw"}, '1', 3, 0.95, 140, ""},
        {{"match_win"}, 'f', 3, 0.95, 140, "", "match-victory"},
        {{"match_lose"}, 'f', 3, 0.95, 140, "", "match-defeat"},
        {{"level_up"}, 'f', 3, 0.95, 140, "", "level-up"},
    };
    const std::map<std::string, int> family_gap_ms = {{"", 0}, {"launch", 180}, {"impact", 100}, {"destruction", 160}};
    const std::set<std::string> ui = {"pick", "win", "lose", "draw", "match_win", "match_lose", "level_up"};

    std::size_t listed = 0;
    for (const Row& row : rows) {
        for (const std::string& key : row.keys) {
            ++listed;
            const std::string a = "assets/audio/" + key, v = "assets/audio/variants/" + key;
            std::vector<std::string> samples;
            switch (row.layout) {
            case '1': samples = {a + ".wav"}; break;
            case '2': samples = {a + ".wav", v + "_2.wav"}; break;
            case '3': samples = {a + ".wav", v + "_2.wav", v + "_3.wav"}; break;
            case 'b':
                samples = {"assets/effects/feedback33/explosion.ogg", a + ".wav", v + "_2.wav", v + "_3.wav"};
                break;
            default: samples = {"assets/effects/feedback33/" + row.stem + ".ogg"}; break;
            }
            const sound_keys::KeySpec* spec = sound_keys::find_key(key);
            ASSERT_NE(spec, nullptr) << key;
            EXPECT_EQ(sound_keys::sample_paths(*spec), samples) << key;

            sound_rig rig;
            rig.manager->play(key);
            const sound::Voice& voice = rig.manager->voice(0);
            EXPECT_EQ(voice.sound_key, key);
            EXPECT_EQ(rig.audio->playing_path(voice.player), samples.front()) << key;
            EXPECT_EQ(voice.priority, row.priority) << key;
            EXPECT_DOUBLE_EQ(voice.gain, row.gain) << key;
            EXPECT_DOUBLE_EQ(rig.voice(0).db, level_db(0.65 * row.gain)) << key;
            EXPECT_EQ(voice.sound_family, row.family) << key;
            EXPECT_EQ(voice.ui_sound, ui.count(key) == 1) << key;

            // Refused just inside its cooldown, taken once both it and the family gap are over.
            rig.audio->stop(voice.player);
            rig.advance_ms(row.cooldown_ms - 1);
            rig.frame(0.0);
            rig.manager->play(key);
            EXPECT_EQ(rig.voices_active(), 0) << key;
            rig.advance_ms(std::max(row.cooldown_ms, family_gap_ms.at(row.family)) - row.cooldown_ms + 1);
            rig.manager->play(key);
            EXPECT_EQ(rig.voices_active(), 1) << key;
        }
    }
    EXPECT_EQ(listed, sound_keys::KEYS.size());
}

TEST(Sound, KeyWithoutSampleOrUnknownKeyIsDropped) {
    auto backend = std::make_unique<fake_audio>();
    backend->missing = {"assets/audio/flame.wav"};
    sound_rig rig(std::move(backend));
    rig.manager->play("flame");
    rig.manager->play("no_such_key");
    rig.manager->play("tank_engine");  // loops never start through play
    EXPECT_EQ(rig.voices_active(), 0);
}

TEST(Sound, CooldownPerKey) {
    struct Case {
        const char* key;
        int delay_ms;
        int expected;
    };
    const Case cases[] = {
        {"pick", 89, 1},      {"pick", 90, 2},    {"explosion", 259, 1}, {"explosion", 260, 2},
        {"impact", 259, 1},   {"impact", 260, 2}, {"rifle", 0, 1},       {"rifle", 139, 1},
        {"rifle", 140, 2},    {"win", 139, 1},    {"win", 140, 2},
    };
    for (const Case& c : cases) {
        sound_rig rig;
        rig.manager->play(c.key);
        rig.advance_ms(c.delay_ms);
        rig.frame(0.0);
        rig.manager->play(c.key);
        EXPECT_EQ(rig.voices_playing(c.key), c.expected) << c.key << " after " << c.delay_ms << " ms";
    }
}

TEST(Sound, FamilyCapsAndGaps) {
    struct Case {
        std::vector<const char*> keys;  // started 400 ms apart, all still playing
        const char* last;
        int last_delay_ms;
        bool last_plays;
    };
    const Case cases[] = {
        {{"rocket", "heavy_rocket"}, "salvo", 400, false},
        {{"rocket"}, "heavy_rocket", 179, false},
        {{"rocket"}, "bomb_release", 180, true},
        {{"impact", "rocket_impact", "impact"}, "rocket_impact", 400, false},
        {{"impact"}, "rocket_impact", 99, false},
        {{"impact"}, "rocket_impact", 100, true},
        {{"explosion", "crash"}, "destruction", 400, false},
        {{"crash"}, "destruction", 159, false},
        {{"crash"}, "destruction", 160, true},
        {{"rocket", "heavy_rocket"}, "rifle", 0, true},  // other families are not counted
    };
    for (const Case& c : cases) {
        sound_rig rig;
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            if (i > 0) rig.advance_ms(400);
            rig.manager->play(c.keys[i]);
            rig.frame(0.0);
        }
        rig.advance_ms(c.last_delay_ms);
        rig.manager->play(c.last);
        EXPECT_EQ(rig.voices_active(), static_cast<int>(c.keys.size()) + (c.last_plays ? 1 : 0))
            << c.last << " after " << c.keys.size() << " keys";
    }
}

TEST(Sound, FullFamilyTakesASoundAgainOnceOneFinishes) {
    sound_rig rig;
    rig.manager->play("rocket");
    rig.advance_ms(200);
    rig.manager->play("salvo");
    rig.advance_ms(200);
    rig.manager->play("jet");
    EXPECT_EQ(rig.voices_playing("jet"), 0);
    rig.audio->stop(rig.manager->voice(0).player);  // the rocket has finished
    rig.manager->play("jet");
    EXPECT_EQ(rig.voices_playing("jet"), 1);
}

TEST(Sound, SeventhPriorityOneStartInAFrameIsDropped) {
    sound_rig rig;
    const char* shots[] = {"rifle", "carbine", "burst_rifle", "machinegun", "sniper", "marksman", "tank"};
    for (const char* key : shots) rig.manager->play(key);
    EXPECT_EQ(rig.voices_active(), 6);
    EXPECT_EQ(rig.voices_playing("tank"), 0);
    // Priority 2 and 3 are not counted.
    rig.manager->play("pick");
    rig.manager->play("crash");
    rig.manager->play("win");
    EXPECT_EQ(rig.voices_active(), 9);

    rig.frame(1.0 / 60.0);
    rig.manager->play("tank");
    EXPECT_EQ(rig.voices_playing("tank"), 1);
}

TEST(Sound, VoiceChoiceFromCursorAndStealingByPriority) {
    sound_rig rig;
    for (int i = 0; i < sound::VOICE_COUNT; ++i) {
        rig.manager->play("pick");
        rig.advance_ms(90);
    }
    ASSERT_EQ(rig.voices_playing("pick"), 12);
    EXPECT_EQ(rig.manager->cursor(), 0);

    rig.manager->play("rifle");  // priority 1 cannot take a priority-2 voice
    EXPECT_EQ(rig.voices_playing("rifle"), 0);

    rig.manager->play("crash");  // an equal priority takes the voice at the cursor
    EXPECT_EQ(rig.manager->voice(0).sound_key, "crash");
    EXPECT_EQ(rig.audio->playing_path(rig.manager->voice(0).player), "assets/audio/crash.wav");
    EXPECT_EQ(rig.manager->cursor(), 1);

    rig.manager->play("win");  // a jingle takes any voice
    EXPECT_EQ(rig.manager->voice(1).sound_key, "win");
    EXPECT_TRUE(rig.manager->voice(1).ui_sound);
    EXPECT_EQ(rig.manager->voice(1).priority, 3);

    rig.audio->stop(rig.manager->voice(7).player);  // an idle voice comes before any steal
    rig.advance_ms(200);
    rig.manager->play("explosion");
    EXPECT_EQ(rig.manager->voice(7).sound_key, "explosion");
    EXPECT_EQ(rig.manager->voice(7).sound_family, "destruction");
    EXPECT_FALSE(rig.manager->voice(7).ui_sound);
    EXPECT_EQ(rig.manager->cursor(), 8);
}

TEST(Sound, PriorityOneTakesOverPriorityOneVoices) {
    sound_rig rig;
    const char* shots[] = {"rifle", "carbine", "burst_rifle", "machinegun", "sniper", "marksman"};
    for (int round = 0; round < 2; ++round) {
        for (const char* key : shots) rig.manager->play(key);
        rig.advance_ms(140);
        rig.frame(0.0);
    }
    ASSERT_EQ(rig.voices_active(), 12);
    rig.manager->play("tank");
    EXPECT_EQ(rig.manager->voice(0).sound_key, "tank");
    EXPECT_EQ(rig.audio->at(rig.manager->voice(0).player).starts, 2);
}

TEST(Sound, VariantAndPitchCycles) {
    struct Case {
        const char* key;
        int gap_ms;
        std::vector<std::string> samples;
        std::vector<double> pitches;
    };
    const Case cases[] = {
        {"rocket",
         200,
         {"assets/audio/rocket.wav", "assets/audio/variants/rocket_2.wav", "assets/audio/variants/rocket_3.wav",
          "assets/audio/rocket.wav", "assets/audio/variants/rocket_2.wav"},
         {0.985, 1.01, 1.0, 1.025, 0.985}},
        {"pick", 100, {"assets/audio/pick.wav", "assets/audio/variants/pick_2.wav", "assets/audio/pick.wav"}, {1, 1, 1}},
        {"battle_start", 150, {"assets/audio/battle_start.wav", "assets/audio/battle_start.wav"}, {1, 1}},
        {"explosion",
         300,
         {"assets/effects/feedback33/explosion.ogg", "assets/audio/explosion.wav",
          "assets/audio/variants/explosion_2.wav", "assets/audio/variants/explosion_3.wav",
          "assets/effects/feedback33/explosion.ogg"},
         {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        sound_rig rig;
        for (std::size_t i = 0; i < c.samples.size(); ++i) {
            for (int v = 0; v < sound::VOICE_COUNT; ++v) rig.audio->stop(rig.manager->voice(v).player);
            rig.manager->play(c.key);
            const int index = (rig.manager->cursor() + sound::VOICE_COUNT - 1) % sound::VOICE_COUNT;
            const auto& voice = rig.voice(index);
            EXPECT_EQ(rig.audio->playing_path(rig.manager->voice(index).player), c.samples[i]) << c.key << " #" << i;
            EXPECT_DOUBLE_EQ(voice.pitch, c.pitches[i]) << c.key << " #" << i;
            rig.advance_ms(c.gap_ms);
            rig.frame(0.0);
        }
    }
}

TEST(Sound, VoiceVolumeFollowsKeyGainAndEffectsLevel) {
    sound_rig rig;
    rig.manager->play("bomb_release");
    EXPECT_DOUBLE_EQ(rig.voice(0).db, level_db(0.65 * 0.32));
    rig.manager->set_levels(0.5, 0.35);
    EXPECT_DOUBLE_EQ(rig.voice(0).db, level_db(0.5 * 0.32));
    EXPECT_DOUBLE_EQ(rig.voice(1).db, level_db(0.5 * 0.65));  // never played: gain 0.65
    EXPECT_DOUBLE_EQ(level_db(0.0), -80.0);
    EXPECT_DOUBLE_EQ(level_db(1.0), 0.0);
}

TEST(Sound, ResultKeyChoice) {
    struct Case {
        int winner;
        int local_team;
        bool complete;
        const char* key;
    };
    const Case cases[] = {
        {2, -1, true, "match_win"}, {-1, 0, true, "draw"},       {1, 0, false, "lose"},
        {0, 0, false, "win"},       {1, -1, false, "win"},       {1, 0, true, "match_lose"},
        {0, 0, true, "match_win"},  {-1, -1, false, "draw"},
    };
    for (const Case& c : cases) {
        sound_rig rig;
        rig.manager->play_result(c.winner, c.local_team, c.complete);
        EXPECT_EQ(rig.manager->voice(0).sound_key, c.key) << c.winner << " " << c.local_team << " " << c.complete;
    }
}

struct MusicTest : ::testing::Test {
    sound_rig rig;
    double base(const char* context) const { return 0.35 * (std::string(context) == "battle" ? 0.58 : 0.75); }
    fake_audio::Player& current() { return rig.audio->at(rig.manager->music_player()); }
    fake_audio::Player& tail() { return rig.audio->at(rig.manager->music_tail_player()); }
    void settle() {
        for (int i = 0; i < 60; ++i) rig.frame(1.0 / 60.0);
    }
};

TEST_F(MusicTest, FirstTrackFadesInFromSilence) {
    rig.manager->set_music("Aegis", "menu");
    EXPECT_EQ(current().stream, MENU);
    EXPECT_TRUE(current().active);
    EXPECT_DOUBLE_EQ(current().db, -80.0);
    EXPECT_FALSE(tail().active);
    rig.frame(0.4);
    EXPECT_NEAR(current().db, level_db(base("menu") * 0.5), 1e-9);
    rig.frame(0.4);
    EXPECT_NEAR(current().db, level_db(base("menu")), 1e-9);
    EXPECT_EQ(rig.manager->music_context(), "menu");
}

TEST_F(MusicTest, CrossfadeHandsTheOldTrackToTheTail) {
    rig.manager->set_music("Forge", "menu");
    settle();
    const auto menu_player = rig.manager->music_player();
    rig.manager->set_music("Forge");  // default context
    EXPECT_EQ(rig.manager->music_context(), "planning");
    EXPECT_EQ(rig.manager->music_tail_player(), menu_player);
    EXPECT_EQ(rig.manager->tail_context(), "menu");
    EXPECT_DOUBLE_EQ(rig.manager->tail_start_gain(), 1.0);
    rig.frame(0.2);
    EXPECT_NEAR(tail().db, level_db(base("menu") * 0.75), 1e-9);
    EXPECT_NEAR(current().db, level_db(base("planning") * 0.25), 1e-9);
    rig.frame(0.61);
    EXPECT_FALSE(tail().active);  // stopped when the crossfade ends
    EXPECT_EQ(rig.manager->faction(), "Forge");
}

TEST_F(MusicTest, SwitchBeforeTheNewTrackIsLouderDropsIt) {
    rig.manager->set_music("Aegis", "menu");
    settle();
    const auto menu_player = rig.manager->music_player();
    rig.manager->set_music("Aegis", "planning");
    const auto planning_player = rig.manager->music_player();
    rig.manager->set_music("Aegis", "battle");
    EXPECT_EQ(rig.manager->music_tail_player(), menu_player);  // menu keeps fading
    EXPECT_EQ(rig.manager->tail_context(), "menu");
    EXPECT_EQ(rig.manager->music_player(), planning_player);
    EXPECT_EQ(current().stream, "assets/audio/music/battle.ogg");
    EXPECT_EQ(current().starts, 2);  // the planning copy was dropped, battle started afresh
    EXPECT_DOUBLE_EQ(rig.manager->tail_start_gain(), 1.0);
    EXPECT_NEAR(tail().db, level_db(base("menu")), 1e-9);
    EXPECT_DOUBLE_EQ(current().db, -80.0);
}

TEST_F(MusicTest, SwitchBackWhileTheOldTrackIsStillLouder) {
    rig.manager->set_music("Aegis", "menu");
    settle();
    rig.manager->set_music("Aegis", "planning");
    rig.frame(0.2);  // b = 0.75: menu at 0.75, planning at 0.25
    const double tail_before = tail().db;
    const auto tail_player = rig.manager->music_tail_player();
    rig.manager->set_music("Aegis", "menu");
    EXPECT_EQ(rig.manager->music_tail_player(), tail_player);
    EXPECT_DOUBLE_EQ(rig.manager->tail_start_gain(), 0.75);
    EXPECT_NEAR(tail().db, tail_before, 1e-9);  // goes on from where it was
    EXPECT_EQ(current().stream, MENU);          // a fresh copy rises
    EXPECT_DOUBLE_EQ(current().db, -80.0);
}

TEST_F(MusicTest, SwitchOnceTheNewTrackIsLouderFadesItFromItsLevel) {
    rig.manager->set_music("Aegis", "menu");
    settle();
    rig.manager->set_music("Aegis", "planning");
    rig.frame(0.6);  // b = 0.25: planning at 0.75
    const double planning_before = current().db;
    const auto planning_player = rig.manager->music_player();
    rig.manager->set_music("Aegis", "battle");
    EXPECT_EQ(rig.manager->music_tail_player(), planning_player);
    EXPECT_EQ(rig.manager->tail_context(), "planning");
    EXPECT_NEAR(rig.manager->tail_start_gain(), 0.75, 1e-12);
    EXPECT_NEAR(tail().db, planning_before, 1e-9);
    EXPECT_EQ(current().stream, "assets/audio/music/battle.ogg");
}

TEST_F(MusicTest, SameContextOnlyRefreshesAndUnknownNamesFallBack) {
    rig.manager->set_music("Aegis", "menu");
    settle();
    const int starts = current().starts;
    rig.manager->set_music("Dune", "menu");
    EXPECT_EQ(current().starts, starts);
    EXPECT_DOUBLE_EQ(rig.manager->crossfade_left(), 0.0);
    rig.manager->set_music("Nobody", "credits");
    EXPECT_EQ(rig.manager->faction(), "Aegis");
    EXPECT_EQ(rig.manager->music_context(), "planning");
}

TEST_F(MusicTest, MusicVolumeZeroStopsAndRaisingRestartsFromTheBeginning) {
    rig.manager->set_music("Aegis", "menu");
    settle();
    rig.manager->set_levels(0.65, 0.0);
    EXPECT_FALSE(current().active);
    EXPECT_EQ(rig.manager->music_context(), "menu");
    rig.manager->set_levels(0.65, 0.5);
    EXPECT_TRUE(current().active);
    EXPECT_EQ(current().starts, 2);
    EXPECT_NEAR(current().db, level_db(0.5 * 0.75), 1e-9);
}

TEST_F(MusicTest, JingleDucksTheMusicForItsLength) {
    rig.audio->lengths["assets/effects/feedback33/round-victory.ogg"] = 1.5;
    rig.manager->set_music("Aegis", "menu");
    settle();
    rig.manager->play_result(0, 0);
    EXPECT_DOUBLE_EQ(rig.manager->duck_left(), 1.5);
    EXPECT_NEAR(current().db, level_db(base("menu") * 0.25), 1e-9);
    rig.frame(1.4);
    EXPECT_NEAR(current().db, level_db(base("menu") * 0.25), 1e-9);
    rig.frame(0.2);
    EXPECT_NEAR(current().db, level_db(base("menu")), 1e-9);
}

TEST_F(MusicTest, StopMilestoneRestoresAtOnceAndStopsOnlyJingles) {
    rig.manager->set_music("Aegis", "menu");
    settle();
    rig.manager->play("rifle");
    rig.manager->play_milestone("level_up");
    EXPECT_GT(rig.manager->duck_left(), 0.0);
    // A second jingle cuts the first and ducks anew.
    rig.manager->play_milestone("match_win");
    EXPECT_EQ(rig.voices_playing("level_up"), 0);
    EXPECT_EQ(rig.voices_playing("match_win"), 1);
    rig.manager->stop_milestone();
    EXPECT_EQ(rig.voices_playing("match_win"), 0);
    EXPECT_EQ(rig.voices_playing("rifle"), 1);
    EXPECT_DOUBLE_EQ(rig.manager->duck_left(), 0.0);
    EXPECT_NEAR(current().db, level_db(base("menu")), 1e-9);
}

TEST_F(MusicTest, JingleThatDoesNotStartDoesNotDuck) {
    rig.manager->set_music("Aegis", "menu");
    settle();
    rig.manager->play_milestone("rifle");  // not a result key
    EXPECT_EQ(rig.voices_active(), 0);
    rig.manager->set_paused(true);
    rig.manager->play_milestone("win");
    EXPECT_DOUBLE_EQ(rig.manager->duck_left(), 0.0);
    rig.manager->set_paused(false);
    rig.manager->play_milestone("win");  // its cooldown was forgotten
    rig.manager->play_milestone("win");
    EXPECT_EQ(rig.voices_playing("win"), 1);
    EXPECT_GT(rig.manager->duck_left(), 0.0);
}

TEST_F(MusicTest, PauseHoldsEverythingAndResumes) {
    rig.manager->set_music("Aegis", "menu");
    rig.frame(0.4);
    rig.manager->play("rifle");
    rig.manager->start_engine("tank_engine");
    rig.manager->set_engine_target("tank_engine", true);
    rig.manager->set_paused(true);
    EXPECT_TRUE(rig.voice(0).active);
    EXPECT_TRUE(rig.voice(0).paused);
    EXPECT_TRUE(current().paused);
    EXPECT_FALSE(rig.manager->engine_playing("tank_engine"));
    EXPECT_EQ(rig.manager->engine_target("tank_engine"), 0);
    EXPECT_FALSE(rig.manager->effects_active());

    rig.frame(1.0);  // frozen while paused
    EXPECT_DOUBLE_EQ(rig.manager->crossfade_left(), 0.4);
    rig.advance_ms(500);
    rig.manager->play("carbine");
    EXPECT_EQ(rig.voices_playing("carbine"), 0);

    rig.manager->set_paused(false);
    EXPECT_FALSE(rig.voice(0).paused);
    EXPECT_FALSE(current().paused);
    EXPECT_EQ(current().starts, 1);  // resumed, not restarted
    rig.manager->play("carbine");
    EXPECT_EQ(rig.voices_playing("carbine"), 1);
}

TEST_F(MusicTest, FocusLossStopsVoicesAndPausesMusic) {
    QSignalSpy spy(rig.manager.get(), &sound::focused_changed);
    rig.manager->set_music("Aegis", "menu");
    settle();
    rig.manager->play("rifle");
    rig.manager->play_milestone("win");
    rig.manager->set_focused(false);
    EXPECT_FALSE(rig.manager->focused());
    EXPECT_EQ(rig.voices_active(), 0);
    EXPECT_DOUBLE_EQ(rig.manager->duck_left(), 0.0);
    EXPECT_TRUE(current().paused);
    rig.advance_ms(1000);
    rig.manager->play("carbine");
    EXPECT_EQ(rig.voices_active(), 0);

    rig.manager->set_focused(true);
    EXPECT_FALSE(current().paused);
    EXPECT_EQ(current().starts, 1);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_FALSE(spy.at(0).at(0).toBool());
    EXPECT_TRUE(spy.at(1).at(0).toBool());
}

TEST(Sound, EffectsVolumeZeroStopsEverythingUntilRaised) {
    sound_rig rig;
    rig.manager->play("rifle");
    rig.manager->start_engine("heli_engine");
    rig.manager->set_levels(0.0, 0.35);
    EXPECT_EQ(rig.voices_active(), 0);
    EXPECT_FALSE(rig.manager->engine_playing("heli_engine"));
    rig.advance_ms(1000);
    rig.manager->play("carbine");
    EXPECT_EQ(rig.voices_active(), 0);
    rig.manager->set_levels(1.5, -2.0);  // clamped
    EXPECT_DOUBLE_EQ(rig.manager->effects_volume(), 1.0);
    EXPECT_DOUBLE_EQ(rig.manager->music_volume(), 0.0);
    rig.manager->play("carbine");
    EXPECT_EQ(rig.voices_active(), 1);
}

TEST(Sound, EngineLoopsFadeTowardsTheirTarget) {
    sound_rig rig;
    const auto& loop = rig.audio->at(rig.manager->engine_player("jet_engine"));
    rig.manager->start_engine("jet_engine");
    EXPECT_TRUE(loop.active);
    EXPECT_TRUE(loop.loop);
    EXPECT_EQ(rig.audio->playing_path(rig.manager->engine_player("jet_engine")), "assets/audio/jet_engine.wav");
    EXPECT_DOUBLE_EQ(loop.db, -80.0);
    rig.manager->set_engine_target("jet_engine", true);
    rig.frame(0.1);
    EXPECT_NEAR(rig.manager->engine_level("jet_engine"), 0.0001 + 0.032, 1e-12);
    rig.frame(1.0);
    EXPECT_NEAR(rig.manager->engine_level("jet_engine"), 0.65 * 0.16, 1e-12);
    EXPECT_NEAR(loop.db, level_db(0.65 * 0.16), 1e-9);

    rig.manager->set_engine_target("jet_engine", false);
    rig.frame(0.2);
    EXPECT_TRUE(loop.active);
    rig.frame(0.2);
    EXPECT_FALSE(loop.active);  // faded out and stopped
}

}  // namespace
}  // namespace brevanox::testing
