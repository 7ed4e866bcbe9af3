// The frame loop: fixed order, deferred and end-of-frame calls, frame-time
// timers, and callbacks of retired owners that never run.
#include "platform/qt/frame_loop.h"
#include "support_app.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace brevanox {
namespace {

using log_t = std::vector<std::string>;

TEST(FrameLoop, RunsCallbacksByOrderKeyThenRegistrationWithTheFrameTime) {
  frame_loop loop;
  QObject owner;
  log_t log;
  std::vector<double> times;
  const auto note = [&](std::string name) {
    return [&log, &times, name](double dt) {
      log.push_back(name);
      times.push_back(dt);
    };
  };
  loop.add(&owner, frame_loop::ROOM, note("room"));
  loop.add(&owner, frame_loop::SERVICES, note("services"));
  loop.add(&owner, frame_loop::STAGE, note("stage"));
  loop.add(&owner, frame_loop::CONTROLLER, note("controller"));
  loop.add(&owner, frame_loop::AUDIO, note("audio"));
  loop.add(&owner, frame_loop::BOARD, note("board"));
  loop.add(&owner, frame_loop::CONTROLLER, note("controller2"));

  loop.advance(0.25);
  EXPECT_EQ(log, (log_t{"controller", "controller2", "board", "stage", "audio", "services", "room"}));
  EXPECT_EQ(times, std::vector<double>(7, 0.25));
  EXPECT_EQ(loop.frames(), 1u);

  // Bad frame times count as nothing.
  times.clear();
  loop.advance(-1.0);
  loop.advance(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(times, std::vector<double>(14, 0.0));
  EXPECT_DOUBLE_EQ(loop.elapsed(), 0.25);

  EXPECT_EQ(loop.add(nullptr, 0, [](double) {}), 0u);
  EXPECT_EQ(loop.add(&owner, 0, {}), 0u);
}

TEST(FrameLoop, ChangesDuringAFrameTakeEffectAtTheRightTime) {
  frame_loop loop;
  QObject owner;
  log_t log;
  frame_loop::handle late = 0;
  frame_loop::handle victim = 0;
  loop.add(&owner, frame_loop::CONTROLLER, [&](double) {
    log.push_back("first");
    if (late == 0) late = loop.add(&owner, frame_loop::CONTROLLER, [&](double) { log.push_back("late"); });
    loop.remove(victim);
  });
  victim = loop.add(&owner, frame_loop::BOARD, [&](double) { log.push_back("victim"); });
  const auto self = std::make_shared<frame_loop::handle>();
  *self = loop.add(&owner, frame_loop::STAGE, [&, self](double) {
    log.push_back("once");
    loop.remove(*self);  // removing itself while it runs
  });

  loop.advance(0.1);
  EXPECT_EQ(log, (log_t{"first", "once"}));  // added this frame: from the next frame on
  log.clear();
  loop.advance(0.1);
  EXPECT_EQ(log, (log_t{"first", "late"}));
}

TEST(FrameLoop, DeferredRunNextFrameFirstAndEndOfFrameRunsLast) {
  frame_loop loop;
  QObject owner;
  log_t log;
  loop.add(&owner, frame_loop::BOARD, [&](double) {
    log.push_back("frame");
    if (loop.frames() == 1) {
      loop.call_deferred(&owner, [&] { log.push_back("deferred"); });
      loop.call_end_of_frame(&owner, [&] {
        log.push_back("end");
        loop.call_end_of_frame(&owner, [&] { log.push_back("end2"); });
      });
    }
  });
  loop.advance(0.1);
  EXPECT_EQ(log, (log_t{"frame", "end", "end2"}));
  log.clear();
  loop.advance(0.1);
  EXPECT_EQ(log, (log_t{"deferred", "frame"}));

  // Queued between frames: both belong to the next frame.
  log.clear();
  loop.call_end_of_frame(&owner, [&] { log.push_back("end"); });
  loop.call_deferred(&owner, [&] { log.push_back("deferred"); });
  loop.advance(0.1);
  EXPECT_EQ(log, (log_t{"deferred", "frame", "end"}));
}

TEST(FrameLoop, TimersCountFrameTimeAndFireOnceInDeadlineOrder) {
  frame_loop loop;
  QObject owner;
  log_t log;
  loop.start_timer(&owner, 0.30, [&] { log.push_back("slow"); });
  loop.start_timer(&owner, 0.25, [&] { log.push_back("fast"); });
  const auto stopped = loop.start_timer(&owner, 0.1, [&] { log.push_back("stopped"); });
  loop.remove(stopped);

  loop.advance(0.2);
  EXPECT_TRUE(log.empty());
  loop.advance(0.2);  // both ran out in this frame: the earlier deadline first
  EXPECT_EQ(log, (log_t{"fast", "slow"}));
  loop.advance(10.0);
  EXPECT_EQ(log.size(), 2u);

  // Two timers due in one frame: the first stops the second.
  log.clear();
  frame_loop::handle second = 0;
  loop.start_timer(&owner, 0.1, [&] {
    log.push_back("first");
    loop.remove(second);
  });
  second = loop.start_timer(&owner, 0.2, [&] { log.push_back("second"); });
  loop.advance(1.0);
  EXPECT_EQ(log, (log_t{"first"}));

  // A zero timer started inside a frame fires in the next one.
  log.clear();
  const auto driver = loop.add(&owner, frame_loop::BOARD, [&](double) {
    if (log.empty()) loop.start_timer(&owner, 0.0, [&] { log.push_back("zero"); });
    log.push_back("frame");
  });
  loop.advance(0.0);
  EXPECT_EQ(log, (log_t{"frame"}));
  loop.advance(0.0);
  EXPECT_EQ(log, (log_t{"frame", "zero", "frame"}));
  loop.remove(driver);
}

TEST(FrameLoop, RetiredOwnersLateCallbacksDoNothing) {
  frame_loop loop;
  QObject keeper;
  auto retired = std::make_unique<QObject>();
  QObject* doomed = retired.get();
  log_t log;

  // The owner queues its late work and dies in the middle of a frame,
  // before its own per-frame callback's turn.
  loop.add(&keeper, frame_loop::CONTROLLER, [&](double) {
    log.push_back("keeper");
    if (!retired) return;
    loop.call_deferred(doomed, [&] { log.push_back("deferred"); });
    loop.start_timer(doomed, 0.05, [&] { log.push_back("timer"); });
    loop.call_end_of_frame(doomed, [&] { log.push_back("end"); });
    retired.reset();
  });
  loop.add(doomed, frame_loop::BOARD, [&](double) { log.push_back("board"); });
  loop.add(&keeper, frame_loop::ROOM, [&](double) { log.push_back("room"); });

  loop.advance(0.1);
  loop.advance(0.1);
  EXPECT_EQ(log, (log_t{"keeper", "room", "keeper", "room"}));
}

TEST(FrameLoop, PausedSubtreesStandStillUntilResumed) {
  frame_loop loop;
  QObject holder;
  auto* page = new QObject(&holder);
  auto* control = new QObject(page);
  QObject elsewhere;
  log_t log;
  loop.add(control, frame_loop::CONTROLLER, [&](double) { log.push_back("control"); });
  loop.add(&elsewhere, frame_loop::BOARD, [&](double) { log.push_back("elsewhere"); });
  loop.start_timer(page, 0.15, [&] { log.push_back("timer"); });
  loop.set_processing(&holder, false);
  loop.call_deferred(control, [&] { log.push_back("deferred"); });

  loop.advance(0.1);
  loop.advance(0.1);
  EXPECT_EQ(log, (log_t{"deferred", "elsewhere", "elsewhere"}));

  log.clear();
  loop.set_processing(&holder, true);
  loop.advance(0.1);  // the timer kept its time: 0.05 left
  EXPECT_EQ(log, (log_t{"control", "elsewhere"}));
  loop.advance(0.1);
  EXPECT_EQ(log, (log_t{"control", "elsewhere", "timer", "control", "elsewhere"}));
}

TEST(FrameLoop, WindowDriverRunsFramesAndReportsDrawnFrames) {
  test::ui_host host;
  QSignalSpy drawn(&host.loop, &frame_loop::frame_drawn);
  ASSERT_TRUE(host.show({360, 640}));
  EXPECT_TRUE(host.wait_until([&] { return host.loop.frames() >= 3 && drawn.count() >= 2; }));

  // Capped at 10 a second: never more frames than the time allows (plus the
  // one already asked for); a busy machine only makes them fewer.
  host.loop.set_frame_limit(10);
  QTest::qWait(150);
  const auto before = host.loop.frames();
  QElapsedTimer clock;
  clock.start();
  QTest::qWait(500);
  const auto allowed = static_cast<std::uint64_t>(clock.elapsed() / 100) + 2;
  EXPECT_LE(host.loop.frames() - before, allowed);
  EXPECT_TRUE(host.wait_until([&] { return host.loop.frames() > before + allowed; })) << "frames stopped";
}

}  // namespace
}  // namespace brevanox
