// The generated sounds, decoded and measured: every file the manager loads
// exists, peaks below -1 dBFS, and each key sounds like what it names.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "battle_view/audio_file.h"
#include "battle_view/sound_keys.h"
#include "platform/core/package.h"

namespace brevanox {
namespace {

// One decibel below full scale as a linear amplitude: 10^(-1/20) is about 0.891, on the scale
// where a full-scale sample is 1.0.
const double MINUS_ONE_DB = std::pow(10.0, -1.0 / 20.0);

// A missing or undecodable file is recorded as a non-fatal failure and yields a
// default-constructed DecodedAudio, so a test's loop goes on to its next path. The package root is
// set on each call, which lets a test run alone or in any order.
DecodedAudio load(const std::string& package_path) {
    package::set_root(BREVANOX_ASSET_ROOT);
    const auto path = package::resolve(package_path);
    std::optional<DecodedAudio> audio = path ? decode_audio_file(*path) : std::nullopt;
    EXPECT_TRUE(audio.has_value()) << package_path;
    return audio.value_or(DecodedAudio{});
}

// Averages the channels of each frame. The fractions from and to pick a half-open range of frames,
// rounded down: 0.0 to 0.1 of 48000 frames is frames 0 to 4799.
std::vector<double> mono_of(const DecodedAudio& a, double from = 0.0, double to = 1.0) {
    // At least 1, because the channel count is the divisor below and audio without channels must
    // not divide by zero.
    const auto c = static_cast<std::size_t>(std::max(1, a.channels));
    const std::size_t frames = a.frames();
    const auto first = static_cast<std::size_t>(from * static_cast<double>(frames));
    const auto last = static_cast<std::size_t>(to * static_cast<double>(frames));
    std::vector<double> out;
    for (std::size_t f = first; f < last; ++f) {
        double sum = 0.0;
        // Samples are interleaved, so frame f starts at f * c; in stereo, frame 3 is samples 6 and
        // 7.
        for (std::size_t k = 0; k < c; ++k) sum += static_cast<double>(a.samples[f * c + k]);
        out.push_back(sum / static_cast<double>(c));
    }
    return out;
}

// Magnitudes of the Hann-windowed signal, zero-padded to a power of two.
std::vector<double> spectrum(const std::vector<double>& x, std::size_t& n) {
    // The padded length goes back through n because callers need it to turn a bin into a
    // frequency: bin i lies at i * rate / n Hz. 1000 samples give n = 1024; empty input leaves n =
    // 1 and an empty result.
    n = 1;
    while (n < x.size()) n *= 2;
    std::vector<std::complex<double>> a(n);
    for (std::size_t i = 0; i < x.size(); ++i) {
        // The window spans x.size(), not n, so it fades the real signal and not the padding. It
        // rises from 0 at the first sample to 1 in the middle; without it the cut edges of a slice
        // would spread energy over unrelated bins.
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(x.size()));
        a[i] = x[i] * w;
    }
    // Reorders the input by bit-reversed index, which the in-place passes below depend on. j
    // counts upwards with its bits mirrored: for n = 8, i = 3 (011) meets j = 6 (110). Swapping
    // only when i < j keeps a pair from being swapped back.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Each pass joins neighbouring transforms of len / 2 points into one of len points, until a
    // single transform covers all n. The half length has to be finished before it is joined, so
    // len must grow from 2.
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1.0;
            // w is the rotation for position k and starts again at 1 in each block. Both inputs
            // are copied to u and v first, since the two writes replace them.
            for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
    // The input is real, so the upper half of the transform mirrors the lower one and is dropped.
    std::vector<double> mag(n / 2);
    for (std::size_t i = 0; i < n / 2; ++i) mag[i] = std::abs(a[i]);
    return mag;
}

// The mean frequency weighted by magnitude, used as a measure of brightness. Equal magnitudes at
// bins 10 and 30 give bin 20, which is 937.5 Hz at a rate of 48000 with n = 1024. Pure silence
// gives 0 / 0, a NaN that fails every bound it is compared with.
double centroid_hz(const DecodedAudio& a) {
    std::size_t n = 0;
    const std::vector<double> mag = spectrum(mono_of(a), n);
    double weighted = 0.0, total = 0.0;
    for (std::size_t i = 0; i < mag.size(); ++i) {
        weighted += mag[i] * static_cast<double>(i);
        total += mag[i];
    }
    return weighted / total * a.rate / static_cast<double>(n);
}

// The strongest frequency within a part of the sound (fractions of its length).
double dominant_hz(const DecodedAudio& a, double from, double to) {
    std::size_t n = 0;
    const std::vector<double> mag = spectrum(mono_of(a, from, to), n);
    // Bin 0 is the constant offset, not a tone, so the search starts at 1. On a tie the lower
    // frequency stays.
    std::size_t best = 1;
    for (std::size_t i = 1; i < mag.size(); ++i) {
        if (mag[i] > mag[best]) best = i;
    }
    return static_cast<double>(best) * a.rate / static_cast<double>(n);
}

// Looks at the raw samples of every channel, not at mono_of, where opposite channels would cancel
// and hide a peak.
double peak(const DecodedAudio& a) {
    double top = 0.0;
    for (float v : a.samples) top = std::max(top, std::fabs(static_cast<double>(v)));
    return top;
}

// How long a sound is heard: up to the end of its last 10 ms window whose RMS
// is within 40 dB of its loudest window (trailing near-silence does not count).
double audible_seconds(const DecodedAudio& a) {
    const std::vector<double> s = mono_of(a);
    const auto window = static_cast<std::size_t>(a.rate / 100);
    std::vector<double> rms;
    // Only whole windows are measured, 480 frames each at 48000 Hz; a shorter remainder at the end
    // is left out.
    for (std::size_t at = 0; at + window <= s.size(); at += window) {
        double sum = 0.0;
        for (std::size_t i = at; i < at + window; ++i) sum += s[i] * s[i];
        rms.push_back(std::sqrt(sum / static_cast<double>(window)));
    }
    double loudest = 0.0;
    for (double v : rms) loudest = std::max(loudest, v);
    std::size_t heard = 0;
    for (std::size_t i = 0; i < rms.size(); ++i) {
        // 40 dB down is a factor of 0.01 in amplitude. heard is one past the window's index, so it
        // marks the window's end: a last loud window at index 24 gives 25 * 480 / 48000 = 0.25 s.
        // The strict comparison leaves an all-zero sound at 0.
        if (rms[i] > loudest * 0.01) heard = i + 1;
    }
    return static_cast<double>(heard * window) / static_cast<double>(a.rate);
}

TEST(SoundAssets, EveryFileExistsAndPeaksBelowMinusOneDb) {
    std::vector<std::string> paths;
    for (const auto& spec : sound_keys::KEYS) {
        for (const std::string& p : sound_keys::sample_paths(spec)) paths.push_back(p);
    }
    for (std::string_view loop : sound_keys::LOOPS) paths.push_back(sound_keys::loop_path(loop));
    for (std::string_view context : sound_keys::MUSIC_CONTEXTS) paths.push_back(sound_keys::music_path(context));
    for (const std::string& p : paths) {
        const DecodedAudio a = load(p);
        EXPECT_GT(a.frames(), 0u) << p;
        EXPECT_EQ(a.rate, 48000) << p;
        EXPECT_LT(peak(a), MINUS_ONE_DB) << p;
        EXPECT_GT(peak(a), 0.3) << p;  // not silent
    }
}

// Every variant of a key: how long it is heard and where its spectrum sits
// (0 leaves a bound out). Gunfire is short and bright, blasts long and low.
TEST(SoundAssets, LengthsAndBrightnessFitWhatTheyName) {
    struct Case {
        const char* key;
        double min_seconds;
        double max_seconds;
        double min_hz;
        double max_hz;
    };
    const Case cases[] = {
        {"pick", 0.02, 0.12, 0, 0},          {"rifle", 0.1, 0.4, 3000, 0},      {"carbine", 0.1, 0.4, 3000, 0},
        {"burst_rifle", 0.2, 0.6, 3000, 0},  {"machinegun", 0.3, 0.8, 3000, 0}, {"laser_pulse", 0.1, 0.6, 0, 0},
        {"impact", 0.2, 0.8, 0, 2500},       {"rocket_impact", 0.5, 1.5, 0, 1000},
        {"explosion", 1.5, 3.0, 0, 1000},    {"destruction", 1.2, 3.0, 0, 1000}, {"crash", 1.2, 3.0, 0, 1000},
        {"artillery", 1.5, 3.0, 0, 1500},    {"heavy_cannon", 1.0, 2.5, 0, 1500},
        {"win", 1.0, 2.5, 0, 0},             {"lose", 1.0, 2.5, 0, 0},          {"match_win", 1.5, 4.0, 0, 0},
        {"match_lose", 1.5, 4.0, 0, 0},      {"level_up", 0.6, 2.0, 0, 0},
    };
    for (const Case& c : cases) {
        // find_key's result is dereferenced directly, so every key in the table above must be
        // known to sound_keys.
        for (const std::string& path : sound_keys::sample_paths(*sound_keys::find_key(c.key))) {
            const DecodedAudio a = load(path);
            const double s = audible_seconds(a);
            EXPECT_GE(s, c.min_seconds) << path;
            EXPECT_LE(s, c.max_seconds) << path;
            const double hz = centroid_hz(a);
            if (c.min_hz > 0) {
                EXPECT_GE(hz, c.min_hz) << path;
            }
            if (c.max_hz > 0) {
                EXPECT_LE(hz, c.max_hz) << path;
            }
        }
    }
    // Loops and music are held to their full decoded length, not the audible one used for the
    // effects.
    for (std::string_view loop : sound_keys::LOOPS) EXPECT_GE(load(sound_keys::loop_path(loop)).seconds(), 1.0);
    for (std::string_view context : sound_keys::MUSIC_CONTEXTS) {
        const DecodedAudio music = load(sound_keys::music_path(context));
        EXPECT_EQ(music.channels, 2) << context;
        EXPECT_GE(music.seconds(), 10.0) << context;
        EXPECT_LE(music.seconds(), 40.0) << context;
    }
}

// Compares every bright variant with every dark one, so the dullest gunshot must still lie more
// than an octave above the brightest blast. A blast centred at 1200 Hz requires all gunfire to be
// above 2400 Hz.
TEST(SoundAssets, GunfireIsBrighterThanBlasts) {
    const char* bright[] = {"rifle", "carbine", "burst_rifle", "machinegun", "sniper", "marksman"};
    const char* dark[] = {"explosion", "artillery", "heavy_cannon", "tank", "destruction"};
    const auto centroids = [](const auto& keys) {
        std::vector<std::pair<std::string, double>> out;
        for (const char* key : keys) {
            for (const std::string& path : sound_keys::sample_paths(*sound_keys::find_key(key))) {
                out.emplace_back(path, centroid_hz(load(path)));
            }
        }
        return out;
    };
    // Computed once outside the loop, so the blasts are not decoded and transformed again for each
    // gunfire variant.
    const auto dark_centroids = centroids(dark);
    for (const auto& [path, hz] : centroids(bright)) {
        for (const auto& [dark_path, dark_hz] : dark_centroids) {
            EXPECT_GT(hz, 2.0 * dark_hz) << path << " vs " << dark_path;
        }
    }
}

TEST(SoundAssets, WinJinglesRiseAndDefeatsFall) {
    struct Case {
        const char* key;
        bool rises;
    };
    const Case cases[] = {{"win", true}, {"match_win", true}, {"level_up", true}, {"lose", false}, {"match_lose", false}};
    for (const Case& c : cases) {
        // Only the first variant of each key is measured.
        const DecodedAudio a = load(sound_keys::sample_paths(*sound_keys::find_key(c.key)).front());
        const double start = dominant_hz(a, 0.0, 0.1);
        const double end = dominant_hz(a, 0.5, 0.7);
        // The factor 1.3, about four and a half semitones, demands a clear change of pitch. From a
        // start of 500 Hz a rising jingle must pass 650 Hz and a falling one must drop below about
        // 385 Hz.
        if (c.rises) {
            EXPECT_GT(end, start * 1.3) << c.key << ": " << start << " -> " << end;
        } else {
            EXPECT_LT(end, start / 1.3) << c.key << ": " << start << " -> " << end;
        }
    }
}

// Playback of a loop jumps from its last sample to its first, and a jump larger than the
// waveform's own steps can be heard as a click.
TEST(SoundAssets, EngineLoopsJoinWithoutASeam) {
    for (std::string_view loop : sound_keys::LOOPS) {
        const DecodedAudio a = load(sound_keys::loop_path(loop));
        const std::vector<double> s = mono_of(a);
        // The loop's own steepest step sets the limit, with 1% of slack: 0.05 inside allows up to
        // 0.0505 at the join.
        double largest_step = 0.0;
        for (std::size_t i = 1; i < s.size(); ++i) largest_step = std::max(largest_step, std::fabs(s[i] - s[i - 1]));
        // The step from the last frame back to the first is no bigger than any inside.
        EXPECT_LE(std::fabs(s.front() - s.back()), largest_step * 1.01) << loop;
    }
}

}  // namespace
}  // namespace brevanox
