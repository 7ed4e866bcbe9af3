#pragma once
// The audio manager: the "Sound" node every sound of the game goes through.
// Effect sounds named by sound keys play on a pool of 12 voices under
// cooldowns, family caps and a per-frame budget; four engine loops follow
// targets set by the battle audio; two music players crossfade between the
// "menu", "planning" and "battle" tracks and duck under result jingles.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QObject>

#include "battle_view/audio_backend.h"
#include "battle_view/core/board/board_clock.h"
#include "battle_view/sound_keys.h"

namespace brevanox {

// Decibels of a linear level, never below -80 dB.
double level_db(double linear);

class sound : public QObject {
    Q_OBJECT
    Q_PROPERTY(double effects_volume READ effects_volume NOTIFY levels_changed)
    Q_PROPERTY(double music_volume READ music_volume NOTIFY levels_changed)
    Q_PROPERTY(bool focused READ focused NOTIFY focused_changed)

public:
    // Microseconds of a monotonic clock; cooldowns run on its milliseconds.
    using clock = std::function<std::int64_t()>;

    static constexpr int VOICE_COUNT = 12;
    static constexpr int FRAME_BUDGET = 6;  // priority-1 starts per frame
    static constexpr double CROSSFADE_SECONDS = 0.8;
    static constexpr double DUCK_FACTOR = 0.25;
    static constexpr double ENGINE_LEVEL = 0.16;
    static constexpr double ENGINE_RATE = 0.32;  // linear amplitude per second
    static constexpr double SILENT = 0.0001;     // -80 dB
    static constexpr double DEFAULT_EFFECTS = 0.65;
    static constexpr double DEFAULT_MUSIC = 0.35;
    static constexpr auto& ROCKETS = sound_keys::ROCKETS;
    static constexpr auto& RESULT_SOUNDS = sound_keys::RESULT_SOUNDS;
    static constexpr auto& UI_SOUNDS = sound_keys::UI_SOUNDS;
    static constexpr auto& LOOPS = sound_keys::LOOPS;
    static constexpr auto& ATTACKS = sound_keys::ATTACKS;
    static constexpr std::int64_t ENGINE_CHECK_MS = 200;

    struct Voice {
        audio_backend::player_id player = -1;
        std::string sound_key;
        std::string sound_family;
        int priority = 0;
        double gain = 0.65;
        bool ui_sound = false;
    };

    // Creates the voices, engine loops and music players on the backend and
    // loads every sample of the key table. Without a clock a steady clock
    // started here is used. When a QGuiApplication exists, its state changes
    // drive set_focused.
    explicit sound(std::unique_ptr<audio_backend> backend, clock now_us = {}, QObject* parent = nullptr);
    ~sound() override;
    sound(const sound&) = delete;
    sound& operator=(const sound&) = delete;

    void play(std::string_view key);
    void play_result(int winner, int local_team = -1, bool complete = false);
    void play_milestone(std::string_view key);
    void stop_milestone();
    void set_music(std::string_view faction, std::string_view context = "planning");
    void set_levels(double effects, double songs);
    void set_paused(bool value);
    void set_focused(bool value);
    void load_settings(const std::filesystem::path& path);
    void save_settings(const std::filesystem::path& path) const;

    // The frame update; the owner calls it once per frame with the frame time.
    void process(double delta);

    double effects_volume() const { return effects_volume_; }
    double music_volume() const { return music_volume_; }
    bool focused() const { return focused_; }
    bool paused() const { return paused_; }
    // Effects start only while the effects volume is above 0, not paused and focused.
    bool effects_active() const;

    // For the battle audio.
    std::int64_t now_ms() const;
    const std::string& faction() const { return faction_; }
    const std::string& music_context() const { return music_context_; }
    void clear_cooldowns();
    // Stops every voice that is not an interface or result sound.
    void stop_effect_voices();
    // Engine loops: targets 0 or 1 that the frame update fades towards.
    void set_engine_target(std::string_view loop, bool needed);
    int engine_target(std::string_view loop) const;
    bool engine_playing(std::string_view loop) const;
    // Starts a loop that is not playing at -80 dB; the frame update raises it.
    void start_engine(std::string_view loop);
    // Stops every loop and sets every target to 0.
    void stop_engines();

    // ---- battle audio ----
    // Starts the battle's sounds: the battle music, the start sound and one
    // start of each engine kind among the vehicles.
    void begin_battle(std::span<const BattleUnit> units);
    // One frame of battle audio: an attack sound per new shot and the engine
    // loops of moving vehicles and flying aircraft. `playing` is whether the
    // board is active. Impacts, blasts and deaths are the stage's cues, played
    // by the caller after this, so `battle_speed` and `stage_driven` change
    // nothing heard.
    void update_battle(std::span<const PendingShot> events, std::span<const BattleUnit> units, bool playing,
                       double battle_speed = 1.0, bool stage_driven = false);
    void update_battle(std::span<const BattleEvent> events, std::span<const BattleUnit> units, bool playing,
                       double battle_speed = 1.0, bool stage_driven = false);
    // Ends battle audio at once (every screen change): engines and effect
    // voices stop, interface sounds play on, and a battle that was active
    // returns the music to the menu.
    void stop_battle();
    // Ends battle audio before the round result: the last effect sounds ring
    // out, the engines stop and the music returns to the menu.
    void finish_battle_presentation();
    bool battle_active() const { return battle_active_; }
    std::int64_t engine_check() const { return engine_check_; }
    std::size_t remembered_positions() const { return last_positions_.size(); }

    // For tests and diagnostics.
    const Voice& voice(int index) const { return voices_[static_cast<std::size_t>(index)]; }
    int cursor() const { return cursor_; }
    double crossfade_left() const { return crossfade_left_; }
    double duck_left() const { return duck_left_; }
    double tail_start_gain() const { return tail_gain_; }
    const std::string& tail_context() const { return tail_context_; }
    audio_backend::player_id music_player() const { return music_; }
    audio_backend::player_id music_tail_player() const { return music_tail_; }
    audio_backend::player_id engine_player(std::string_view loop) const;
    double engine_level(std::string_view loop) const;

signals:
    void levels_changed();
    void focused_changed(bool focused);

private:
    struct Engine {
        audio_backend::player_id player = -1;
        audio_backend::sample_id sample = -1;
        double level = 0.0;
        int target = 0;
    };

    // Starts the key's sound and returns the sample started, or -1 when refused.
    audio_backend::sample_id _start(std::string_view key);
    int _choose_voice(int priority) const;
    int _family_playing(std::string_view family) const;
    void _stop_result_voices();
    void _stop_all_voices();
    double _base_level(std::string_view context) const;
    double _blend() const;
    void _apply_music_levels();
    void _refresh_music();
    Engine* _engine(std::string_view loop);
    const Engine* _engine(std::string_view loop) const;
    bool _read_settings(const std::filesystem::path& path, double& effects, double& songs) const;
    void _attack_sound(const BattleEvent& event, std::span<const BattleUnit> units);
    bool _battle_heard(std::span<const BattleUnit> units, bool playing);
    void _engine_step(std::span<const BattleUnit> units);
    void _check_engines(std::span<const BattleUnit> units);

    std::unique_ptr<audio_backend> backend_;
    clock now_us_;
    std::vector<Voice> voices_;
    std::map<std::string, Engine, std::less<>> engines_;
    std::map<std::string, std::vector<audio_backend::sample_id>, std::less<>> samples_;
    audio_backend::player_id music_ = -1;
    audio_backend::player_id music_tail_ = -1;
    bool music_has_track_ = false;
    bool tail_has_track_ = false;

    double effects_volume_ = DEFAULT_EFFECTS;
    double music_volume_ = DEFAULT_MUSIC;
    bool paused_ = false;
    bool focused_ = true;

    std::map<std::string, std::int64_t, std::less<>> cooldowns_;
    std::map<std::string, std::int64_t, std::less<>> variant_cursor_;
    int cursor_ = 0;
    std::uint64_t frame_ = 0;
    std::uint64_t budget_frame_ = 0;
    int budget_starts_ = 0;

    std::string music_context_;
    std::string faction_ = "Aegis";
    double crossfade_left_ = 0.0;
    double tail_gain_ = 1.0;
    std::string tail_context_;
    double duck_left_ = 0.0;

    bool battle_active_ = false;
    std::unordered_map<std::int32_t, std::pair<int, int>> last_positions_;  // by uid
    std::int64_t engine_check_ = 0;  // ms of the next engine check
};

}  // namespace brevanox
