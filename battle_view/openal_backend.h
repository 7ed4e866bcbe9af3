#pragma once
// The audio backend on OpenAL Soft. Every player is a source of a loopback
// device that mixes into memory; the mix goes through our own -1 dB limiter
// and is then queued on one streaming source of the real output device.
// Without an output device the mix is still rendered in real time and thrown
// away, so sounds end when they should and the rules behave the same. In
// memory mode nothing runs on its own: the caller renders the limited mix
// (tests, offline checks).
#include <AL/al.h>
#include <AL/alc.h>

#include <array>
#include <atomic>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "battle_view/audio_backend.h"
#include "battle_view/audio_file.h"
#include "battle_view/peak_limiter.h"

namespace brevanox {

class openal_backend final : public audio_backend {
public:
    enum class mode { device, memory };
    static constexpr int RATE = 48000;
    static constexpr int CHANNELS = 2;

    explicit openal_backend(mode how = mode::device);
    ~openal_backend() override;
    openal_backend(const openal_backend&) = delete;
    openal_backend& operator=(const openal_backend&) = delete;

    // The loopback mixer is running; false when OpenAL Soft lacks it, and then
    // every call does nothing.
    bool mixing() const { return mixer_ != nullptr; }
    // A real output device is open.
    bool has_output() const { return output_ != nullptr; }

    // Memory mode only: renders the next interleaved stereo frames, limited.
    void render(std::span<float> interleaved);

    sample_id load_sample(std::string_view package_path) override;
    void forget_samples() override;
    double sample_length(sample_id sample) const override;
    player_id create_player() override;
    void destroy_player(player_id player) override;
    void play(player_id player, sample_id sample, bool loop) override;
    bool set_stream(player_id player, std::string_view package_path) override;
    void play_stream(player_id player) override;
    void stop(player_id player) override;
    void set_paused(player_id player, bool paused) override;
    bool active(player_id player) const override;
    void set_volume_db(player_id player, double db) override;
    void set_pitch(player_id player, double pitch) override;
    void update() override;

private:
    static constexpr int STREAM_BUFFERS = 4;
    static constexpr int STREAM_FRAMES = 8192;
    static constexpr int OUTPUT_BUFFERS = 4;
    static constexpr int OUTPUT_FRAMES = 768;

    struct Sample {
        ALuint buffer = 0;
        double seconds = 0.0;
    };
    struct Stream {
        looping_decoder decoder;
        std::array<ALuint, STREAM_BUFFERS> buffers{};
        bool playing = false;
        bool paused = false;
    };
    struct Player {
        ALuint source = 0;
        std::unique_ptr<Stream> stream;
    };

    bool _bind() const;
    Player* _player(player_id id);
    const Player* _player(player_id id) const;
    void _open_mixer();
    void _open_output();
    void _close();
    void _mix(std::span<float> interleaved);
    bool _fill(Stream& stream, ALuint buffer);
    void _start_stream(Player& p);
    void _stop_stream(Player& p);
    void _update_streams();
    void _pump_output();
    void _pump_silent();

    using render_fn = void (*)(ALCdevice*, ALCvoid*, ALCsizei);
    using context_fn = ALCboolean (*)(ALCcontext*);
    using get_context_fn = ALCcontext* (*)();

    mode mode_;
    render_fn render_samples_ = nullptr;
    context_fn set_thread_context_ = nullptr;
    get_context_fn get_thread_context_ = nullptr;
    ALCdevice* mixer_ = nullptr;
    ALCcontext* mixer_context_ = nullptr;
    ALCdevice* output_ = nullptr;
    ALCcontext* output_context_ = nullptr;
    ALuint output_source_ = 0;
    std::array<ALuint, OUTPUT_BUFFERS> output_buffers_{};

    peak_limiter limiter_;
    std::vector<float> scratch_;
    std::vector<Sample> samples_;
    std::vector<Player> players_;
    std::thread pump_;
    std::atomic<bool> running_{false};
};

}  // namespace brevanox
