#include "shell/controller/main.h"

#include "battle_view/arena.h"
#include "battle_view/core/ground/realistic_materials.h"
#include "shell/controller/screen_input_gate.h"
#include "battle_view/sound.h"
#include "platform/qt/dialog_registry.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/platform_features.h"
#include "platform/qt/ui_factory.h"
#include "platform/qt/ui_root.h"
#include "rules/catalogue/supplied_army30.h"
#include "shell/menus/asset_credits.h"
#include "shell/layout/desktop_layout33.h"
#include "shell/battle/level_notice.h"
#include "shell/menus/menu_pages.h"
#include "shell/menus/profile_screen.h"
#include "shell/profile/profile_badge.h"
#include "shell/layout/safe_layout.h"
#include "shell/ui/golden_theme.h"
#include "shell/ui/visual_style23.h"
#include "shell/layout/ui_experience.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>

#include <algorithm>
#include <chrono>
#include <utility>

namespace brevanox {

namespace {

const QStringList OWN_BACK_SCREENS = {"about",   "asset_credits", "cloud_profile", "friends",
                                      "account", "epic_friends",  "profile",       "online_wait"};
constexpr const char* FEEDBACK = "assets/ui/feedback31/";

bool is_window(const QObject* node) {
  return node && !node->isWidgetType() && !qobject_cast<const QQuickItem*>(node) &&
         node->metaObject()->indexOfProperty("opened") >= 0;
}

}  // namespace

main::main(QQuickWindow& window, QQmlEngine& engine, frame_loop& loop, GameServices services, QObject* parent)
    : QObject(parent),
      save_path(platform_features::data_file(SAVE_FILE)),
      settings_path(platform_features::data_file(brevanox::display_settings::PATH)),
      display_settings(std::make_shared<brevanox::display_settings>(platform_features::has_feature("android"))),
      profile_path(platform_features::data_file(PROFILE_FILE)),
      window_(window),
      engine_(engine),
      loop_(loop),
      services_(std::move(services)) {
  setObjectName(QStringLiteral("Main"));
  input_gate = std::make_unique<screen_input_gate>(window_, [this] { return loop_.driving(); });
  profile = std::make_unique<PlayerProfile>(platform_features::data_folder());
  online_wired = services_.online != nullptr || services_.make_online != nullptr;
  cloud_screen_wired = services_.cloud_screen != nullptr;
  online = services_.online ? std::move(services_.online) : std::make_unique<online_link>();
  profile_cloud = services_.cloud ? std::move(services_.cloud) : std::make_unique<cloud_link>();
  profile_cloud_ui = services_.cloud_screen ? std::move(services_.cloud_screen) : std::make_unique<cloud_screen_link>();
  maps = services_.maps;
  if (!services_.clock) {
    const auto started = std::chrono::steady_clock::now();
    services_.clock = [started] {
      return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    };
  }
  _register_flow_pages();
  menu_pages::install(*this);
  asset_credits::install(*this);
  page_builders[QStringLiteral("profile")] = [](main& game) {
    if (auto* screen_ui = qobject_cast<brevanox::profile_ui*>(game.profile_ui.data())) screen_ui->build();
  };
}

main::~main() {
  for (auto& entry : navigation_pages) _free_holder(entry.holder);
  // The shared sky lives as long as the controller: a new one builds afresh.
  realistic_materials::release_environment();
}

QQuickItem* main::ui() const { return root_ ? root_->item() : nullptr; }

QSizeF main::size() const { return QSizeF(window_.width(), window_.height()); }

bool main::mobile() const { return platform_features::has_feature("mobile"); }

void main::start() {
  // 1. The theme every atom takes.
  controls_ = std::make_unique<ui_factory>(engine_);
  controls_->set_theme(visual_style23::theme());
  // 2. The UI root; every control entering it queues a layout pass.
  root_ = std::make_unique<ui_root>(window_);
  ui()->installEventFilter(this);
  // 3. Sound.
  std::unique_ptr<audio_backend> backend = services_.audio ? services_.audio() : nullptr;
  if (backend) {
    sound = new brevanox::sound(std::move(backend), {}, this);
    sound->setObjectName(QStringLiteral("Sound"));
    sound->load_settings(settings_path);
    loop_.add(sound, frame_loop::AUDIO, [s = sound](double dt) { s->process(dt); });
  }
  // 4. Display settings and the frame limit.
  display_settings->read(settings_path);
  display_settings->apply_frame_limit(loop_);
  // 5. Page motion.
  ui_experience = new brevanox::ui_experience(*this);
  // 6. Closing is ours to handle.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  window_.installEventFilter(this);
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &main::_application_state);
  // 7. A legacy saved match, only for the default save file.
  if (!save_path.empty() && save_path == platform_features::data_file(SAVE_FILE) && services_.migrate_legacy)
    services_.migrate_legacy(platform_features::data_file(LEGACY_SAVE_FILE), save_path);
  // 8. Menu music.
  if (sound) sound->set_music("Aegis", "menu");
  // 9. Every unit's portrait.
  _fill_unit_textures();
  // 10. The profile.
  if (save_path.empty()) profile_path.clear();
  profile->path = profile_path;
  profile->read();
  // 11. The profile screen, holding the controller weakly.
  profile_ui = new brevanox::profile_ui(*this);
  // 12. Fitting, now and on every resize.
  root_->set_area([this](const QSizeF&) {
    QRectF usable(QPointF(), size());
    const QRect safe = platform_features::safe_area(&window_);
    const double px_w = window_.width() * window_.devicePixelRatio();
    const double px_h = window_.height() * window_.devicePixelRatio();
    if (mobile() && px_w > 0 && px_h > 0 && safe.width() > 0 && safe.height() > 0) {
      const double sx = size().width() / px_w;
      const double sy = size().height() / px_h;
      usable = QRectF(safe.x() * sx, safe.y() * sy, safe.width() * sx, safe.height() * sy);
    }
    return safe_layout::fit(usable);
  });
  connect(root_.get(), &ui_root::fitted, this, [this] {
    _queue_layout();
    window_.setColor(INK);
    window_.update();
  });
  _resize();
  // 13. Online play, made with the controller.
  if (services_.make_online) {
    if (std::unique_ptr<online_link> made = services_.make_online(*this)) online = std::move(made);
  }
  // 14.-15. The cloud backup and the cached Epic identity; the cloud's
  // links answer "nothing" until their services exist.
  _wire_profile_cloud();
  // 16. The level-up watcher, for the whole run.
  new milestones(*this);
  // 17. Home.
  show_home();
}

void main::_fill_unit_textures() {
  for (const std::string_view id : roster::IDS) {
    const QString packaged = QString::fromStdString(supplied_army30::portrait_path(id));
    QImage picture = holo_theme30::texture(packaged);
    if (picture.isNull()) {
      const std::string_view fallback = roster::get_unit(id).portrait;
      if (!fallback.empty()) picture = holo_theme30::texture(QString::fromUtf8(fallback.data(), static_cast<int>(fallback.size())));
    }
    unit_textures[std::string(id)] = picture;
  }
}

// Screens ---------------------------------------------------------------

void main::_clear(const QString& new_screen) {
  ++result_presentation_token;
  _park_board();
  if (input_gate) input_gate->screen_built();
  _update_navigation(new_screen);
  // A stale formation dialog must not act on another screen.
  std::vector<QObject*> dialogs;
  for (const char* name : {"FieldWorkshop", "ReinforceDialog", "PurchaseRevisionConfirm"})
    if (QObject* d = dialog_named(QString::fromLatin1(name))) dialogs.push_back(d);
  _retire_ui(dialogs);
  if (new_screen != QLatin1String("formation")) building_walls = false;
  if (sound) {
    sound->stop_battle();
    sound->stop_engines();
    sound->stop_effect_voices();
    sound->set_paused(false);
  }
  screen = new_screen;
  _reset_screen_handles();
  if (QQuickItem* root = ui()) {
    std::vector<QObject*> left;
    for (QObject* child : root->children())
      if ((qobject_cast<QQuickItem*>(child) || is_window(child)) && !_kept(child)) left.push_back(child);
    _retire_ui(left);
  }
  _add_backdrop(new_screen);
  if (ui_experience) ui_experience->open_page(new_screen);
}

void main::_park_board() {
  auto* board = qobject_cast<brevanox::arena*>(arena.data());
  if (!board) return;
  if (board == kept_board.data()) {
    board->park();
    return;
  }
  board->result_presentation = false;
  board->retire_presentation();
}

bool main::_kept(const QObject* child) const { return child != nullptr && child == kept_board.data(); }

void main::_reset_screen_handles() {
  arena.clear();
  battle_clock.clear();
  pause_button.clear();
  shop.clear();
}

void main::_add_backdrop(const QString& new_screen) {
  if (!ui() || new_screen == QLatin1String("formation") || new_screen == QLatin1String("battle") ||
      new_screen == QLatin1String("round_result"))
    return;
  const bool home = new_screen == QLatin1String("home");
  const QRectF whole(QPointF(), ui()->size());
  const QString backdrop_path = QString::fromLatin1(FEEDBACK) + (home ? "home.png" : "landscape.png");
  QQuickItem* backdrop =
      holo_theme30::image(*controls_, ui(), holo_theme30::whole(backdrop_path), whole, QStringLiteral("MenuBackdrop"));
  if (backdrop) {
    backdrop->setProperty("picture_path", backdrop_path);
    backdrop->setAcceptedMouseButtons(Qt::NoButton);
  }
  QQuickItem* shade = controls_->picture(ui(), whole, holo_theme30::texture(QString::fromLatin1(FEEDBACK) + "shade.svg"),
                                         QStringLiteral("MenuShade"));
  if (shade) {
    shade->setProperty("fillMode", 0);  // stretched
    shade->setOpacity(home ? 0.48 : 1.0);
    shade->setAcceptedMouseButtons(Qt::NoButton);
  }
}

void main::_free_holder(QQuickItem* holder) {
  if (!holder) return;
  holder->setVisible(false);
  loop_.set_processing(holder, false);
  QPointer<QQuickItem> guard(holder);
  loop_.call_end_of_frame(this, [guard] {
    if (guard) guard->deleteLater();
  });
}

void main::_update_navigation(const QString& new_screen) {
  if (new_screen == screen) return;
  QString focus;
  if (ui_experience)
    if (QQuickItem* focused = ui_experience->focused_control()) focus = ui_experience::path_of(ui(), focused);
  if (!MENU_PAGES.contains(new_screen)) {
    for (auto& entry : navigation_pages) _free_holder(entry.holder);
    navigation_pages.clear();
    return;
  }
  if (MENU_PAGES.contains(screen)) {
    for (auto it = navigation_pages.begin(); it != navigation_pages.end();) {
      if (it->screen == new_screen) {
        _free_holder(it->holder);
        it = navigation_pages.erase(it);
      } else {
        ++it;
      }
    }
    auto* holder = new QQuickItem();
    holder->setParent(this);
    holder->setObjectName(QStringLiteral("NavigationPage"));
    holder->setVisible(false);
    loop_.set_processing(holder, false);
    if (QQuickItem* root = ui()) {
      const auto children = root->children();
      for (QObject* child : children) {
        if (_kept(child)) continue;
        if (auto* item = qobject_cast<QQuickItem*>(child)) {
          item->setParentItem(holder);
          item->setParent(holder);
        } else if (is_window(child)) {
          child->setParent(holder);
        }
      }
    }
    navigation_pages.push_back({screen, holder, focus});
  } else if (screen == QLatin1String("home") || screen == QLatin1String("online_wait")) {
    navigation_pages.push_back({screen, nullptr, focus});
  }
  while (static_cast<int>(navigation_pages.size()) > NAVIGATION_LIMIT) {
    _free_holder(navigation_pages.front().holder);
    navigation_pages.erase(navigation_pages.begin());
  }
}

void main::_previous_menu() {
  if (navigation_pages.empty()) {
    show_home();
    return;
  }
  const NavigationEntry entry = navigation_pages.back();
  navigation_pages.pop_back();
  if (entry.screen == QLatin1String("home")) {
    show_home();
    if (ui_experience) ui_experience->open_page(screen, entry.focus);
    return;
  }
  if (entry.screen == QLatin1String("online_wait")) {
    const nlohmann::json& state = online->last_state();
    const auto connected = room_number(state, "connected", 1, 4, 1);
    std::string format = online->format();
    if (state.contains("format") && state["format"].is_string()) format = state["format"].get<std::string>();
    online->waiting(QStringLiteral("بانتظار اللاعبين · %1 / %2").arg(connected).arg(match_format::count(format)));
    if (ui_experience) ui_experience->open_page(screen, entry.focus);
    return;
  }
  if (!entry.holder) {
    show_page(entry.screen);
    return;
  }
  if (QQuickItem* root = ui()) {
    std::vector<QObject*> left;
    for (QObject* child : root->children())
      if ((qobject_cast<QQuickItem*>(child) || is_window(child)) && !_kept(child)) left.push_back(child);
    _retire_ui(left);
  }
  screen = entry.screen;
  _reset_screen_handles();
  QQuickItem* holder = entry.holder;
  const auto children = holder->children();
  for (QObject* child : children) {
    if (auto* item = qobject_cast<QQuickItem*>(child)) {
      item->setParentItem(ui());
      item->setParent(ui());
    } else if (is_window(child)) {
      child->setParent(ui());
    }
  }
  holder->deleteLater();
  _queue_layout();
  if (ui_experience) ui_experience->open_page(screen, entry.focus);
}

void main::show_page(const QString& id) {
  _clear(id);
  if (const auto it = page_builders.find(id); it != page_builders.end()) {
    it->second(*this);
    return;
  }
  // Until the page's own module lands: its top bar and a blank page.
  _topbar(true);
  if (OWN_BACK_SCREENS.contains(id)) _button(QStringLiteral("رجوع"), {568, 22, 122, 52}, [this] { request_back(); }, false, QStringLiteral("Home"));
}

void main::show_profile() {
  if (auto* screen_ui = qobject_cast<brevanox::profile_ui*>(profile_ui.data()))
    screen_ui->render();
  else
    show_page(QStringLiteral("profile"));
}

void main::open_url(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty() ||
      (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
    return;
  if (services_.open_url)
    services_.open_url(url);
  else
    QDesktopServices::openUrl(url);
}

void main::profile_updated() {
  if (profile_cloud) profile_cloud->mark_dirty();
  if (screen == QLatin1String("home")) show_home();
}

std::string main::identity_file(const std::string& identity) {
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(identity), QCryptographicHash::Sha256).toHex();
  return "player-profile-epic-" + digest.left(24).toStdString() + ".json";
}

void main::switch_profile_identity(const std::string& identity) {
  if (identity == profile_identity) {
    _rebind_profile_cloud(identity, false);
    return;
  }
  profile_identity = identity;
  for (auto& entry : navigation_pages) _free_holder(entry.holder);
  navigation_pages.clear();
  if (profile_path.empty()) return;
  profile->path = identity.empty() ? profile_path : profile_path.parent_path() / identity_file(identity);
  profile->read();
  _rebind_profile_cloud(identity, true);
}

QObject* main::dialog_named(const QString& name) const {
  QQuickItem* root = ui();
  return root ? root->findChild<QObject*>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

void main::request_back() {
  if (!ui()) return;
  if (dialog_registry::close_newest()) return;
  auto* board = qobject_cast<brevanox::arena*>(arena.data());
  if (screen == QLatin1String("round_result") && board && board->result_presentation) {
    if (services_.finish_round_presentation)
      services_.finish_round_presentation(*this, last_round_winner, result_presentation_token);
    else
      _finish_round_presentation(last_round_winner, result_presentation_token, arena);
  }
  if (QObject* report = ui()->findChild<QObject*>(QStringLiteral("RoundReport"), Qt::FindDirectChildrenOnly)) {
    if (!QMetaObject::invokeMethod(report, "close")) _retire_ui({report});
    return;
  }
  if (QObject* cinematic = ui()->findChild<QObject*>(QStringLiteral("ResultCinematic"), Qt::FindDirectChildrenOnly)) {
    QMetaObject::invokeMethod(cinematic, "finish");
    return;
  }
  if (screen == QLatin1String("online_create") && online) {
    _previous_menu();
    if (auto* friends = ui()->findChild<QQuickItem*>(QStringLiteral("Friends")))
      friends->setProperty("text", online->friends_title());
    return;
  }
  if ((screen == QLatin1String("online_public") || screen == QLatin1String("online_quick") ||
       screen == QLatin1String("online_request")) &&
      online) {
    online->menu();
    return;
  }
  if (MENU_PAGES.contains(screen)) {
    _previous_menu();
    return;
  }
  if (screen == QLatin1String("match_result") && !_online()) {
    show_home();
    return;
  }
  confirm_leave([this] { show_home(); });
}

bool main::_battle_playing() const {
  const auto* board = qobject_cast<const brevanox::arena*>(arena.data());
  return board && board->playing;
}

void main::_set_battle_playing(bool playing) {
  if (auto* board = qobject_cast<brevanox::arena*>(arena.data())) board->playing = playing;
  if (sound) sound->set_paused(!playing);
  if (pause_button) pause_button->setProperty("text", playing ? QStringLiteral("إيقاف مؤقت") : QStringLiteral("متابعة"));
}

QObject* main::_open_dialog(const QString& name, QSizeF design_size, const QString& title, const QString& text,
                            const QString& accept, const QString& cancel, std::function<void()> on_accept,
                            std::function<void()> on_cancel) {
  QObject* dialog = controls_->dialog(ui(), QRectF(QPointF(), design_size), name, title, text, accept, cancel,
                                      std::move(on_accept), std::move(on_cancel));
  if (!dialog) return nullptr;
  dialog_skin::apply(dialog);
  dialog_skin::popup(dialog, design_size, &loop_);
  ui_factory::open_dialog(dialog);
  return dialog;
}

void main::confirm_leave(const std::function<void()>& destination) {
  if (dialog_named(QStringLiteral("NavigationConfirm"))) return;
  const bool was_playing = _battle_playing();
  if (screen == QLatin1String("battle") && !_online() && was_playing) _set_battle_playing(false);
  const bool home = screen == QLatin1String("home");
  const QString title = home ? QStringLiteral("الخروج من اللعبة") : QStringLiteral("الرجوع إلى القائمة");
  const QString text = home        ? QStringLiteral("هل تريد إغلاق اللعبة؟")
                       : _online() ? QStringLiteral("مغادرة الغرفة تنهي المباراة المتصلة.")
                                   : QStringLiteral("سيبقى جيشك محفوظًا. يمكنك متابعة المباراة من القائمة.");
  const QString confirm = home ? QStringLiteral("خروج") : QStringLiteral("القائمة");
  auto self = QPointer<main>(this);
  auto free_dialog = [this] {
    if (QObject* d = dialog_named(QStringLiteral("NavigationConfirm"))) _retire_ui({d});
  };
  _open_dialog(
      QStringLiteral("NavigationConfirm"), {560, 230}, title, text, confirm, QStringLiteral("متابعة اللعب"),
      [this, self, free_dialog, destination] {
        if (!self) return;
        _save_progress();
        free_dialog();
        if (screen == QLatin1String("home"))
          _quit();
        else if (destination)
          destination();
      },
      [this, self, free_dialog, was_playing] {
        if (!self) return;
        free_dialog();
        if (was_playing && screen == QLatin1String("battle") && !_online()) _set_battle_playing(true);
      });
}

bool main::identity_operation_busy() const {
  if (online && online->has_account() && online->account_busy()) return true;
  return profile_cloud && (profile_cloud->busy() || profile_cloud->native_busy());
}

void main::explain_identity_wait() {
  explain_unavailable(QStringLiteral("IdentityWait"), QStringLiteral("جارٍ تجهيز الحساب"),
                      QStringLiteral("انتظر اكتمال الدخول أو استرجاع الملف قبل بدء مباراة، حتى يُحفظ تقدمك للحساب الصحيح."));
}

void main::explain_unavailable(const QString& name, const QString& title, const QString& text) {
  if (dialog_named(name)) return;
  auto free_dialog = [this, name] {
    if (QObject* d = dialog_named(name)) _retire_ui({d});
  };
  _open_dialog(name, {570, 260}, title, text, QStringLiteral("حسنًا"), QString(), free_dialog, free_dialog);
}

// Without the online services only local-network play is left, and the
// button says so instead of doing nothing.
void main::show_online() {
  if (online_wired) {
    online->menu();
    return;
  }
  explain_unavailable(QStringLiteral("OnlineUnavailable"), QStringLiteral("العب أونلاين"),
                      QStringLiteral("ربط EOS يحتاج إعدادات مشروع Epic لهذه النسخة. الشبكة المحلية متاحة."));
}

bool main::_save_progress() {
  // No save path: saving is off, which is no failure.
  if (save_path.empty()) return true;
  // The teams page may hold teams the format refuses; the writer would
  // refuse them, which is no failure of the device.
  if (match_state && !match_format::valid_teams(match_state->state().format, match_state->state().teams)) return true;
  if (!services_.save_progress) return true;
  const bool ok = services_.save_progress(*this);
  // A failed save is only recorded; leaving, closing and pausing go on.
  save_failed = !ok;
  return ok;
}

void main::_quit() {
  if (services_.quit)
    services_.quit();
  else
    QCoreApplication::quit();
}

void main::_window_closing() {
  _save_progress();
  if (online) online->stop();
  _quit();
}

void main::_application_state(Qt::ApplicationState state) {
  if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden) {
    _save_progress();
    return;
  }
  if (state == Qt::ApplicationInactive && !_online() && screen == QLatin1String("battle") && arena) {
    if (auto* board = qobject_cast<brevanox::arena*>(arena.data())) board->playing = false;
    if (sound) sound->set_paused(true);
    if (pause_button) pause_button->setProperty("text", QStringLiteral("متابعة"));
  }
}

bool main::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui() && event->type() == QEvent::ChildAdded) {
    _queue_layout();
  } else if (watched == &window_ && event->type() == QEvent::Close) {
    event->ignore();
    _window_closing();
    return true;
  } else if (event->type() == QEvent::KeyPress && watched == &window_) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Back || (key->key() == Qt::Key_Escape && !key->isAutoRepeat())) {
      if (key->isAutoRepeat()) return true;
      key->accept();
      request_back();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

// Layout ------------------------------------------------------------------

void main::_resize() {
  if (root_) root_->refit();
}

void main::_queue_layout() {
  if (layout_pending) return;
  layout_pending = true;
  loop_.call_end_of_frame(this, [this] { _apply_layout(); });
}

void main::_apply_layout() {
  layout_pending = false;
  QQuickItem* root = ui();
  if (!root) return;
  safe_layout::apply(root, screen);
  desktop_layout33::apply(*this);
  // The emote overlay comes with online play.
  ensure_social_hud();
  auto* board = qobject_cast<brevanox::arena*>(arena.data());
  if (board && board->isVisible()) {
    const bool wide = desktop_layout33::enabled(size(), mobile());
    const bool formation = screen == QLatin1String("formation");
    ViewRect area;
    if (wide) {
      area = {0, 0, board->width(), board->height()};
    } else {
      const double top = formation ? _formation_band_top() : 90.0;
      area = {0, top, board->width(), (formation ? 845.0 - top : 850.0) + (root->height() - 1280.0)};
    }
    board->set_camera_area(area);
  }
  if (screen == QLatin1String("formation")) _reproject_cells();
}

// Toolkit -----------------------------------------------------------------

QQuickItem* main::_label(const QString& text, const QRectF& rect, int font_size, const QColor& color,
                         Qt::Alignment align, QQuickItem* parent) {
  QQuickItem* label = controls_->label(parent ? parent : ui(), rect, QString(), font_size);
  if (!label) return nullptr;
  int horizontal = 4;  // AlignHCenter
  if (align & Qt::AlignLeft) horizontal = 1;
  if (align & Qt::AlignRight) horizontal = 2;
  label->setProperty("horizontalAlignment", horizontal);
  label->setProperty("verticalAlignment", 128);  // AlignVCenter
  label->setProperty("color", color);
  label->setProperty("wrapMode", 1);  // word wrap
  label->setProperty("clip", true);
  visual_style23::clean_text(label);
  label->setAcceptedMouseButtons(Qt::NoButton);
  label->setProperty("text", text);
  return label;
}

QQuickItem* main::_button(const QString& text, const QRectF& rect, std::function<void()> action, bool primary,
                          const QString& id) {
  QQuickItem* button = controls_->button(ui(), rect, text, std::move(action), id);
  if (!button) return nullptr;
  button->setProperty("font_size", 23);
  button->setCursor(Qt::PointingHandCursor);
  golden_theme::button(button, primary);
  return button;
}

QQuickItem* main::_panel(const QRectF& rect, const QColor&, const QColor&) {
  // Every panel has the navy frame, whatever colours the caller asked for.
  QQuickItem* panel = controls_->panel(ui(), rect);
  if (!panel) return nullptr;
  apply_box(panel, "panel_style", holo_theme30::frame(QStringLiteral("navy")));
  panel->setAcceptedMouseButtons(Qt::NoButton);
  return panel;
}

QQuickItem* main::_texture(const std::string& unit_id, const QRectF& rect, QQuickItem* parent) {
  const auto it = unit_textures.find(unit_id);
  QQuickItem* picture = controls_->picture(parent ? parent : ui(), rect, it != unit_textures.end() ? it->second : QImage());
  if (!picture) return nullptr;
  picture->setProperty("fillMode", 1);  // kept in proportion, centred
  picture->setAcceptedMouseButtons(Qt::NoButton);
  return picture;
}

void main::_topbar(bool back) {
  if (back) {
    holo_theme30::image(*controls_, ui(), holo_theme30::illustration(QStringLiteral("logo")), {26, 18, 270, 64},
                        QStringLiteral("Wordmark"), true);
    if (!OWN_BACK_SCREENS.contains(screen))
      _button(QStringLiteral("رجوع"), {568, 22, 122, 52}, [this] { request_back(); }, false, QStringLiteral("Home"));
    return;
  }
  if (brevanox::profile_badge* badge = profile_badge(profile->public_card(), {322, 18, 370, 80})) {
    if (QQuickItem* button = badge->button()) {
      button->setObjectName(QStringLiteral("PlayerProfile"));
      button->setProperty("tooltip", QStringLiteral("تعديل الاسم والصورة والمستوى"));
      ui_factory::on_clicked(button, [this] { show_profile(); });
    }
  }
  QQuickItem* audio = _button(QStringLiteral("الإعدادات"), {28, 30, 184, 59}, [this] { show_audio(); }, false,
                              QStringLiteral("Audio"));
  if (audio) audio->setProperty("font_size", 24);
}

void main::_brand(const QRectF& rect) {
  QQuickItem* logo = controls_->picture(ui(), rect, holo_theme30::texture(QStringLiteral("assets/brand/logo-main.svg")),
                                        QStringLiteral("Wordmark"));
  if (!logo) return;
  logo->setProperty("fillMode", 1);
  logo->setAcceptedMouseButtons(Qt::NoButton);
}

void main::_retire_ui(const std::vector<QObject*>& nodes) {
  if (nodes.empty()) return;
  auto* holder = new QQuickItem();
  holder->setParent(this);
  holder->setObjectName(QStringLiteral("RetiredUI"));
  holder->setVisible(false);
  loop_.set_processing(holder, false);
  for (QObject* node : nodes) {
    if (!node) continue;
    if (is_window(node)) {
      ui_factory::close_dialog(node);
      node->setProperty("visible", false);
      node->setParent(holder);
    } else if (auto* item = qobject_cast<QQuickItem*>(node)) {
      const QPointF at = item->position();
      item->setParentItem(holder);
      item->setParent(holder);
      item->setPosition(at);
    } else {
      node->setParent(holder);
    }
  }
  // Freed only after this frame's handlers have run.
  QPointer<QQuickItem> guard(holder);
  loop_.call_end_of_frame(this, [guard] {
    if (guard) guard->deleteLater();
  });
}

main::FlatStyle main::_style(const QColor& color, const QColor& border, double radius) {
  FlatStyle style;
  style.box.type = StyleBox::kind::flat;
  style.box.color = color;
  style.box.border_color = border;
  style.box.border_width = 2;
  style.box.radius = radius;
  style.box.content_margins = QMarginsF(12, 0, 12, 0);
  style.shadow_color = QColor(0, 0, 0, 102);
  style.shadow_size = 4;
  style.shadow_offset = QPointF(0, 4);
  return style;
}

brevanox::profile_badge* main::profile_badge(const nlohmann::json& card, const QRectF& rect, const QColor& accent) {
  auto* badge = new brevanox::profile_badge(*controls_, ui(), rect);
  if (!badge->button()) {
    delete badge;
    return nullptr;
  }
  badge->setup(card, unit_textures, accent);
  return badge;
}

QString main::player_name(int side) const {
  if (_online() && online) {
    const nlohmann::json& state = online->last_state();
    const auto profiles = state.find("profiles");
    if (profiles != state.end() && profiles->is_array() && side >= 0 && side < static_cast<int>(profiles->size())) {
      const nlohmann::json& card = (*profiles)[static_cast<std::size_t>(side)];
      if (card.is_object() && card.contains("name") && card["name"].is_string())
        return QString::fromStdString(card["name"].get<std::string>());
    }
  }
  const bool training = mode == QLatin1String("training");
  if (side == 0 && (training || mode == QLatin1String("local")))
    return QString::fromStdString(profile->display_name);
  if (side > 0 && training && quick_training) return QStringLiteral("قائد المناورة");
  if (side > 0 && training) return QStringLiteral("كمبيوتر %1").arg(side);
  return QStringLiteral("اللاعب %1").arg(side + 1);
}

void main::wall_toggle(const QRectF& rect, bool enabled, std::function<void(bool)> callback) {
  QQuickItem* toggle = controls_->toggle(ui(), rect, QStringLiteral("السماح ببناء الجدران · 200 للمربع"), enabled,
                                         std::move(callback), QStringLiteral("AllowWalls"));
  if (toggle) toggle->setProperty("font_size", 23);
}

void main::reward_toggle(const QRectF& rect, bool enabled, std::function<void(bool)> callback) {
  QQuickItem* toggle = controls_->toggle(ui(), rect, QStringLiteral("مكافأة التدمير · 50٪ للجولة التالية"), enabled,
                                         std::move(callback), QStringLiteral("KillRewards"));
  if (toggle) toggle->setProperty("font_size", 23);
}

void main::budget_picker(const QRectF& rect, int value, std::function<void(int)> callback) {
  _label(QStringLiteral("ميزانية البداية لكل لاعب"), QRectF(rect.x(), rect.y(), 355, rect.height()), 23, GOLD);
  QQuickItem* field = controls_->number_field(ui(), QRectF(rect.x() + 365, rect.y(), rect.width() - 365, rect.height()),
                                              {1000, 50000, 500}, value, QStringLiteral("$"), std::move(callback),
                                              QStringLiteral("StartingCash"));
  if (field) field->setProperty("font_size", 24);
}

}  // namespace brevanox
