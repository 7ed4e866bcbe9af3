// The OpenAL backend on a real output device, or on none: either way sounds
// start and end in real time and nothing fails.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "battle_view/openal_backend.h"
#include "battle_view/sound.h"
#include "platform/core/package.h"

namespace brevanox {
namespace {

// Plays "pick" and waits (briefly) for the voice to finish on its own.
void pick_ends_in_real_time() {
    package::set_root(BREVANOX_ASSET_ROOT);
    auto backend = std::make_unique<openal_backend>();
    if (!backend->mixing()) GTEST_SKIP() << "OpenAL Soft without the loopback device";
    openal_backend* al = backend.get();
    sound manager(std::move(backend));
    manager.set_music("Aegis", "menu");
    manager.play("pick");
    const auto voice = manager.voice(0).player;
    EXPECT_TRUE(al->active(voice));
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (al->active(voice) && std::chrono::steady_clock::now() < give_up) {
        manager.process(0.01);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(al->active(voice));
    EXPECT_TRUE(al->active(manager.music_player()));
}

// ALSOFT_DRIVERS is read once per process, so each case runs in a child.
TEST(AudioDevice, NoOutputDeviceRunsSilently) {
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "no_such_driver", 1);
            {
                openal_backend probe;
                if (probe.has_output()) std::exit(3);
            }
            pick_ends_in_real_time();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(AudioDevice, NullDeviceTakesTheMix) {
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "null", 1);
            {
                openal_backend probe;
                if (!probe.has_output()) std::exit(3);
            }
            pick_ends_in_real_time();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace brevanox
