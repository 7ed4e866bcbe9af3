#pragma once
// An audio backend that only records what the manager asks of it, and a clock
// the test moves by hand.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "battle_view/audio_backend.h"
#include "battle_view/sound.h"

namespace brevanox::testing {

class fake_audio final : public audio_backend {
public:
    struct Player {
        bool alive = true;
        bool active = false;
        bool paused = false;
        bool loop = false;
        sample_id sample = -1;
        std::string stream;
        double db = 0.0;
        double pitch = 1.0;
        int starts = 0;  // play() and play_stream() calls
    };

    // Paths that fail to load, and per-path lengths in seconds (default 0.5).
    std::set<std::string, std::less<>> missing;
    std::map<std::string, double, std::less<>> lengths;

    std::vector<std::string> sample_paths;  // by sample id
    std::vector<Player> players;            // by player id
    std::vector<std::string> played;        // package path of every sample started, in order
    int updates = 0;

    sample_id load_sample(std::string_view path) override {
        if (missing.count(path) != 0) return -1;
        sample_paths.emplace_back(path);
        return static_cast<sample_id>(sample_paths.size()) - 1;
    }
    void forget_samples() override { sample_paths.clear(); }
    double sample_length(sample_id sample) const override {
        if (sample < 0 || sample >= static_cast<sample_id>(sample_paths.size())) return 0.0;
        const auto it = lengths.find(sample_paths[static_cast<std::size_t>(sample)]);
        return it == lengths.end() ? 0.5 : it->second;
    }
    player_id create_player() override {
        players.emplace_back();
        return static_cast<player_id>(players.size()) - 1;
    }
    void destroy_player(player_id p) override { at(p).alive = false; }
    void play(player_id p, sample_id sample, bool loop) override {
        Player& pl = at(p);
        pl.sample = sample;
        pl.loop = loop;
        pl.active = true;
        pl.paused = false;
        ++pl.starts;
        if (sample >= 0 && sample < static_cast<sample_id>(sample_paths.size())) played.push_back(sample_path(sample));
    }
    bool set_stream(player_id p, std::string_view path) override {
        at(p).stream = std::string(path);
        return missing.count(path) == 0;
    }
    void play_stream(player_id p) override {
        Player& pl = at(p);
        pl.active = true;
        pl.paused = false;
        ++pl.starts;
    }
    void stop(player_id p) override {
        at(p).active = false;
        at(p).paused = false;
    }
    void set_paused(player_id p, bool paused) override {
        if (at(p).active) at(p).paused = paused;
    }
    bool active(player_id p) const override { return players[static_cast<std::size_t>(p)].active; }
    void set_volume_db(player_id p, double db) override { at(p).db = db; }
    void set_pitch(player_id p, double pitch) override { at(p).pitch = pitch; }
    void update() override { ++updates; }

    Player& at(player_id p) { return players[static_cast<std::size_t>(p)]; }
    const std::string& sample_path(sample_id s) const { return sample_paths[static_cast<std::size_t>(s)]; }
    // The sample a player last started, as its package path.
    std::string playing_path(player_id p) const {
        const Player& pl = players[static_cast<std::size_t>(p)];
        return pl.sample < 0 ? std::string() : sample_path(pl.sample);
    }
};

// A manager over a fake backend and a clock the test moves.
struct sound_rig {
    std::int64_t now_us = 1'000'000;
    fake_audio* audio = nullptr;  // owned by the manager
    std::unique_ptr<sound> manager;

    explicit sound_rig(std::unique_ptr<fake_audio> backend = std::make_unique<fake_audio>()) {
        audio = backend.get();
        manager = std::make_unique<sound>(std::move(backend), [this] { return now_us; });
    }
    void advance_ms(std::int64_t ms) { now_us += ms * 1000; }
    // One frame: time passes, then the manager's frame update runs.
    void frame(double seconds) {
        now_us += static_cast<std::int64_t>(seconds * 1e6);
        manager->process(seconds);
    }
    fake_audio::Player& voice(int i) { return audio->at(manager->voice(i).player); }
    int voices_playing(std::string_view key) const {
        int n = 0;
        for (int i = 0; i < sound::VOICE_COUNT; ++i) {
            const sound::Voice& v = manager->voice(i);
            if (v.sound_key == key && audio->active(v.player)) ++n;
        }
        return n;
    }
    int voices_active() const {
        int n = 0;
        for (int i = 0; i < sound::VOICE_COUNT; ++i) n += audio->active(manager->voice(i).player) ? 1 : 0;
        return n;
    }
};

}  // namespace brevanox::testing
