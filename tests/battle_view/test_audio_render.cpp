// The manager on the real OpenAL backend, rendered into memory through the
// loopback device with the generated sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "battle_view/openal_backend.h"
#include "battle_view/sound.h"
#include "platform/core/package.h"

namespace brevanox {
namespace {

constexpr double FRAME = 1.0 / 60.0;
constexpr std::size_t FRAME_SAMPLES = openal_backend::RATE / 60 * openal_backend::CHANNELS;

struct LoopbackTest : ::testing::Test {
    std::int64_t now_us = 1'000'000;
    openal_backend* al = nullptr;
    std::unique_ptr<sound> manager;
    std::vector<float> out;  // everything rendered so far

    void SetUp() override {
        package::set_root(BREVANOX_ASSET_ROOT);
        auto backend = std::make_unique<openal_backend>(openal_backend::mode::memory);
        if (!backend->mixing()) GTEST_SKIP() << "OpenAL Soft without the loopback device";
        al = backend.get();
        manager = std::make_unique<sound>(std::move(backend), [this] { return now_us; });
    }
    // Renders one frame's audio, then runs the manager's frame update.
    void frame() {
        const std::size_t at = out.size();
        out.resize(at + FRAME_SAMPLES);
        al->render(std::span<float>(out).subspan(at));
        now_us += 16'667;
        manager->process(FRAME);
    }
    void frames(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / FRAME); ++i) frame();
    }
    float peak(std::size_t from = 0) const {
        float top = 0.0f;
        for (std::size_t i = from; i < out.size(); ++i) top = std::max(top, std::fabs(out[i]));
        return top;
    }
    double rms(std::size_t from, std::size_t to) const {
        double sum = 0.0;
        for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(out[i]) * static_cast<double>(out[i]);
        return std::sqrt(sum / static_cast<double>(to - from));
    }
    int active_voices() const {
        int n = 0;
        for (int i = 0; i < sound::VOICE_COUNT; ++i) n += al->active(manager->voice(i).player) ? 1 : 0;
        return n;
    }
};

TEST_F(LoopbackTest, ManyLoudVoicesStayAtOrBelowMinusOneDb) {
    manager->set_levels(1.0, 1.0);
    manager->set_music("Aegis", "battle");
    for (std::string_view loop : sound::LOOPS) {
        manager->start_engine(loop);
        manager->set_engine_target(loop, true);
    }
    const char* keys[] = {"explosion", "crash",  "tank",     "heavy_cannon", "artillery", "medium_cannon",
                          "flak",      "rifle",  "sniper",   "light_cannon", "autocannon", "machinegun",
                          "destruction", "impact", "rocket", "heavy_rocket"};
    int most = 0;
    for (int f = 0; f < 90; ++f) {
        for (const char* key : keys) manager->play(key);
        most = std::max(most, active_voices());
        frame();
    }
    EXPECT_EQ(most, sound::VOICE_COUNT);
    const float ceiling = static_cast<float>(std::pow(10.0, -1.0 / 20.0));
    EXPECT_LE(peak(), ceiling);
    EXPECT_GT(peak(), 0.9f * ceiling);  // loud enough that the limiter had work
}

TEST_F(LoopbackTest, VoicesEndWithTheirSampleAndFreeTheirFamily) {
    manager->play("rocket");
    now_us += 200'000;
    manager->play("salvo");
    now_us += 200'000;
    manager->play("jet");
    EXPECT_EQ(active_voices(), 2);  // the launch family is full
    frames(0.1);
    EXPECT_EQ(active_voices(), 2);
    frames(1.5);  // both launches have ended
    EXPECT_EQ(active_voices(), 0);
    EXPECT_GT(peak(), 0.05f);
    manager->play("jet");
    EXPECT_EQ(active_voices(), 1);
}

TEST_F(LoopbackTest, MusicStreamsPastItsEndWithoutAGap) {
    manager->set_levels(0.0, 1.0);
    manager->set_music("Aegis", "battle");
    frames(17.0);  // the battle loop is 15 s long
    const std::size_t window = openal_backend::RATE / 2 * openal_backend::CHANNELS;
    for (std::size_t at = window * 2; at + window <= out.size(); at += window) {
        EXPECT_GT(rms(at, at + window), 0.02) << "silence at " << at / openal_backend::CHANNELS;
    }
    EXPECT_TRUE(al->active(manager->music_player()));
}

TEST_F(LoopbackTest, PauseSilencesAndResumeGoesOn) {
    manager->set_music("Aegis", "menu");
    frames(1.0);
    manager->set_paused(true);
    frame();  // the limiter's short delay drains
    const std::size_t paused_from = out.size();
    frames(0.5);
    EXPECT_EQ(peak(paused_from), 0.0f);
    manager->set_paused(false);
    const std::size_t resumed_from = out.size();
    frames(0.5);
    EXPECT_GT(rms(resumed_from, out.size()), 0.01);
}

}  // namespace
}  // namespace brevanox
