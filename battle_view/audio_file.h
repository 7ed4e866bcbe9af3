#pragma once
// Decoding of packaged WAV and Ogg Vorbis files through libsndfile: whole
// files for effect samples, and a looping reader for streamed music.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

struct sf_private_tag;

namespace brevanox {

struct DecodedAudio {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved, full scale ±1

    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    double seconds() const { return rate > 0 ? static_cast<double>(frames()) / rate : 0.0; }
};

// Mono or stereo files up to max_seconds long; empty when missing, unreadable,
// empty or of another shape.
std::optional<DecodedAudio> decode_audio_file(const std::filesystem::path& path, double max_seconds = 60.0);

// Reads a mono or stereo file from its start, wrapping to the start at its end.
class looping_decoder {
public:
    looping_decoder() = default;
    ~looping_decoder();
    looping_decoder(const looping_decoder&) = delete;
    looping_decoder& operator=(const looping_decoder&) = delete;

    bool open(const std::filesystem::path& path);
    bool is_open() const { return file_ != nullptr; }
    int rate() const { return rate_; }
    int channels() const { return channels_; }
    void rewind();
    // Fills the whole span (interleaved) and returns false only when the file
    // yields nothing at all.
    bool read(std::span<float> out);

private:
    sf_private_tag* file_ = nullptr;
    int rate_ = 0;
    int channels_ = 0;
};

}  // namespace brevanox
