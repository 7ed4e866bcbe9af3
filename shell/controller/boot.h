#pragma once
// The start-up screen: applies the display profile, loads every packaged
// file the battles need one at a time with a count and a bar, warms the
// battle effects up and hands over to the game controller, which it makes
// from the packaged main scene. A file that fails to load, or is not a
// valid resource of its kind, stops the start for good with one message.
#include "platform/qt/resource_loader.h"
#include "shell/controller/main.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QQmlComponent;
class QQmlEngine;
class QQuickWindow;

namespace brevanox {

class frame_loop;
class MapData;
class ui_factory;

// What boot asks of the threaded loader; tests put a scripted one in.
class boot_loader {
 public:
  virtual ~boot_loader() = default;
  virtual resource_loader::request_id request(const std::string& path, resource_loader::kind what) = 0;
  virtual resource_loader::status poll(resource_loader::request_id id) const = 0;
  virtual std::optional<resource_loader::resource> take(resource_loader::request_id id) = 0;
};

class boot : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* MAIN_SCENE = "assets/scenes/main.qml";
  static constexpr const char* SKY = "assets/realism/quarry_cloudy.hdr";
  static constexpr const char* FAILED_TEXT = "تعذّر تحميل ملف من اللعبة. أعد تثبيت النسخة.";
  static constexpr const char* WARMUP_TEXT = "تهيئة مؤثرات القتال…";
  // Main-loop time a frame may spend waiting for the file in flight.
  static constexpr int POLL_BUDGET_MS = 8;

  // Draws the battle effects once under `host`, then calls `done`; without
  // one, the battle effects' own warm-up.
  using warmup = std::function<void(QQuickItem* host, std::function<void()> done)>;
  // The controller's services, made on the map data the start-up checked.
  using services_maker = std::function<GameServices(std::shared_ptr<const MapData> maps)>;

  boot(QQuickWindow& window, QQmlEngine& engine, frame_loop& loop, services_maker services, warmup warm = {},
       std::unique_ptr<boot_loader> loader = {}, QObject* parent = nullptr);
  ~boot() override;
  boot(const boot&) = delete;
  boot& operator=(const boot&) = delete;

  // The load list for a display profile, in load order.
  static std::vector<std::string> load_list(bool compatibility);

  // Entering the tree: profile, list, view and the first request.
  void start();

  // Fields.
  std::vector<std::string> paths;
  std::vector<resource_loader::resource> loaded;
  std::size_t cursor = 0;
  QPointer<QQuickItem> label;
  QPointer<QQuickItem> progress;
  bool failed = false;
  std::filesystem::path settings_path;

  // The start-up screen's own item; gone once the controller has taken over.
  QQuickItem* view() const { return view_.data(); }
  // The game controller, once handed over.
  main* controller() const { return controller_.get(); }
  bool handed_over() const { return static_cast<bool>(controller_); }

 signals:
  void finished();

 private:
  void _layout();
  void _request_next();
  void _poll();
  void _fail(const std::string& path);
  bool _check_scene(const QByteArray& bytes);
  void _warm_up();
  void _hand_over();

  QQuickWindow& window_;
  QQmlEngine& engine_;
  frame_loop& loop_;
  services_maker services_;
  warmup warmup_;
  std::unique_ptr<boot_loader> loader_;
  std::unique_ptr<ui_factory> controls_;
  std::shared_ptr<const MapData> maps_;
  std::unique_ptr<QQmlComponent> scene_;
  QPointer<QQuickItem> view_;
  std::unique_ptr<main> controller_;
  resource_loader::request_id pending_ = 0;
  std::uint64_t frame_handle_ = 0;
  bool warming_ = false;
  bool started_ = false;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
  QPointer<QQuickItem> logo_;
  QSizeF logo_size_;
};

}  // namespace brevanox
