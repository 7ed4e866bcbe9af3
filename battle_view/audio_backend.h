#pragma once
// What the audio manager needs from a sound engine: decoded samples, players
// that play one sample (once or looped) or stream one music track, and
// per-player volume, pitch and pause. The manager's rules sit on top of this,
// so they run against a fake in tests and against OpenAL in the game.
#include <string_view>

namespace brevanox {

class audio_backend {
public:
    using sample_id = int;  // -1: no sample
    using player_id = int;

    virtual ~audio_backend() = default;

    // Decodes a packaged WAV or Ogg Vorbis file whole; -1 when missing or unreadable.
    virtual sample_id load_sample(std::string_view package_path) = 0;
    virtual void forget_samples() = 0;
    // Length in seconds at the sample's own rate; 0 for an unknown id.
    virtual double sample_length(sample_id sample) const = 0;

    virtual player_id create_player() = 0;
    virtual void destroy_player(player_id player) = 0;

    // Starts the sample from its first frame, cutting off whatever the player had.
    virtual void play(player_id player, sample_id sample, bool loop) = 0;
    // Puts a looped music track on the player (streamed from the package) without
    // starting it; false when the track cannot be opened.
    virtual bool set_stream(player_id player, std::string_view package_path) = 0;
    // Starts the player's track from its beginning.
    virtual void play_stream(player_id player) = 0;

    virtual void stop(player_id player) = 0;
    // Pause holds the position; a paused player is still active.
    virtual void set_paused(player_id player, bool paused) = 0;
    // Started and not yet finished or stopped; paused counts as active.
    virtual bool active(player_id player) const = 0;

    virtual void set_volume_db(player_id player, double db) = 0;
    virtual void set_pitch(player_id player, double pitch) = 0;

    // Once per frame on the main loop: keeps music streams fed.
    virtual void update() = 0;
};

}  // namespace brevanox
