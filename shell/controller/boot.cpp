#include "shell/controller/boot.h"

#include "battle_view/core/units/unit_figure.h"
#include "battle_view/effect_shader_warmup.h"
#include "platform/core/package.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/platform_features.h"
#include "platform/qt/ui_factory.h"
#include "rules/catalogue/roster.h"
#include "rules/catalogue/supplied_army30.h"
#include "rules/maps/battlefields.h"
#include "rules/maps/map_data.h"
#include "rules/maps/supplied_maps32.h"
#include "rules/maps/triangular_maps42.h"
#include "platform/display/display_settings.h"
#include "shell/ui/holo_theme30.h"
#include "shell/ui/visual_style23.h"
#include "rules/maps/map_package.h"

#include <QElapsedTimer>
#include <QFont>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>
#include <QVariantList>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

Q_LOGGING_CATEGORY(brevanox_log, "brevanox")

namespace brevanox {

namespace {

// The threaded loader of the package.
class package_loader final : public boot_loader {
 public:
  resource_loader::request_id request(const std::string& path, resource_loader::kind what) override {
    return loader_.request(path, what);
  }
  resource_loader::status poll(resource_loader::request_id id) const override { return loader_.poll(id); }
  std::optional<resource_loader::resource> take(resource_loader::request_id id) override { return loader_.take(id); }

 private:
  resource_loader loader_;
};

bool ends_with(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

resource_loader::kind kind_of(const std::string& path) {
  if (path == boot::SKY) return resource_loader::kind::sky;
  if (ends_with(path, ".glb")) return resource_loader::kind::model;
  if (ends_with(path, ".png") || ends_with(path, ".jpg")) return resource_loader::kind::image;
  return resource_loader::kind::bytes;
}

}  // namespace

boot::boot(QQuickWindow& window, QQmlEngine& engine, frame_loop& loop, services_maker services, warmup warm,
           std::unique_ptr<boot_loader> loader, QObject* parent)
    : QObject(parent),
      settings_path(platform_features::data_file(display_settings::PATH)),
      window_(window),
      engine_(engine),
      loop_(loop),
      services_(std::move(services)),
      warmup_(warm ? std::move(warm) : warmup([&loop, &engine](QQuickItem* host, std::function<void()> done) {
        effect_shader_warmup::prepare(host, loop, engine, std::move(done));
      })),
      loader_(loader ? std::move(loader) : std::make_unique<package_loader>()),
      controls_(std::make_unique<ui_factory>(engine)) {
  setObjectName(QStringLiteral("Boot"));
}

boot::~boot() {
  if (frame_handle_) loop_.remove(frame_handle_);
  delete view_.data();
}

std::vector<std::string> boot::load_list(bool compatibility) {
  std::vector<std::string> list{MAIN_SCENE};
  if (!compatibility) list.emplace_back(SKY);
  for (const std::string_view id : roster::IDS) {
    for (const std::string& model : unit_figure::model_paths(id))
      if (std::find(list.begin(), list.end(), model) == list.end()) list.push_back(model);
    list.push_back(supplied_army30::portrait_path(id));
  }
  for (const char* set : {"rocky_gravel", "rusty_metal_03", "denim_fabric_05"})
    for (const char* file : {"albedo.jpg", "normal.png", "roughness.jpg"})
      list.push_back(std::string("assets/realism/") + set + "/" + file);
  return list;
}

void boot::start() {
  if (started_) return;
  started_ = true;
  // 1. The theme.
  controls_->set_theme(visual_style23::theme());
  // 2. The display profile, read once and applied.
  brevanox::display_settings profile;
  profile.read(settings_path);
  profile.apply_frame_limit(loop_);
  // 3. The one information line.
  qCInfo(brevanox_log, "DISPLAY PROFILE: compatibility=%s; frame_limit=%d; adapter=%s",
         profile.compatibility ? "true" : "false", profile.frame_limit(), qPrintable(platform_features::video_adapter()));
  // 4. The list.
  paths = load_list(profile.compatibility);
  // 5. The view: the logo, the label and the bar in a centred column.
  auto* view = new QQuickItem(window_.contentItem());
  view->setObjectName(QStringLiteral("BootScreen"));
  view_ = view;
  const Picture logo = holo_theme30::illustration(QStringLiteral("logo_large"));
  logo_size_ = logo.valid() ? QSizeF(logo.region.size()).scaled(QSizeF(520, 145), Qt::KeepAspectRatio) : QSizeF(520, 145);
  logo_ = controls_->picture(view, QRectF(QPointF(), logo_size_), logo.pixels(), QStringLiteral("BootLogo"));
  label = controls_->label(view, {0, 0, 100, 44}, QString(), 23, QStringLiteral("BootLabel"));
  if (label) {
    QFont font = visual_style23::arabic_font();
    font.setPixelSize(23);
    label->setProperty("font", font);
    label->setProperty("horizontalAlignment", static_cast<int>(Qt::AlignHCenter));
  }
  progress = controls_->progress_bar(view, {0, 0, 100, 8}, QStringLiteral("BootProgress"));
  connect(&window_, &QQuickWindow::widthChanged, this, &boot::_layout);
  connect(&window_, &QQuickWindow::heightChanged, this, &boot::_layout);
  _layout();
  // The rules' manifests are required too: a broken one stops the start here.
  maps_ = map_package::load(package::read);
  const std::pair<const std::string*, std::string_view> manifests[] = {
      {&maps_->sizes_error(), battlefields::MODELS_PATH},
      {&maps_->image_layouts_error(), supplied_maps32::MANIFEST_PATH},
      {&maps_->three_player_layouts_error(), triangular_maps42::MANIFEST_PATH},
  };
  for (const auto& [error, path] : manifests) {
    if (!error->empty()) {
      _fail(std::string(path));
      return;
    }
  }
  frame_handle_ = loop_.add(this, frame_loop::CONTROLLER, [this](double) { _poll(); });
  // 6. The first request.
  _request_next();
}

void boot::_layout() {
  if (!view_) return;
  const QSizeF area(window_.width(), window_.height());
  view_->setSize(area);
  const double top = area.height() / 2 - 150;
  const QSizeF logo = logo_size_.scaled(QSizeF(std::min(520.0, area.width() - 20), 145), Qt::KeepAspectRatio);
  if (logo_) {
    logo_->setPosition({(area.width() - logo.width()) / 2, top});
    logo_->setSize(logo);
  }
  if (label) {
    label->setPosition({10, top + 175});
    label->setSize({area.width() - 20, 44});
  }
  const double bar_width = std::min(420.0, area.width() - 60);
  if (progress) {
    progress->setPosition({(area.width() - bar_width) / 2, top + 235});
    progress->setSize({bar_width, 8});
  }
}

void boot::_request_next() {
  const auto count = static_cast<int>(paths.size());
  if (progress) progress->setProperty("value", count ? 100.0 * static_cast<double>(cursor) / count : 100.0);
  // All in: straight to the warm-up text, so "N / N" is never drawn.
  if (cursor == paths.size()) {
    _warm_up();
    return;
  }
  if (label)
    label->setProperty("text", QStringLiteral("تحميل ملفات اللعبة · %1 / %2").arg(cursor).arg(count));
  pending_ = loader_->request(paths[cursor], kind_of(paths[cursor]));
  if (pending_ == 0) _fail(paths[cursor]);
}

void boot::_poll() {
  // One request in flight at a time; within a frame's small budget the next
  // file is taken as soon as it is in, so that a fast disk is not held to one
  // file a frame.
  QElapsedTimer spent;
  spent.start();
  while (!failed && cursor < paths.size() && pending_ != 0) {
    const resource_loader::status status = loader_->poll(pending_);
    if (status == resource_loader::status::pending) {
      if (spent.elapsed() >= POLL_BUDGET_MS) return;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    if (status == resource_loader::status::failed) {
      _fail(paths[cursor]);
      return;
    }
    std::optional<resource_loader::resource> file = loader_->take(pending_);
    pending_ = 0;
    if (!file || (cursor == 0 && !_check_scene(file->bytes))) {
      _fail(paths[cursor]);
      return;
    }
    loaded.push_back(std::move(*file));
    ++cursor;
    _request_next();
  }
}

bool boot::_check_scene(const QByteArray& bytes) {
  scene_ = std::make_unique<QQmlComponent>(&engine_);
  const auto file = package::resolve(MAIN_SCENE);
  scene_->setData(bytes, file ? QUrl::fromLocalFile(QString::fromStdString(file->string())) : QUrl());
  return scene_->isReady();
}

void boot::_fail(const std::string& path) {
  failed = true;
  if (frame_handle_) loop_.remove(frame_handle_);
  frame_handle_ = 0;
  pending_ = 0;
  if (label) label->setProperty("text", QString::fromUtf8(FAILED_TEXT));
  qCCritical(brevanox_log, "Required local game resource failed: %s", path.c_str());
}

void boot::_warm_up() {
  if (warming_) return;
  warming_ = true;
  if (frame_handle_) loop_.remove(frame_handle_);
  frame_handle_ = 0;
  if (label) label->setProperty("text", QString::fromUtf8(WARMUP_TEXT));
  if (progress) progress->setVisible(false);
  // The warm-up may finish after the start-up screen has gone.
  const std::weak_ptr<int> alive = life_;
  auto run = [this, alive] {
    if (alive.expired()) return;
    warmup_(view_.data(), [this, alive] {
      if (!alive.expired()) _hand_over();
    });
  };
  // A headless display draws nothing, so there is no frame to wait for.
  if (platform_features::headless_display()) {
    run();
    return;
  }
  auto once = std::make_shared<QMetaObject::Connection>();
  *once = connect(&loop_, &frame_loop::frame_drawn, this, [once, run] {
    QObject::disconnect(*once);
    run();
  });
}

void boot::_hand_over() {
  if (controller_ || failed) return;
  controller_ = std::make_unique<main>(window_, engine_, loop_, services_ ? services_(maps_) : GameServices{});
  // The main scene's root item holds the controller's place in the window.
  if (QObject* scene = scene_ ? scene_->create() : nullptr) {
    scene->setParent(controller_.get());
    if (auto* item = qobject_cast<QQuickItem*>(scene)) {
      item->setParentItem(window_.contentItem());
      item->setZ(-1);
    }
  }
  controller_->settings_path = settings_path;
  // Every loaded file stays referenced for the whole run.
  QVariantList preloaded;
  preloaded.reserve(static_cast<qsizetype>(loaded.size()));
  for (const resource_loader::resource& file : loaded)
    preloaded.push_back(file.image.isNull() ? QVariant(file.bytes) : QVariant(file.image));
  controller_->setProperty("preloaded_assets", preloaded);
  controller_->start();
  loop_.call_end_of_frame(this, [this] {
    delete view_.data();
    loader_.reset();
    emit finished();
  });
}

}  // namespace brevanox
