// Threaded loading polled by request: a request is done with its data or
// failed, never done without data.
#include "platform/core/package.h"
#include "platform/qt/resource_loader.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDeadlineTimer>
#include <QImage>
#include <QThread>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace brevanox {
namespace {

using status = resource_loader::status;

status settle(const resource_loader& loader, resource_loader::request_id id) {
  const QDeadlineTimer deadline(5000);
  while (loader.poll(id) == status::pending && !deadline.hasExpired()) QThread::msleep(1);
  return loader.poll(id);
}

class ResourceLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::path(BREVANOX_ASSET_ROOT).parent_path() / "test-loader" /
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "assets");
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(QColor(200, 10, 30));
    ASSERT_TRUE(image.save(QString::fromStdString((root_ / "assets/red.png").string())));
    std::ofstream(root_ / "assets/broken.png") << "not a picture";
    std::ofstream(root_ / "assets/notes.txt") << "hello";
    package::set_root(root_);
  }
  void TearDown() override { package::set_root(BREVANOX_ASSET_ROOT); }

  std::filesystem::path root_;
};

TEST_F(ResourceLoader, LoadsBytesAndPicturesOneRequestAtATime) {
  resource_loader loader;
  const auto text = loader.request("assets/notes.txt");
  const auto picture = loader.request("assets/red.png", resource_loader::kind::image);
  ASSERT_NE(text, 0u);
  ASSERT_NE(picture, 0u);
  EXPECT_NE(text, picture);

  ASSERT_EQ(settle(loader, text), status::done);
  const auto bytes = loader.take(text);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->bytes, QByteArray("hello"));
  EXPECT_TRUE(bytes->image.isNull());
  EXPECT_EQ(bytes->path, "assets/notes.txt");
  // Taken once: afterwards the request is gone, which is no success.
  EXPECT_FALSE(loader.take(text));
  EXPECT_EQ(loader.poll(text), status::failed);

  ASSERT_EQ(settle(loader, picture), status::done);
  const auto red = loader.take(picture);
  ASSERT_TRUE(red);
  EXPECT_EQ(red->image.size(), QSize(4, 2));
  EXPECT_EQ(red->image.pixelColor(1, 1), QColor(200, 10, 30));
}

TEST_F(ResourceLoader, FailuresAreReportedFailedNeverDone) {
  resource_loader loader;
  const auto missing = loader.request("assets/missing.png", resource_loader::kind::image);
  const auto broken = loader.request("assets/broken.png", resource_loader::kind::image);
  const auto folder = loader.request("assets");
  for (const auto id : {missing, broken, folder}) {
    ASSERT_NE(id, 0u);
    EXPECT_EQ(settle(loader, id), status::failed);
    EXPECT_FALSE(loader.take(id));
  }
  // The same broken file is fine as plain bytes.
  const auto raw = loader.request("assets/broken.png");
  EXPECT_EQ(settle(loader, raw), status::done);

  // Paths that can never name a packaged file are refused outright.
  for (const char* path : {"", "/etc/hostname", "../outside.txt", "assets/../../x"}) {
    EXPECT_EQ(loader.request(path), 0u) << path;
  }
  EXPECT_EQ(loader.poll(0), status::failed);
  EXPECT_EQ(loader.poll(12345), status::failed);
}

// A FIFO under a packaged name fails at once instead of stalling the worker,
// so the requests queued behind it still complete.
TEST_F(ResourceLoader, AFifoFailsWithoutStallingTheQueue) {
  ASSERT_EQ(::mkfifo((root_ / "assets/pipe.png").c_str(), 0600), 0);
  resource_loader loader;
  const auto pipe = loader.request("assets/pipe.png", resource_loader::kind::image);
  const auto after = loader.request("assets/notes.txt");
  ASSERT_NE(pipe, 0u);
  EXPECT_EQ(settle(loader, pipe), status::failed);
  EXPECT_EQ(settle(loader, after), status::done);
}

TEST_F(ResourceLoader, StopsCleanlyWithRequestsInFlight) {
  auto loader = std::make_unique<resource_loader>();
  std::vector<resource_loader::request_id> ids;
  for (int i = 0; i < 50; ++i) ids.push_back(loader->request("assets/red.png", resource_loader::kind::image));
  // While the worker runs, every request is waiting or done with its picture.
  for (const auto id : ids) {
    ASSERT_NE(id, 0u);
    EXPECT_NE(loader->poll(id), status::failed);
  }
  const auto first = settle(*loader, ids.front());
  ASSERT_EQ(first, status::done);
  EXPECT_EQ(loader->take(ids.front())->image.size(), QSize(4, 2));
  loader.reset();  // joins the worker with most requests still queued
  // A loader made afterwards serves as before.
  resource_loader again;
  const auto id = again.request("assets/red.png", resource_loader::kind::image);
  EXPECT_EQ(settle(again, id), status::done);
}

}  // namespace
}  // namespace brevanox
