// The profile screen opened from the home badge and driven by name: the
// name, badges, photo (fake native picker and the file dialog path), emote
// muting, saving, and the identity guard of the controller.
#include "platform/qt/platform_features.h"
#include "shell/controller/main.h"
#include "shell/menus/photo_picker.h"
#include "shell/profile/profile_photo_image.h"
#include "shell/menus/profile_screen.h"
#include "support_app.h"
#include "support_game_host.h"
#include "support_text_runs.h"

#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace brevanox {
namespace {

using test::game_host;

// Keeps the picker contract: one answer per accepted request, and busy while
// a request is open.
class fake_picker final : public photo_picker {
 public:
  bool busy = false;
  QList<int> requests;
  bool select_photo(int request) override {
    if (busy) return false;
    requests << request;
    return true;
  }
};

struct registered_picker {
  fake_picker picker;
  registered_picker() { platform_components::set(QString::fromLatin1(photo_picker::NAME), &picker); }
  ~registered_picker() { platform_components::set(QString::fromLatin1(photo_picker::NAME), nullptr); }
  registered_picker(const registered_picker&) = delete;
  registered_picker& operator=(const registered_picker&) = delete;
};

QString status(game_host& host) { return host.find("ProfileStatus")->property("text").toString(); }
bool status_is_error(game_host& host) { return host.find("ProfileStatus")->property("error").toBool(); }

void open_profile(game_host& host) {
  ASSERT_TRUE(host.show({540, 960}));
  host.click(host.find("PlayerProfile"));
  host.frame();
  ASSERT_EQ(host.game->screen, "profile");
}

// What a player's typing leaves: the field's text changes and it reports.
void type_name(game_host& host, const QString& text) {
  QQuickItem* field = host.find("ProfileName");
  ASSERT_NE(field, nullptr);
  field->setProperty("text", text);
  QMetaObject::invokeMethod(field, "textEdited");
}

QByteArray file_bytes(const std::filesystem::path& path) {
  QFile file(QString::fromStdString(path.string()));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string thumbnail_text(QColor colour) {
  QImage picture(96, 96, QImage::Format_RGB32);
  picture.fill(colour);
  return ProfilePhoto::base64_encode(ProfilePhoto::_encode_jpeg(picture));
}

TEST(ProfileScreen, NameIsCountedInCodePointsAndBadNamesFailKeepingTheMuteFlag) {
  game_host host;
  open_profile(host);
  main& game = *host.game;
  // 25 Arabic letters, then one outside the basic plane (two UTF-16 units).
  type_name(host, QString(25, QChar(0x0628)));
  EXPECT_EQ(host.find("ProfileName")->property("text").toString(), QString(24, QChar(0x0628)));
  type_name(host, QString(23, QChar(0x0628)) + QString::fromUcs4(U"\U0001F600\U0001F600"));
  EXPECT_EQ(host.find("ProfileName")->property("text").toString(),
            QString(23, QChar(0x0628)) + QString::fromUcs4(U"\U0001F600"));

  const std::string before = game.profile->display_name;
  // Scrolled down to the switch, as a player would.
  host.find("ProfileScroll")->setProperty("contentY", 900);
  host.frame();
  host.click(host.find("ProfileMute"));
  host.frame();
  for (const QString& bad : {QStringLiteral("ب"), QStringLiteral("قائد") + QChar(0x202E) + QStringLiteral("س")}) {
    type_name(host, bad);
    host.click(host.find("ProfileSave"));
    host.frame();
    EXPECT_EQ(game.screen, "profile");
    EXPECT_EQ(status(host), QStringLiteral("تعذر الحفظ. استخدم اسمًا من 2 إلى 24 حرفًا بلا رموز تنسيق، وتأكد من مساحة الجهاز."));
    EXPECT_TRUE(status_is_error(host));
    EXPECT_FALSE(game.profile->muted_emotes);
    EXPECT_EQ(game.profile->display_name, before);
  }

  // A good name saves the name and the mute flag together and goes back home
  // with the badge updated.
  type_name(host, QStringLiteral("  نجم الصحراء "));
  host.click(host.find("ProfileSave"));
  host.frame();
  EXPECT_EQ(game.screen, "home");
  EXPECT_EQ(game.profile->display_name, "نجم الصحراء");
  EXPECT_TRUE(game.profile->muted_emotes);
  PlayerProfile reread(platform_features::data_folder());
  reread.path = game.profile->path;
  reread.read();
  EXPECT_EQ(reread.display_name, "نجم الصحراء");
  EXPECT_TRUE(reread.muted_emotes);
}

TEST(ProfileScreen, FakePickerAnswersAndABadgeAfterAnUploadDropsThePhoto) {
  registered_picker registry;
  fake_picker& picker = registry.picker;
  game_host host;
  open_profile(host);
  main& game = *host.game;
  auto* screen_ui = qobject_cast<profile_ui*>(game.profile_ui.data());
  ASSERT_NE(screen_ui, nullptr);
  EXPECT_EQ(status(host), QStringLiteral("اختر من معرض الصور ثم احفظ التغيير. تُحفظ صورة مصغّرة فقط."));

  struct Case {
    QString error;
    QString note;
    bool is_error;
  };
  const Case cases[] = {
      {"cancelled", QStringLiteral("لم تتغير الصورة. يمكنك اختيار صورة أخرى."), false},
      {"too_large", QStringLiteral("الصورة كبيرة جدًا. اختر صورة أقل من 32 ميغابايت."), true},
      {"io", QStringLiteral("تعذر قراءة الصورة. جرّب صورة أخرى محفوظة في المعرض."), true},
  };
  for (const Case& c : cases) {
    host.click(host.find("ProfileChoosePhoto"));
    ASSERT_FALSE(picker.requests.isEmpty());
    EXPECT_EQ(status(host), QStringLiteral("اختر صورة من المعرض. قد يستغرق تجهيزها لحظات."));
    emit picker.photo_result(picker.requests.last(), {}, c.error);
    EXPECT_EQ(status(host), c.note) << c.error.toStdString();
    EXPECT_EQ(status_is_error(host), c.is_error);
    EXPECT_TRUE(screen_ui->draft_photo().empty());
  }

  // A second press while a request is pending asks nothing more; a stale
  // request number and a second answer are ignored.
  host.click(host.find("ProfileChoosePhoto"));
  const qsizetype asked = picker.requests.size();
  host.click(host.find("ProfileChoosePhoto"));
  EXPECT_EQ(picker.requests.size(), asked);
  const int pending = picker.requests.last();
  const std::string red = thumbnail_text(Qt::red);
  emit picker.photo_result(pending - 1, QString::fromStdString(red), {});
  EXPECT_TRUE(screen_ui->draft_photo().empty());
  emit picker.photo_result(pending, QStringLiteral("not a picture"), {});
  EXPECT_EQ(status(host), QStringLiteral("تعذر تجهيز الصورة. جرّب صورة أخرى."));
  emit picker.photo_result(pending, QString::fromStdString(red), {});
  EXPECT_TRUE(screen_ui->draft_photo().empty());

  host.click(host.find("ProfileChoosePhoto"));
  emit picker.photo_result(picker.requests.last(), QString::fromStdString(red), {});
  EXPECT_EQ(status(host), QStringLiteral("الصورة جاهزة. اضغط حفظ التغييرات لاعتمادها."));
  EXPECT_FALSE(screen_ui->draft_photo().empty());
  EXPECT_FALSE(host.find("ProfileAvatar0")->property("selected").toBool());

  // Busy picker.
  picker.busy = true;
  host.click(host.find("ProfileChoosePhoto"));
  EXPECT_EQ(status(host), QStringLiteral("منتقي الصور مشغول. أغلقه ثم حاول مجددًا."));
  EXPECT_TRUE(status_is_error(host));
  picker.busy = false;

  // The badge wins over the uploaded photo.
  host.click(host.find("ProfileAvatar3"));
  host.frame();
  EXPECT_TRUE(screen_ui->draft_photo().empty());
  EXPECT_TRUE(host.find("ProfileAvatar3")->property("selected").toBool());
  // Index 0 sits at the right.
  EXPECT_GT(host.find("ProfileAvatar0")->x(), host.find("ProfileAvatar5")->x());
  host.click(host.find("ProfileSave"));
  host.frame();
  EXPECT_EQ(game.profile->avatar_id, PlayerProfile::AVATARS[3]);
  EXPECT_TRUE(game.profile->photo.empty());
}

TEST(ProfileScreen, FileDialogPathTakesPngAndJpegAndReportsABrokenFile) {
  game_host host;
  open_profile(host);
  main& game = *host.game;
  auto* screen_ui = qobject_cast<profile_ui*>(game.profile_ui.data());
  EXPECT_EQ(status(host), QStringLiteral("PNG أو JPEG • حتى 8 ميغابايت. تُحفظ نسخة صغيرة فقط."));

  const std::filesystem::path folder = host.data.path();
  QImage picture(300, 200, QImage::Format_RGB32);
  picture.fill(QColor(20, 160, 60));
  ASSERT_TRUE(picture.save(QString::fromStdString((folder / "face.png").string())));
  ASSERT_TRUE(picture.save(QString::fromStdString((folder / "face.jpg").string()), "JPEG"));
  std::ofstream(folder / "broken.png", std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8) << std::string(64, 'x');

  const auto choose = [&](const std::filesystem::path& file) {
    host.click(host.find("ProfileChoosePhoto"));
    host.frame();
    QObject* dialog = game.ui()->findChild<QObject*>(QStringLiteral("ProfilePhotoPicker"));
    if (!dialog) return false;
    // It starts in the pictures folder, else home.
    const std::filesystem::path start = platform_features::picture_start_folder();
    if (!start.empty()) {
      EXPECT_EQ(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(QString::fromStdString(start.string())));
    }
    // Laid out right to left: the way up stands at the right of the picker.
    if (auto* up = dialog->findChild<QQuickItem*>(QStringLiteral("PickerUp"))) {
      auto* frame = dialog->property("background").value<QQuickItem*>();
      EXPECT_TRUE(frame && test::ui_host::window_rect(up).center().x() > test::ui_host::window_rect(frame).center().x());
    } else {
      ADD_FAILURE() << "no way up in the picker";
    }
    QMetaObject::invokeMethod(dialog, "chosen", Q_ARG(QString, QString::fromStdString(file.string())));
    host.frame();
    return true;
  };
  ASSERT_TRUE(choose(folder / "broken.png"));
  EXPECT_TRUE(status_is_error(host));
  EXPECT_TRUE(screen_ui->draft_photo().empty());
  EXPECT_NE(status(host), QStringLiteral("الصورة جاهزة. اضغط حفظ التغييرات لاعتمادها."));
  for (const char* name : {"face.png", "face.jpg"}) {
    ASSERT_TRUE(choose(folder / name));
    EXPECT_EQ(status(host), QStringLiteral("الصورة جاهزة. اضغط حفظ التغييرات لاعتمادها.")) << name;
    EXPECT_TRUE(ProfilePhoto::valid(screen_ui->draft_photo())) << name;
  }
  host.click(host.find("ProfileClearPhoto"));
  EXPECT_EQ(status(host), QStringLiteral("ستُستخدم شارة القائد بعد الحفظ."));
  EXPECT_TRUE(screen_ui->draft_photo().empty());
  ASSERT_TRUE(choose(folder / "face.png"));
  host.click(host.find("ProfileSave"));
  host.frame();
  EXPECT_EQ(game.screen, "home");
  EXPECT_TRUE(ProfilePhoto::valid(game.profile->photo));

  // Neither a picker nor a file dialog: upload is off, badges and removal still work.
  screen_ui->file_dialog_available = false;
  game.show_profile();
  host.frame();
  EXPECT_FALSE(host.find("ProfileChoosePhoto")->isEnabled());
  EXPECT_EQ(status(host), QStringLiteral("اختيار صورة من الجهاز غير متاح هنا. يمكنك استخدام الشارات الست."));
  host.click(host.find("ProfileClearPhoto"));
  host.click(host.find("ProfileAvatar1"));
  EXPECT_TRUE(screen_ui->draft_photo().empty());
  EXPECT_EQ(screen_ui->draft_avatar(), 1);
}

TEST(ProfileScreen, AnIdentityChangeBlocksEveryControlAndTheSave) {
  registered_picker registry;
  game_host host;
  open_profile(host);
  main& game = *host.game;
  auto* screen_ui = qobject_cast<profile_ui*>(game.profile_ui.data());
  const std::filesystem::path guest = game.profile->path;
  const QByteArray guest_text = file_bytes(guest);

  game.switch_profile_identity("0002aabbccdd");
  EXPECT_EQ(game.profile->path, guest.parent_path() / main::identity_file("0002aabbccdd"));
  EXPECT_TRUE(std::filesystem::exists(game.profile->path));
  const int requests = static_cast<int>(registry.picker.requests.size());
  host.click(host.find("ProfileAvatar4"));
  host.click(host.find("ProfileChoosePhoto"));
  type_name(host, QStringLiteral("دخيل"));
  EXPECT_EQ(screen_ui->draft_avatar(), 0);
  EXPECT_EQ(registry.picker.requests.size(), requests);
  host.click(host.find("ProfileSave"));
  host.frame();
  EXPECT_EQ(game.screen, "profile");
  EXPECT_EQ(status(host), QStringLiteral("تغير الحساب. افتح ملف القائد مجددًا قبل الحفظ."));
  EXPECT_NE(game.profile->display_name, "دخيل");
  EXPECT_EQ(file_bytes(guest), guest_text);
}

TEST(ProfileScreen, IdentitySwitchLoadsTheRightFileAndEmptiesTheStack) {
  game_host host;
  ASSERT_TRUE(host.show({540, 960}));
  main& game = *host.game;
  const std::filesystem::path guest = game.profile->path;
  EXPECT_EQ(main::identity_file("abc"), "player-profile-epic-ba7816bf8f01cfea414140de.json");

  game.switch_profile_identity("user-1");
  game.profile->edit("قائد أول", PlayerProfile::AVATARS[2]);
  game.show_audio();
  host.frame();
  game.show_about();
  host.frame();
  ASSERT_FALSE(game.navigation_pages.empty());

  // The same identity again leaves the profile as it is.
  game.profile->display_name = "in memory";
  game.switch_profile_identity("user-1");
  EXPECT_EQ(game.profile->display_name, "in memory");
  EXPECT_FALSE(game.navigation_pages.empty());

  game.switch_profile_identity("");
  EXPECT_EQ(game.profile->path, guest);
  EXPECT_TRUE(game.navigation_pages.empty());
  EXPECT_NE(game.profile->display_name, "in memory");
  game.switch_profile_identity("user-1");
  EXPECT_EQ(game.profile->display_name, "قائد أول");
}

TEST(ProfileScreen, LongNamesShrinkThePreviewAndTheFrameIsRightToLeft) {
  game_host host;
  open_profile(host);
  QQuickItem* preview = host.find("ProfileNamePreview");
  EXPECT_EQ(preview->property("font_size").toInt(), 32);
  // Short words wrap onto many lines: the preview shrinks, never below 18.
  type_name(host, QStringLiteral("شش شش شش شش شش شش شش ش"));
  const int shrunk = preview->property("font_size").toInt();
  EXPECT_LT(shrunk, 32);
  EXPECT_GE(shrunk, 18);
  type_name(host, QStringLiteral("ش ش ش ش ش ش ش ش ش ش ش ش"));
  EXPECT_LE(preview->property("font_size").toInt(), shrunk);
  EXPECT_GE(preview->property("font_size").toInt(), 18);
  type_name(host, QStringLiteral("قائد"));
  EXPECT_EQ(preview->property("font_size").toInt(), 32);
  for (int i = 0; i < 30; ++i) host.frame(0.05);
  const QImage frame = host.game->ui()->window()->grabWindow();
  frame.save(QString::fromStdString((test::frames_dir() / "page_profile.png").string()));
  EXPECT_GT(test::count_unlike(frame, frame.rect(), main::INK, 40), frame.width() * frame.height() / 20);
  // "اسم القائد" heading: right-aligned teal ink.
  const QRect title = test::ui_host::window_rect(host.find("ProfileStatus")).toRect();
  const QRect right(title.x() + title.width() / 2, title.y(), title.width() / 2, title.height());
  const QRect left(title.x(), title.y(), title.width() / 8, title.height());
  EXPECT_GT(test::count_near(frame, right, main::TEAL, 50), test::count_near(frame, left, main::TEAL, 50));
}

TEST(ProfileScreen, TheMuteBoxIsCutCorneredAtTheRightAndTheLinksReachTheirScreens) {
  // The two pictures: fill, outline and corners, and the tick only when on.
  struct Pixel {
    double x, y;  // units of the 30-unit box
    QColor on, off;
  };
  const QColor fill(0x07, 0x19, 0x23), line(0x00, 0xdd, 0xec), tick(0xf4, 0xfb, 0xff), none(0, 0, 0, 0);
  const Pixel pixels[] = {
      {15, 6, fill, fill},     {27, 3, fill, fill},  {3, 27, fill, fill},  // inside
      {29.25, 15, line, line}, {15, 0.75, line, line},                    // the outline
      {1, 1, none, none},      {29, 29, none, none},                      // the two cut corners
      {13, 20.5, tick, fill},  {22.5, 10, tick, fill},                    // the tick's ends
  };
  const QImage on = profile_ui::mute_icon(true), off = profile_ui::mute_icon(false);
  ASSERT_EQ(on.size(), QSize(90, 90));
  for (const Pixel& p : pixels) {
    const QPoint at(static_cast<int>(p.x * 3), static_cast<int>(p.y * 3));
    EXPECT_EQ(on.pixelColor(at), p.on) << p.x << "," << p.y;
    EXPECT_EQ(off.pixelColor(at), p.off) << p.x << "," << p.y;
  }

  QStringList calls;
  struct recording_online : online_link {
    QStringList* calls;
    explicit recording_online(QStringList* c) : calls(c) {}
    void ensure_gateway() override { *calls << "gateway"; }
    void show_account() override { *calls << "account"; }
  };
  struct recording_screen : cloud_screen_link {
    QStringList* calls;
    explicit recording_screen(QStringList* c) : calls(c) {}
    void open() override { *calls << "cloud"; }
  };
  game_host host([&](GameServices& s) {
    s.online = std::make_unique<recording_online>(&calls);
    s.cloud_screen = std::make_unique<recording_screen>(&calls);
  });
  open_profile(host);
  calls.clear();  // the start-up's own gateway call
  host.find("ProfileScroll")->setProperty("contentY", 900);
  for (int i = 0; i < 10; ++i) host.frame(0.05);

  // In the frame: a 30-unit box at the right end, the words left of it; a
  // click draws the tick.
  QQuickItem* mute = host.find("ProfileMute");
  auto* box = mute->property("indicator").value<QQuickItem*>();
  ASSERT_NE(box, nullptr);
  EXPECT_DOUBLE_EQ(box->width(), 30.0);
  const QRect control = test::ui_host::window_rect(mute).toRect();
  const QRect drawn = test::ui_host::window_rect(box).toRect();
  EXPECT_GT(drawn.center().x(), control.center().x() + control.width() / 3);
  QImage frame = host.game->ui()->window()->grabWindow();
  EXPECT_EQ(test::count_near(frame, drawn, tick, 30), 0);
  EXPECT_GT(test::count_near(frame, drawn, fill, 6), drawn.width() * drawn.height() / 3);
  const auto words = test::light_runs(frame, QRect(control.x(), drawn.y(), drawn.x() - control.x(), drawn.height()));
  ASSERT_FALSE(words.empty());
  EXPECT_GT(words.back().second, drawn.x() - control.width() / 6);  // the text ends beside the box
  host.click(mute);
  host.frame();
  frame = host.game->ui()->window()->grabWindow();
  EXPECT_GT(test::count_near(frame, drawn, tick, 30), 0);
  EXPECT_FALSE(host.game->profile->muted_emotes);  // only the draft

  host.click(host.find("ProfileCloud"));
  host.click(host.find("ProfileAccount"));
  EXPECT_EQ(calls, (QStringList{"cloud", "gateway", "account"}));
}


// The save and back buttons stay under the scroll pane and at the bottom on
// windows of every shape: 9:16, a tall phone and a wide screen.
TEST(ProfileScreen, TheFixedButtonsStayUnderThePaneOnEveryWindowShape) {
  for (const QSize size : {QSize(540, 960), QSize(1080, 2400), QSize(1920, 1080)}) {
    game_host host;
    ASSERT_TRUE(host.show(size));
    host.game->show_profile();
    host.frame();
    host.frame();
    const QString name = QStringLiteral("profile_%1x%2").arg(size.width()).arg(size.height());
    host.window.grabWindow().save(QString::fromStdString((test::frames_dir() / (name.toStdString() + ".png")).string()));
    const QRectF pane = test::ui_host::window_rect(host.find("ProfileScroll"));
    const double unit = host.game->ui()->scale();
    const double bottom = host.game->ui()->mapToScene({0, host.game->ui()->height()}).y();
    for (const char* button : {"ProfileSave", "ProfileCancel"}) {
      const QRectF r = test::ui_host::window_rect(host.find(button));
      EXPECT_GE(r.top(), pane.bottom() - 0.5) << name.toStdString() << " " << button;
      // 1280 - (1140 + 76) design units below, as on the design space.
      EXPECT_NEAR(bottom - r.bottom(), 64 * unit, 1.0) << name.toStdString() << " " << button;
    }
  }
}

// Until the online services are wired in, every link to them answers with
// a notice instead of nothing, and the notice closes with its one button.
TEST(ProfileScreen, WithoutTheOnlineServicesEachLinkSaysWhy) {
  struct Case {
    const char* button;
    bool on_profile;
    const char* dialog;
    QString body;
  };
  const Case cases[] = {
      {"Online", false, "OnlineUnavailable", "ربط EOS يحتاج إعدادات مشروع Epic لهذه النسخة. الشبكة المحلية متاحة."},
      {"ProfileCloud", true, "CloudUnavailable",
       "الحفظ السحابي غير مفعّل في هذه النسخة. تقدمك محفوظ محليًا؛ دخول Epic وحده لا يرفعه."},
      {"ProfileAccount", true, "AccountUnavailable",
       "تسجيل Epic غير مفعّل في إعدادات هذه النسخة. حدّث اللعبة؛ يمكنك متابعة اللعب بهوية الجهاز."},
  };
  game_host host;
  ASSERT_TRUE(host.show({540, 960}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    if (c.on_profile && host.game->screen != "profile") open_profile(host);
    const QString screen = host.game->screen;
    QQuickItem* button = host.find(c.button);
    ASSERT_NE(button, nullptr);
    const auto press = [&] {
      QMetaObject::invokeMethod(button, "clicked");
      host.frame();
    };
    press();
    QObject* notice = host.game->dialog_named(c.dialog);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->property("body").toString(), c.body);
    press();  // a second press opens no second notice
    EXPECT_EQ(host.game->ui()->findChildren<QObject*>(c.dialog).size(), 1);
    QMetaObject::invokeMethod(notice, "accept");
    host.frame();
    EXPECT_EQ(host.game->dialog_named(c.dialog), nullptr);
    EXPECT_EQ(host.game->screen, screen);
  }
}

}  // namespace
}  // namespace brevanox
