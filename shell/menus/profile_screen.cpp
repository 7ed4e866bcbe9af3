#include "shell/menus/profile_screen.h"

#include "platform/core/package.h"
#include "platform/qt/platform_features.h"
#include "platform/qt/ui_factory.h"
#include "shell/controller/main.h"
#include "shell/menus/photo_picker.h"
#include "shell/layout/safe_layout.h"
#include "shell/profile/profile_photo_image.h"
#include "shell/ui/dialog_skin.h"
#include "shell/ui/golden_theme.h"
#include "shell/ui/holo_theme30.h"
#include "shell/ui/visual_style23.h"

#include <QFontMetricsF>
#include <QUrl>

namespace brevanox {

namespace {

constexpr const char* HANGAR = "assets/ui/holo30/references/01_Home.png";
const QString ACCOUNT_CHANGED = QStringLiteral("تغير الحساب. افتح ملف القائد مجددًا قبل الحفظ.");
const QString PHOTO_READY = QStringLiteral("الصورة جاهزة. اضغط حفظ التغييرات لاعتمادها.");

// At most `limit` code points; a surrogate pair is never split.
QString code_points(const QString& text, int limit) {
  int count = 0;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()) continue;
    if (++count > limit) return text.left(i);
  }
  return text;
}

QQuickItem* body_button(main& game, QQuickItem* parent, const QString& text, const QRectF& rect,
                        std::function<void()> action, const QString& name) {
  QQuickItem* button = game.controls().button(parent, rect, text, std::move(action), name);
  if (!button) return nullptr;
  button->setProperty("font_size", 23);
  golden_theme::button(button, false);
  return button;
}

}  // namespace

// Drawn at three times its size so it stays sharp when the UI is scaled up.
QImage profile_ui::mute_icon(bool checked) {
  const QString tick = checked ? QStringLiteral("<polyline points=\"8,15.5 13,20.5 22.5,10\" fill=\"none\" stroke=\"#f4fbff\" "
                                                "stroke-width=\"3\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>")
                               : QString();
  const QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"90\" height=\"90\" viewBox=\"0 0 30 30\">"
                                     "<path d=\"M7.75 0.75H29.25V22.25L22.25 29.25H0.75V7.75Z\" fill=\"#071923\" "
                                     "stroke=\"#00ddec\" stroke-width=\"1.5\"/>%1</svg>")
                          .arg(tick);
  return visual_style23::svg_picture(svg, {90, 90});
}

profile_ui::profile_ui(main& game) : QObject(&game), game_(&game) { setObjectName(QStringLiteral("ProfileUI")); }

bool profile_ui::active() const {
  const main* game = game_.data();
  const PlayerProfile* profile = game ? game->profile.get() : nullptr;
  return profile && game->screen == QLatin1String("profile") && profile->player_id == _editing_id &&
         profile->path == _editing_path;
}

void profile_ui::render() {
  main* game = game_.data();
  if (!game) return;
  _close_picker();
  const PlayerProfile* profile_ptr = game->profile.get();
  if (!profile_ptr) return;
  const PlayerProfile& profile = *profile_ptr;
  _draft_name = profile.display_name;
  _draft_avatar = 0;
  for (std::size_t i = 0; i < PlayerProfile::AVATARS.size(); ++i)
    if (PlayerProfile::AVATARS[i] == profile.avatar_id) _draft_avatar = static_cast<int>(i);
  _draft_photo = profile.photo;
  _draft_muted = profile.muted_emotes;
  _editing_id = profile.player_id;
  _editing_path = profile.path;
  game->_clear(QStringLiteral("profile"));
  build();
}

void profile_ui::build() {
  main* game_ptr = game_.data();
  if (!game_ptr) return;
  main& game = *game_ptr;
  game._topbar(true);
  main::_named(game._label(QStringLiteral("ملف القائد"), {40, 92, 640, 60}, 34), QStringLiteral("Title"));
  QQuickItem* scroll = game.controls().scroll_pane(game.ui(), {30, 160, 660, 960}, QStringLiteral("ProfileScroll"));
  if (!scroll) return;
  scroll->setProperty("follow_focus", true);
  QQuickItem* body = ui_factory::content_of(scroll);
  if (!body) body = scroll;
  body->setObjectName(QStringLiteral("ProfileBody"));
  body->setSize({630, 1710});
  body->setProperty("contentWidth", 630);
  scroll->setProperty("contentWidth", 630);
  scroll->setProperty("contentHeight", 1710);
  const PlayerProfile* profile_ptr = game.profile.get();
  if (!profile_ptr) return;
  const PlayerProfile& profile = *profile_ptr;

  // The identity panel.
  if (package::exists(HANGAR)) {
    QQuickItem* hangar = game.controls().picture(body, {0, 0, 630, 300}, holo_theme30::texture(QString::fromLatin1(HANGAR)),
                                                 QStringLiteral("ProfileHangar"));
    if (hangar) {
      hangar->setOpacity(0.35);
      hangar->setProperty("fillMode", 2);
      hangar->setAcceptedMouseButtons(Qt::NoButton);
    }
  }
  if (QQuickItem* panel = game.controls().panel(body, {0, 0, 630, 300})) {
    apply_box(panel, "panel_style", holo_theme30::frame(QStringLiteral("navy")));
    panel->setOpacity(0.85);
    panel->setAcceptedMouseButtons(Qt::NoButton);
  }
  _preview = game.controls().picture(body, {440, 40, 170, 170}, QImage(), QStringLiteral("ProfileAvatarPreview"));
  if (_preview) {
    _preview->setProperty("fillMode", 1);
    _preview->setAcceptedMouseButtons(Qt::NoButton);
  }
  _preview_name = game._label({}, {20, 30, 400, NAME_PREVIEW_HEIGHT + 8}, NAME_PREVIEW_LARGEST, main::TEXT, Qt::AlignRight, body);
  if (_preview_name) _preview_name->setObjectName(QStringLiteral("ProfileNamePreview"));
  main::_named(game._label(QStringLiteral("المستوى %1").arg(profile.level()), {20, 156, 400, 44}, 26, main::GOLD, Qt::AlignRight, body), QStringLiteral("ProfileLevel"));
  game._label(QStringLiteral("هويتك في غرف اللعب"), {20, 210, 400, 44}, 22, main::MUTED, Qt::AlignRight, body);

  // The name.
  game._label(QStringLiteral("اسم القائد"), {0, 320, 630, 44}, 25, main::TEAL, Qt::AlignRight, body);
  QPointer<profile_ui> self(this);
  QQuickItem* name = game.controls().text_field(body, {0, 370, 630, 66}, QString::fromStdString(_draft_name),
                                                [self](const QString& text) {
                                                  if (profile_ui* screen_ui = self.data()) screen_ui->edit_name(text);
                                                },
                                                QStringLiteral("ProfileName"));
  if (name) {
    name->setProperty("placeholderText", QStringLiteral("اسمك في اللعبة"));
    name->setProperty("horizontalAlignment", 2);  // right
  }
  game._label(QStringLiteral("من حرفين إلى 24 حرفًا • العربية مدعومة"), {0, 442, 630, 40}, 21, main::MUTED, Qt::AlignRight,
              body);

  // The badges, index 0 at the right.
  game._label(QStringLiteral("اختر شارتك"), {0, 500, 630, 44}, 25, main::TEAL, Qt::AlignRight, body);
  for (int i = 0; i < 6; ++i) {
    const double x = 630 - (i + 1) * 105 + 5;
    QQuickItem* button = body_button(game, body, {}, {x, 552, 95, 110}, [self, i] {
      if (profile_ui* screen_ui = self.data()) screen_ui->choose_avatar(i);
    }, QStringLiteral("ProfileAvatar%1").arg(i));
    _avatar_buttons[static_cast<std::size_t>(i)] = button;
    if (!button) continue;
    button->setProperty("tooltip", AVATAR_LABELS[i]);
    game._texture(std::string(PlayerProfile::AVATARS[static_cast<std::size_t>(i)]), {6, 6, 83, 98}, button);
  }
  QQuickItem* upload = body_button(game, body, QStringLiteral("رفع صورة"), {325, 680, 305, 66}, [self] {
    if (profile_ui* screen_ui = self.data()) screen_ui->select_photo();
  }, QStringLiteral("ProfileChoosePhoto"));
  body_button(game, body, QStringLiteral("إزالة الصورة"), {0, 680, 305, 66}, [self] {
    if (profile_ui* screen_ui = self.data()) screen_ui->clear_photo();
  }, QStringLiteral("ProfileClearPhoto"));
  _status = game._label({}, {0, 756, 630, 80}, 21, main::TEAL, Qt::AlignRight, body);
  if (_status) _status->setObjectName(QStringLiteral("ProfileStatus"));
  if (platform_components::find(QString::fromLatin1(photo_picker::NAME))) {
    _note(QStringLiteral("اختر من معرض الصور ثم احفظ التغيير. تُحفظ صورة مصغّرة فقط."));
  } else if (file_dialog_available) {
    _note(QStringLiteral("PNG أو JPEG • حتى 8 ميغابايت. تُحفظ نسخة صغيرة فقط."));
  } else {
    if (upload) upload->setEnabled(false);
    _note(QStringLiteral("اختيار صورة من الجهاز غير متاح هنا. يمكنك استخدام الشارات الست."));
  }

  // Progress.
  if (QQuickItem* panel = game.controls().panel(body, {0, 850, 630, 330})) {
    apply_box(panel, "panel_style", holo_theme30::frame(QStringLiteral("navy")));
    panel->setAcceptedMouseButtons(Qt::NoButton);
  }
  const LevelProgress progress = profile.level_progress();
  game._label(QStringLiteral("التقدم"), {20, 864, 590, 44}, 25, main::TEAL, Qt::AlignRight, body);
  game._label(QStringLiteral("المستوى %1").arg(progress.level), {20, 912, 590, 40}, 23, main::TEXT, Qt::AlignRight, body);
  if (QQuickItem* bar = game.controls().progress_bar(body, {20, 960, 590, 24}, QStringLiteral("ProfileXP"))) {
    bar->setProperty("to", 1.0);
    bar->setProperty("value", progress.ratio);
  }
  const QString next = progress.level >= PlayerProfile::MAX_LEVEL
                           ? QStringLiteral("اكتمل تقدم المستوى")
                           : QStringLiteral("%1 / %2 للمستوى التالي")
                                 .arg(static_cast<qlonglong>(progress.current))
                                 .arg(static_cast<qlonglong>(progress.required));
  game._label(next, {20, 992, 590, 40}, 21, main::MUTED, Qt::AlignRight, body);
  main::_named(game._label(QStringLiteral("%1\nانتصارات").arg(static_cast<qlonglong>(profile.wins)), {325, 1044, 285, 110}, 24,
              main::TEXT, Qt::AlignHCenter, body), QStringLiteral("ProfileWins"));
  main::_named(game._label(QStringLiteral("%1\nمباريات مكتملة").arg(static_cast<qlonglong>(profile.completed_matches)),
              {20, 1044, 285, 110}, 24, main::TEXT, Qt::AlignHCenter, body), QStringLiteral("ProfileMatches"));

  QQuickItem* mute = game.controls().check_box(body, {0, 1200, 630, 64}, QStringLiteral("كتم تعبيرات اللاعبين أثناء اللعب"),
                                               _draft_muted,
                                               [self](bool on) {
                                                 if (profile_ui* screen_ui = self.data()) screen_ui->_draft_muted = on;
                                               },
                                               QStringLiteral("ProfileMute"));
  if (mute) {
    mute->setProperty("right_to_left", true);
    mute->setProperty("icon_on", picture_cache::put(QStringLiteral("profile_mute_on"), mute_icon(true)));
    mute->setProperty("icon_off", picture_cache::put(QStringLiteral("profile_mute_off"), mute_icon(false)));
  }
  game._label(QStringLiteral("الاسم والصورة والمستوى يظهرون للاعبين في غرفتك.\nالتقدم محفوظ على هذا الجهاز، ولا يمنح "
                             "جيشك أي قوة إضافية."),
              {0, 1280, 630, 90}, 20, main::MUTED, Qt::AlignRight, body);
  game._label(QStringLiteral("اربط حساب Epic لحفظ نسخ ملف القائد واسترجاعها على جهاز آخر. ملف الضيف منفصل؛ تحقق من حالة "
                             "الحفظ والنسخ من الزر التالي."),
              {0, 1380, 630, 110}, 20, main::MUTED, Qt::AlignRight, body);
  body_button(game, body, QStringLiteral("حفظ الملف واسترجاعه"), {0, 1510, 630, 70}, [self] {
    if (profile_ui* screen_ui = self.data()) screen_ui->open_cloud();
  }, QStringLiteral("ProfileCloud"));
  body_button(game, body, QStringLiteral("حساب Epic والاتصال"), {0, 1600, 630, 70}, [self] {
    if (profile_ui* screen_ui = self.data()) screen_ui->open_account();
  }, QStringLiteral("ProfileAccount"));

  // Fixed below the pane: they follow the bottom edge as the pane grows.
  QQuickItem* save = game._button(QStringLiteral("حفظ التغييرات"), {370, 1140, 320, 76}, [self] {
    if (profile_ui* screen_ui = self.data()) screen_ui->save_changes();
  }, true, QStringLiteral("ProfileSave"));
  QQuickItem* back = game._button(QStringLiteral("رجوع"), {30, 1140, 320, 76}, [self] {
    if (profile_ui* screen_ui = self.data()) screen_ui->cancel();
  }, false, QStringLiteral("ProfileCancel"));
  for (QQuickItem* button : {save, back})
    if (button) button->setProperty(safe_layout::REFERENCE_Y_WEIGHT, 1.0);

  edit_name(QString::fromStdString(_draft_name));
  _refresh_pictures();
}

void profile_ui::edit_name(const QString& text) {
  if (!active()) return;
  // The field counts UTF-16 units; the name counts code points.
  const QString kept = code_points(text, MAX_NAME);
  QQuickItem* ui = game_ ? game_->ui() : nullptr;
  if (kept != text && ui)
    if (auto* field = ui->findChild<QQuickItem*>(QStringLiteral("ProfileName")))
      field->setProperty("text", kept);
  _draft_name = kept.toStdString();
  if (_preview_name) _preview_name->setProperty("text", kept.trimmed());
  _fit_name_preview();
}

void profile_ui::_fit_name_preview() {
  if (!_preview_name) return;
  const QString text = _preview_name->property("text").toString();
  const QFont base = _preview_name->property("font").value<QFont>();
  int size = NAME_PREVIEW_LARGEST;
  for (; size > NAME_PREVIEW_SMALLEST; --size) {
    QFont font = base;
    font.setPixelSize(size);
    const QRectF bounds = QFontMetricsF(font).boundingRect(QRectF(0, 0, _preview_name->width(), 10000),
                                                           Qt::TextWordWrap | Qt::AlignRight, text);
    if (bounds.height() <= NAME_PREVIEW_HEIGHT) break;
  }
  _preview_name->setProperty("font_size", size);
  QFont font = base;
  font.setPixelSize(size);
  _preview_name->setProperty("font", font);
}

void profile_ui::_note(const QString& text, bool error) {
  if (!_status) return;
  _status->setProperty("text", text);
  _status->setProperty("color", QColor(error ? ERROR_COLOUR : NOTE_COLOUR));
  _status->setProperty("error", error);
}

void profile_ui::_refresh_pictures() {
  main* game = game_.data();
  if (!game) return;
  if (_preview) {
    QImage picture = _draft_photo.empty() ? QImage() : ProfilePhoto::texture(_draft_photo);
    if (picture.isNull()) {
      const auto it = game->unit_textures.find(std::string(PlayerProfile::AVATARS[static_cast<std::size_t>(_draft_avatar)]));
      if (it != game->unit_textures.end()) picture = it->second;
    }
    game->controls().set_image(_preview, picture);
  }
  for (int i = 0; i < 6; ++i) {
    QQuickItem* button = _avatar_buttons[static_cast<std::size_t>(i)];
    if (!button) continue;
    const bool selected = _draft_photo.empty() && i == _draft_avatar;
    golden_theme::button(button, false, selected ? QStringLiteral("selected") : QStringLiteral("navy"));
    button->setProperty("selected", selected);
  }
}

void profile_ui::choose_avatar(int index) {
  if (!active() || index < 0 || index >= 6) return;
  _draft_avatar = index;
  _draft_photo.clear();
  _refresh_pictures();
}

void profile_ui::clear_photo() {
  if (!active()) return;
  _draft_photo.clear();
  _refresh_pictures();
  _note(QStringLiteral("ستُستخدم شارة القائد بعد الحفظ."));
}

void profile_ui::_close_picker() {
  if (picker_connection_) disconnect(picker_connection_);
  picker_connection_ = {};
  _photo_request = 0;
  if (_dialog) {
    ui_factory::close_dialog(_dialog);
    if (game_) game_->_retire_ui({_dialog.data()});
  }
  _dialog.clear();
}

void profile_ui::select_photo() {
  // A second press while the picker is still open is ignored.
  if (!active() || _photo_request != 0 || _dialog) return;
  if (auto* picker = qobject_cast<photo_picker*>(platform_components::find(QString::fromLatin1(photo_picker::NAME)))) {
    _photo_request = ++_photo_serial;
    picker_connection_ = connect(picker, &photo_picker::photo_result, this, &profile_ui::_photo_answer);
    _note(QStringLiteral("اختر صورة من المعرض. قد يستغرق تجهيزها لحظات."));
    if (!picker->select_photo(_photo_request)) {
      _close_picker();
      _note(QStringLiteral("منتقي الصور مشغول. أغلقه ثم حاول مجددًا."), true);
    }
    return;
  }
  main* game = game_.data();
  if (!game || !file_dialog_available) return;
  QPointer<profile_ui> self(this);
  _dialog = game->controls().file_dialog(game->ui(), QStringLiteral("ProfilePhotoPicker"), QStringLiteral("رفع صورة"),
                                          {QStringLiteral("PNG / JPEG (*.png *.jpg *.jpeg)")},
                                          [self](const QString& path) {
                                            if (profile_ui* screen_ui = self.data()) screen_ui->_file_chosen(path);
                                          });
  if (!_dialog) return;
  const std::filesystem::path start = platform_features::picture_start_folder();
  if (!start.empty()) _dialog->setProperty("currentFolder", QUrl::fromLocalFile(QString::fromStdString(start.string())));
  // The game's own dialog, sized to the window like every other.
  dialog_skin::apply(_dialog);
  dialog_skin::popup(_dialog, {660, 900}, &game->loop());
}

void profile_ui::_photo_answer(int request, const QString& encoded, const QString& error) {
  // Only the pending request counts; a late or stale answer is dropped.
  if (request != _photo_request || _photo_request == 0) return;
  _close_picker();
  if (!active()) return;
  if (error == QLatin1String("cancelled")) {
    _note(QStringLiteral("لم تتغير الصورة. يمكنك اختيار صورة أخرى."));
  } else if (error == QLatin1String("too_large")) {
    _note(QStringLiteral("الصورة كبيرة جدًا. اختر صورة أقل من 32 ميغابايت."), true);
  } else if (!error.isEmpty()) {
    _note(QStringLiteral("تعذر قراءة الصورة. جرّب صورة أخرى محفوظة في المعرض."), true);
  } else {
    const std::string photo = ProfilePhoto::from_native_thumbnail(encoded.toStdString());
    if (photo.empty()) {
      _note(QStringLiteral("تعذر تجهيز الصورة. جرّب صورة أخرى."), true);
      return;
    }
    _draft_photo = photo;
    _refresh_pictures();
    _note(PHOTO_READY);
  }
}

void profile_ui::_file_chosen(const QString& path) {
  _close_picker();
  if (!active()) return;
  const ProfilePhoto::PhotoResult result = ProfilePhoto::from_file(path.toStdString(), platform_features::data_folder());
  if (!result.ok) {
    _note(QString::fromStdString(result.error), true);
    return;
  }
  _draft_photo = result.photo;
  _refresh_pictures();
  _note(PHOTO_READY);
}

void profile_ui::save_changes() {
  if (!active()) {
    _note(ACCOUNT_CHANGED, true);
    return;
  }
  main* game = game_.data();
  PlayerProfile* profile_ptr = game ? game->profile.get() : nullptr;
  if (!profile_ptr) return;
  PlayerProfile& profile = *profile_ptr;
  const bool was_muted = profile.muted_emotes;
  profile.muted_emotes = _draft_muted;
  if (!profile.edit(_draft_name, PlayerProfile::AVATARS[static_cast<std::size_t>(_draft_avatar)], _draft_photo)) {
    profile.muted_emotes = was_muted;
    _note(QStringLiteral("تعذر الحفظ. استخدم اسمًا من 2 إلى 24 حرفًا بلا رموز تنسيق، وتأكد من مساحة الجهاز."), true);
    return;
  }
  game->profile_updated();
  game->request_back();
}

void profile_ui::cancel() {
  _close_picker();
  if (game_) game_->request_back();
}

// Both screens come with the online services; without them each button
// says why it cannot open its screen.
void profile_ui::explain_account(main& game) {
  game.explain_unavailable(QStringLiteral("AccountUnavailable"), ACCOUNT_TITLE, ACCOUNT_OFF);
}

void profile_ui::open_account() {
  _close_picker();
  main* game = game_.data();
  if (!game) return;
  if (!game->online_wired) {
    explain_account(*game);
    return;
  }
  game->online->ensure_gateway();
  game->online->show_account();
}

void profile_ui::open_cloud() {
  main* game = game_.data();
  if (!game) return;
  if (!game->cloud_screen_wired) {
    game->explain_unavailable(QStringLiteral("CloudUnavailable"), QStringLiteral("حفظ الملف واسترجاعه"),
                              QStringLiteral("الحفظ السحابي غير مفعّل في هذه النسخة. تقدمك محفوظ محليًا؛ دخول Epic وحده لا يرفعه."));
    return;
  }
  game->profile_cloud_ui->open();
}

}  // namespace brevanox
