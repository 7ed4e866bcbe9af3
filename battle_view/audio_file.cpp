#include "battle_view/audio_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brevanox {

namespace {

SNDFILE* _open(const std::filesystem::path& path, SF_INFO& info) {
    info = {};
    // Opened without blocking and checked on the descriptor, so a FIFO or a
    // device under a sound's name is refused instead of waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);  // takes the descriptor over
    if (file == nullptr) return nullptr;
    if ((info.channels != 1 && info.channels != 2) || info.samplerate < 8000 || info.samplerate > 192000 ||
        info.frames <= 0) {
        sf_close(file);
        return nullptr;
    }
    return file;
}

}  // namespace

std::optional<DecodedAudio> decode_audio_file(const std::filesystem::path& path, double max_seconds) {
    SF_INFO info;
    SNDFILE* file = _open(path, info);
    if (file == nullptr) return std::nullopt;
    if (static_cast<double>(info.frames) > max_seconds * info.samplerate) {
        sf_close(file);
        return std::nullopt;
    }
    DecodedAudio out;
    out.rate = info.samplerate;
    out.channels = info.channels;
    out.samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t got = sf_readf_float(file, out.samples.data(), info.frames);
    sf_close(file);
    if (got <= 0) return std::nullopt;
    out.samples.resize(static_cast<std::size_t>(got) * static_cast<std::size_t>(info.channels));
    return out;
}

looping_decoder::~looping_decoder() {
    if (file_ != nullptr) sf_close(file_);
}

bool looping_decoder::open(const std::filesystem::path& path) {
    if (file_ != nullptr) sf_close(file_);
    SF_INFO info;
    file_ = _open(path, info);
    rate_ = file_ ? info.samplerate : 0;
    channels_ = file_ ? info.channels : 0;
    return file_ != nullptr;
}

void looping_decoder::rewind() {
    if (file_ != nullptr) sf_seek(file_, 0, SEEK_SET);
}

bool looping_decoder::read(std::span<float> out) {
    if (file_ == nullptr || channels_ <= 0) return false;
    const auto channels = static_cast<std::size_t>(channels_);
    std::size_t done = 0;
    bool wrapped = false;
    while (done < out.size()) {
        const auto want = static_cast<sf_count_t>((out.size() - done) / channels);
        const sf_count_t got = sf_readf_float(file_, out.data() + done, want);
        if (got > 0) {
            done += static_cast<std::size_t>(got) * channels;
            wrapped = false;
            continue;
        }
        if (wrapped) return false;  // nothing even right after the start
        sf_seek(file_, 0, SEEK_SET);
        wrapped = true;
    }
    return true;
}

}  // namespace brevanox
