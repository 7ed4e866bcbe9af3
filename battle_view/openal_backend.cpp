#include "battle_view/openal_backend.h"

#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "platform/core/package.h"

namespace brevanox {

namespace {

template <typename Fn>
Fn _proc(ALCdevice* device, const char* name) {
    // OpenAL hands extension entry points out as void pointers.
    return reinterpret_cast<Fn>(alcGetProcAddress(device, name));
}

std::vector<std::int16_t> _to_pcm16(std::span<const float> samples) {
    std::vector<std::int16_t> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        out[i] = static_cast<std::int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    }
    return out;
}

ALenum _format(int channels) { return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

void _buffer_data(ALuint buffer, int channels, int rate, std::span<const float> samples) {
    const std::vector<std::int16_t> pcm = _to_pcm16(samples);
    alBufferData(buffer, _format(channels), pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)),
                 rate);
}

// A context with OpenAL's own limiter off: ours sees the sum. Closes the
// device when the context cannot be made.
ALCcontext* _context_without_limiter(ALCdevice* device, std::vector<ALCint> attributes) {
    if (alcIsExtensionPresent(device, "ALC_SOFT_output_limiter") == ALC_TRUE) {
        attributes.insert(attributes.end(), {ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
    }
    attributes.push_back(0);
    ALCcontext* context = alcCreateContext(device, attributes.data());
    if (context == nullptr) alcCloseDevice(device);
    return context;
}

void _unqueue_all(ALuint source) {
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
}

}  // namespace

openal_backend::openal_backend(mode how)
    : mode_(how), limiter_(RATE, CHANNELS), scratch_(static_cast<std::size_t>(OUTPUT_FRAMES * CHANNELS)) {
    _open_mixer();
    if (mixer_ == nullptr || mode_ == mode::memory) return;
    _open_output();
    running_ = true;
    if (output_ != nullptr) {
        pump_ = std::thread([this] { _pump_output(); });
    } else {
        pump_ = std::thread([this] { _pump_silent(); });
    }
}

openal_backend::~openal_backend() { _close(); }

void openal_backend::_open_mixer() {
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE ||
        alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context") != ALC_TRUE) {
        return;
    }
    const auto open_loopback = _proc<LPALCLOOPBACKOPENDEVICESOFT>(nullptr, "alcLoopbackOpenDeviceSOFT");
    const auto format_supported =
        _proc<LPALCISRENDERFORMATSUPPORTEDSOFT>(nullptr, "alcIsRenderFormatSupportedSOFT");
    render_samples_ = _proc<render_fn>(nullptr, "alcRenderSamplesSOFT");
    set_thread_context_ = _proc<context_fn>(nullptr, "alcSetThreadContext");
    get_thread_context_ = _proc<get_context_fn>(nullptr, "alcGetThreadContext");
    if (!open_loopback || !format_supported || !render_samples_ || !set_thread_context_ || !get_thread_context_) return;

    ALCdevice* device = open_loopback(nullptr);
    if (device == nullptr) return;
    if (format_supported(device, RATE, ALC_STEREO_SOFT, ALC_FLOAT_SOFT) != ALC_TRUE) {
        alcCloseDevice(device);
        return;
    }
    // Plain stereo: no HRTF colouring of the mix.
    std::vector<ALCint> attributes{ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                   ALC_FREQUENCY, RATE};
    if (alcIsExtensionPresent(device, "ALC_SOFT_HRTF") == ALC_TRUE) {
        attributes.insert(attributes.end(), {ALC_HRTF_SOFT, ALC_FALSE});
    }
    ALCcontext* context = _context_without_limiter(device, std::move(attributes));
    if (context == nullptr) return;
    mixer_ = device;
    mixer_context_ = context;
    _bind();
    alDistanceModel(AL_NONE);
}

void openal_backend::_open_output() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) return;
    ALCcontext* context = _context_without_limiter(device, {ALC_FREQUENCY, RATE});
    if (context == nullptr) return;
    output_ = device;
    output_context_ = context;
    // Sources and buffers are made here, and from then on only the pump
    // thread touches this context.
    set_thread_context_(output_context_);
    alGenSources(1, &output_source_);
    alGenBuffers(OUTPUT_BUFFERS, output_buffers_.data());
    alSourcei(output_source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(output_source_, AL_ROLLOFF_FACTOR, 0.0f);
    _bind();
}

void openal_backend::_close() {
    running_ = false;
    if (pump_.joinable()) pump_.join();
    if (mixer_ == nullptr) return;
    _bind();
    for (Player& p : players_) {
        if (p.source == 0) continue;
        _unqueue_all(p.source);
        alDeleteSources(1, &p.source);
        if (p.stream) alDeleteBuffers(STREAM_BUFFERS, p.stream->buffers.data());
    }
    players_.clear();
    for (const Sample& s : samples_) {
        if (s.buffer != 0) alDeleteBuffers(1, &s.buffer);
    }
    samples_.clear();
    set_thread_context_(nullptr);
    alcDestroyContext(mixer_context_);
    alcCloseDevice(mixer_);
    mixer_ = nullptr;
    if (output_ != nullptr) {
        set_thread_context_(output_context_);
        _unqueue_all(output_source_);
        alDeleteSources(1, &output_source_);
        alDeleteBuffers(OUTPUT_BUFFERS, output_buffers_.data());
        set_thread_context_(nullptr);
        alcDestroyContext(output_context_);
        alcCloseDevice(output_);
        output_ = nullptr;
    }
}

bool openal_backend::_bind() const {
    if (mixer_ == nullptr) return false;
    if (get_thread_context_() != mixer_context_) set_thread_context_(mixer_context_);
    return true;
}

// ---- the mix ---------------------------------------------------------------------

void openal_backend::_mix(std::span<float> interleaved) {
    render_samples_(mixer_, interleaved.data(), static_cast<ALCsizei>(interleaved.size() / CHANNELS));
    limiter_.process(interleaved);
}

void openal_backend::render(std::span<float> interleaved) {
    if (mode_ != mode::memory || mixer_ == nullptr) {
        std::fill(interleaved.begin(), interleaved.end(), 0.0f);
        return;
    }
    // In slices, feeding the music streams between them as a frame would.
    constexpr std::size_t SLICE = 1024 * CHANNELS;
    for (std::size_t at = 0; at < interleaved.size(); at += SLICE) {
        _update_streams();
        _mix(interleaved.subspan(at, std::min(SLICE, interleaved.size() - at)));
    }
}

void openal_backend::_pump_output() {
    set_thread_context_(output_context_);
    for (ALuint buffer : output_buffers_) {
        _mix(scratch_);
        _buffer_data(buffer, CHANNELS, RATE, scratch_);
    }
    alSourceQueueBuffers(output_source_, OUTPUT_BUFFERS, output_buffers_.data());
    alSourcePlay(output_source_);
    while (running_) {
        ALint processed = 0;
        alGetSourcei(output_source_, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0; --processed) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(output_source_, 1, &buffer);
            _mix(scratch_);
            _buffer_data(buffer, CHANNELS, RATE, scratch_);
            alSourceQueueBuffers(output_source_, 1, &buffer);
        }
        ALint state = AL_STOPPED;
        alGetSourcei(output_source_, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) alSourcePlay(output_source_);  // after an underrun
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    set_thread_context_(nullptr);
}

void openal_backend::_pump_silent() {
    using steady = std::chrono::steady_clock;
    const auto start = steady::now();
    std::int64_t rendered = 0;
    while (running_) {
        const auto elapsed = std::chrono::duration<double>(steady::now() - start).count();
        const auto due = static_cast<std::int64_t>(elapsed * RATE);
        // After a long stall, skip ahead rather than rendering a burst.
        rendered = std::max(rendered, due - RATE / 4);
        while (rendered + OUTPUT_FRAMES <= due) {
            _mix(scratch_);
            rendered += OUTPUT_FRAMES;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// ---- samples -------------------------------------------------------------------

audio_backend::sample_id openal_backend::load_sample(std::string_view package_path) {
    if (!_bind()) return -1;
    const std::optional<std::filesystem::path> path = package::resolve(package_path);
    if (!path) return -1;
    const std::optional<DecodedAudio> audio = decode_audio_file(*path);
    if (!audio) return -1;
    Sample s;
    alGenBuffers(1, &s.buffer);
    _buffer_data(s.buffer, audio->channels, audio->rate, audio->samples);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &s.buffer);
        return -1;
    }
    s.seconds = audio->seconds();
    samples_.push_back(s);
    return static_cast<sample_id>(samples_.size()) - 1;
}

void openal_backend::forget_samples() {
    if (!_bind()) return;
    for (Player& p : players_) {
        if (p.source != 0 && !p.stream) _unqueue_all(p.source);
    }
    for (const Sample& s : samples_) alDeleteBuffers(1, &s.buffer);
    samples_.clear();
}

double openal_backend::sample_length(sample_id sample) const {
    if (sample < 0 || static_cast<std::size_t>(sample) >= samples_.size()) return 0.0;
    return samples_[static_cast<std::size_t>(sample)].seconds;
}

// ---- players -------------------------------------------------------------------

openal_backend::Player* openal_backend::_player(player_id id) {
    if (!_bind() || id < 0 || static_cast<std::size_t>(id) >= players_.size()) return nullptr;
    Player& p = players_[static_cast<std::size_t>(id)];
    return p.source != 0 ? &p : nullptr;
}

const openal_backend::Player* openal_backend::_player(player_id id) const {
    if (!_bind() || id < 0 || static_cast<std::size_t>(id) >= players_.size()) return nullptr;
    const Player& p = players_[static_cast<std::size_t>(id)];
    return p.source != 0 ? &p : nullptr;
}

audio_backend::player_id openal_backend::create_player() {
    Player p;
    if (_bind()) {
        alGenSources(1, &p.source);
        alSourcei(p.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(p.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(p.source, AL_ROLLOFF_FACTOR, 0.0f);
        if (alGetError() != AL_NO_ERROR) p.source = 0;
    }
    players_.push_back(std::move(p));
    return static_cast<player_id>(players_.size()) - 1;
}

void openal_backend::destroy_player(player_id id) {
    Player* p = _player(id);
    if (p == nullptr) return;
    _unqueue_all(p->source);
    alDeleteSources(1, &p->source);
    if (p->stream) alDeleteBuffers(STREAM_BUFFERS, p->stream->buffers.data());
    p->source = 0;
    p->stream.reset();
}

void openal_backend::play(player_id id, sample_id sample, bool loop) {
    Player* p = _player(id);
    if (p == nullptr || sample < 0 || static_cast<std::size_t>(sample) >= samples_.size()) return;
    if (p->stream) _stop_stream(*p);
    alSourceStop(p->source);
    alSourcei(p->source, AL_BUFFER, static_cast<ALint>(samples_[static_cast<std::size_t>(sample)].buffer));
    alSourcei(p->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(p->source);
}

void openal_backend::stop(player_id id) {
    Player* p = _player(id);
    if (p == nullptr) return;
    if (p->stream) {
        _stop_stream(*p);
    } else {
        alSourceStop(p->source);
    }
}

void openal_backend::set_paused(player_id id, bool paused) {
    Player* p = _player(id);
    if (p == nullptr || !active(id)) return;
    if (p->stream) p->stream->paused = paused;
    if (paused) {
        alSourcePause(p->source);
    } else {
        ALint state = AL_STOPPED;
        alGetSourcei(p->source, AL_SOURCE_STATE, &state);
        if (state == AL_PAUSED) alSourcePlay(p->source);
    }
}

bool openal_backend::active(player_id id) const {
    const Player* p = _player(id);
    if (p == nullptr) return false;
    if (p->stream) return p->stream->playing;
    ALint state = AL_STOPPED;
    alGetSourcei(p->source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
}

void openal_backend::set_volume_db(player_id id, double db) {
    if (Player* p = _player(id)) alSourcef(p->source, AL_GAIN, static_cast<ALfloat>(std::pow(10.0, db / 20.0)));
}

void openal_backend::set_pitch(player_id id, double pitch) {
    if (Player* p = _player(id)) alSourcef(p->source, AL_PITCH, static_cast<ALfloat>(std::clamp(pitch, 0.5, 2.0)));
}

// ---- music streams ---------------------------------------------------------------

bool openal_backend::set_stream(player_id id, std::string_view package_path) {
    Player* p = _player(id);
    if (p == nullptr) return false;
    if (!p->stream) {
        _unqueue_all(p->source);
        p->stream = std::make_unique<Stream>();
        alGenBuffers(STREAM_BUFFERS, p->stream->buffers.data());
    }
    _stop_stream(*p);
    const std::optional<std::filesystem::path> path = package::resolve(package_path);
    return path && p->stream->decoder.open(*path);
}

void openal_backend::play_stream(player_id id) {
    Player* p = _player(id);
    if (p == nullptr || !p->stream || !p->stream->decoder.is_open()) return;
    _stop_stream(*p);
    _start_stream(*p);
}

bool openal_backend::_fill(Stream& stream, ALuint buffer) {
    const int channels = stream.decoder.channels();
    std::vector<float> chunk(static_cast<std::size_t>(STREAM_FRAMES * channels));
    if (!stream.decoder.read(chunk)) return false;
    _buffer_data(buffer, channels, stream.decoder.rate(), chunk);
    return true;
}

void openal_backend::_start_stream(Player& p) {
    Stream& s = *p.stream;
    s.decoder.rewind();
    for (ALuint buffer : s.buffers) {
        if (!_fill(s, buffer)) return;
    }
    alSourcei(p.source, AL_LOOPING, AL_FALSE);
    alSourceQueueBuffers(p.source, STREAM_BUFFERS, s.buffers.data());
    alSourcePlay(p.source);
    s.playing = true;
    s.paused = false;
}

void openal_backend::_stop_stream(Player& p) {
    _unqueue_all(p.source);
    p.stream->playing = false;
    p.stream->paused = false;
}

void openal_backend::_update_streams() {
    for (Player& p : players_) {
        if (p.source == 0 || !p.stream || !p.stream->playing) continue;
        Stream& s = *p.stream;
        ALint processed = 0;
        alGetSourcei(p.source, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0; --processed) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(p.source, 1, &buffer);
            if (_fill(s, buffer)) alSourceQueueBuffers(p.source, 1, &buffer);
        }
        ALint state = AL_STOPPED;
        alGetSourcei(p.source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED && !s.paused) alSourcePlay(p.source);  // ran dry: go on
    }
}

void openal_backend::update() {
    if (_bind() && mode_ == mode::device) _update_streams();
}

}  // namespace brevanox
