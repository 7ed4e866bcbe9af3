#include "shell/menus/menu_pages.h"

#include "battle_view/sound.h"
#include "platform/core/package.h"
#include "platform/qt/frame_loop.h"
#include "platform/qt/ui_factory.h"
#include "shell/controller/main.h"
#include "shell/ui/dialog_skin.h"
#include "shell/layout/ui_experience.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace brevanox::menu_pages {

namespace {

QString volume_caption(const QString& title, int percent) {
  return title + QStringLiteral(" · %1%").arg(percent);
}

int percent_of(double volume) { return static_cast<int>(std::lround(volume * 100.0)); }

// One volume panel: caption above, slider below.
void volume_panel(main& game, double y, const QString& title, const QString& name, bool music) {
  game._panel({40, y, 640, 150});
  const double volume = game.sound ? (music ? game.sound->music_volume() : game.sound->effects_volume()) : 0.0;
  QQuickItem* caption = game._label(volume_caption(title, percent_of(volume)), {70, y + 14, 580, 46}, 25, main::TEAL,
                                    Qt::AlignRight);
  if (caption) caption->setObjectName(name + QStringLiteral("Caption"));
  QPointer<QQuickItem> caption_guard(caption);
  main* self = &game;
  game.controls().slider(game.ui(), {70, y + 72, 580, 56}, percent_of(volume),
                         [self, caption_guard, title, music](int value) {
                           if (caption_guard) caption_guard->setProperty("text", volume_caption(title, value));
                           if (!self->sound) return;
                           const double moved = value / 100.0;
                           if (music)
                             self->sound->set_levels(self->sound->effects_volume(), moved);
                           else
                             self->sound->set_levels(moved, self->sound->music_volume());
                           self->sound->save_settings(self->settings_path);
                         },
                         name);
}

}  // namespace

QString web_host() {
  const auto text = package::read("config/web.json", 64 * 1024);
  if (!text) return {};
  const nlohmann::json data = nlohmann::json::parse(*text, nullptr, false);
  if (!data.is_object() || !data.contains("web_host") || !data["web_host"].is_string()) return {};
  QString host = QString::fromStdString(data["web_host"].get<std::string>());
  while (host.endsWith(QLatin1Char('/'))) host.chop(1);
  const QUrl url(host);
  if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) return {};
  return host;
}

void install(main& game) {
  game.page_builders[QStringLiteral("audio")] = build_audio;
  game.page_builders[QStringLiteral("about")] = build_about;
  game.page_builders[QStringLiteral("help")] = build_help;
}

void build_audio(main& game) {
  game._topbar(true);
  main::_named(game._label(QStringLiteral("الإعدادات"), {40, 100, 640, 70}, 38), QStringLiteral("Title"));
  volume_panel(game, 190, QStringLiteral("المؤثرات والمحركات"), QStringLiteral("EffectsVolume"), false);
  volume_panel(game, 360, QStringLiteral("الموسيقى"), QStringLiteral("MusicVolume"), true);

  auto settings = game.display_settings;
  main* self = &game;
  game._panel({40, 530, 640, 150});
  game._label(QStringLiteral("جودة الرسوم"), {70, 544, 580, 46}, 25, main::TEXT, Qt::AlignRight);
  QPointer<QQuickItem> quality = game.controls().option_list(
      game.ui(), {70, 600, 580, 62},
      {QStringLiteral("خفيفة · بدون ظلال"), QStringLiteral("متوازنة · ظلال وتنعيم 2×"),
       QStringLiteral("عالية · ظلال وتنعيم 4×")},
      settings->quality,
      [self, settings](int index) {
        if (index < 0 || index > 2) return;
        settings->quality = index;
        if (self->ui_experience) self->ui_experience->settings_changed();
        settings->write(self->settings_path);
      },
      QStringLiteral("GraphicsQuality"));
  if (quality) dialog_skin::choice(quality);

  QPointer<QQuickItem> motion;
  QQuickItem* compat = game.controls().toggle(game.ui(), {40, 700, 640, 64}, QStringLiteral("وضع التوافق للأجهزة القديمة"),
                                              settings->compatibility, {}, QStringLiteral("CompatibilityMode"));
  motion = game.controls().toggle(game.ui(), {40, 780, 640, 64}, QStringLiteral("تقليل الحركة الزخرفية"),
                                  settings->reduce_motion,
                                  [self, settings](bool on) {
                                    settings->reduce_motion = on;
                                    if (self->ui_experience) self->ui_experience->settings_changed();
                                    settings->write(self->settings_path);
                                  },
                                  QStringLiteral("ReduceMotion"));
  auto enable_choices = [quality, motion](bool compatibility) {
    if (quality) quality->setEnabled(!compatibility);
    if (motion) motion->setEnabled(!compatibility);
  };
  if (compat)
    ui_factory::on_toggled(compat, [self, settings, enable_choices](bool on) {
      settings->compatibility = on;
      if (self->ui_experience) self->ui_experience->settings_changed();
      settings->apply_frame_limit(self->loop());
      settings->write(self->settings_path);
      enable_choices(on);
    });
  enable_choices(settings->compatibility);
  for (QQuickItem* toggle : {compat, motion.data()})
    if (toggle) toggle->setProperty("font_size", 23);

  main::_named(game._label(QStringLiteral("وضع التوافق: رسوم أخف و30 إطارًا في الثانية.\nتُحفظ الخيارات تلقائيًا وتُطبّق عند فتح "
                             "الساحة.\nإيقاف التوافق يعيد جودة الرسوم التي اخترتها."),
              {40, 860, 640, 130}, 21, main::MUTED, Qt::AlignRight), QStringLiteral("SettingsNote"));
  game._button(QStringLiteral("عن اللعبة والمصادر"), {40, 1010, 640, 72}, [self] { self->show_about(); }, false,
               QStringLiteral("About"));
}

void build_about(main& game) {
  game._topbar(true);  // the wordmark alone: the page has its own back
  main* self = &game;
  game._brand({160, 110, 400, 130});
  game._label(QStringLiteral("استراتيجية الاختيار والتشكيل"), {40, 250, 640, 50}, 30, main::GOLD);
  main::_named(game._label(QStringLiteral("ثلاث فئات خيالية • %1 وحدة وجدران حماية\nشراء مفتوح أو خيارات عشوائية\n1 ضد 1، ثلاثة أو "
                             "أربعة أفراد، وفريقان")
                  .arg(static_cast<int>(roster::IDS.size()) - 1),
              {40, 310, 640, 140}, 26), QStringLiteral("AboutSummary"));
  main::_named(game._label(QStringLiteral("نماذج الوحدات والبيئة من مولّدات اللعبة نفسها.\nأصول البيئة مرخّصة بترخيص CC0 1.0.\n"
                             "الأنسجة والأصوات وفن الواجهة بترخيص CC0 1.0.\nالأسماء والروابط والتعديلات في صفحة الحقوق.\n"
                             "خدمات الاتصال: غرف الشبكة المحلية فقط في هذا الإصدار."),
              {40, 470, 640, 190}, 21, main::MUTED), QStringLiteral("AboutCredits"));
  game._button(QStringLiteral("حقوق الأصول والمصادر"), {40, 690, 640, 72}, [self] { self->show_asset_credits(); },
               false, QStringLiteral("AssetCredits"));
  game._button(QStringLiteral("سياسة الخصوصية"), {370, 785, 310, 72},
               [self] { self->open_url(QUrl(web_host() + QStringLiteral("/privacy/"))); }, false,
               QStringLiteral("PrivacyPolicy"));
  game._button(QStringLiteral("الدعم"), {40, 785, 310, 72},
               [self] { self->open_url(QUrl(web_host() + QStringLiteral("/support/"))); }, false,
               QStringLiteral("SupportWebsite"));
  game._button(QStringLiteral("رجوع"), {40, 1100, 640, 76}, [self] { self->request_back(); }, true,
               QStringLiteral("AboutBack"));
}

void build_help(main& game) {
  game._topbar(true);
  main* self = &game;
  main::_named(game._label(QStringLiteral("خطتك تبدأ قبل القتال"), {40, 100, 640, 64}, 37), QStringLiteral("Title"));
  struct Tip {
    const char* number;
    const char* title;
    const char* text;
  };
  static const Tip TIPS[] = {
      {"01", "اختر الفئة والتعزيزات",
       "حدّد ميزانية بداية متساوية، ثم الفئة ونوع اللعب: ستاندرد للشراء المفتوح، أو كومبيتاتيف: ٣ اختيارات من ٤ كروت "
       "مع تحديد العدد."},
      {"02", "وزّع الجيش",
       "اضغط مجموعة لاختيارها، ثانية للإلغاء، وخانة فارغة لوضعها. اسحب للنقل والتبديل والدمج. تعديل الشراء يعيد ثمن "
       "مشتريات الجولة."},
      {"03", "قاتل ثم عزّز",
       "القتال تلقائي. الجيش يبقى ويعود بصحته كاملة. كل جولة تضيف نصف مبلغ البداية لكل لاعب، بالإضافة لمكافآت التدمير "
       "إن كانت مفعّلة."},
  };
  double y = 180;
  for (const Tip& tip : TIPS) {
    game._panel({40, y, 640, 220});
    game._label(QString::fromUtf8(tip.number), {580, y + 14, 80, 56}, 38, main::GOLD);
    game._label(QString::fromUtf8(tip.title), {70, y + 14, 500, 56}, 28, main::TEAL, Qt::AlignRight);
    game._label(QString::fromUtf8(tip.text), {70, y + 76, 590, 130}, 23, main::TEXT, Qt::AlignRight);
    y += 236;
  }
  main::_named(game._label(QStringLiteral("الفوز بثلاث جولات يحسم المباراة؛ الحد الأقصى ٧ جولات.\nعند انتهاء الوقت تفوز أعلى نسبة "
                             "صحة متبقية، أو يُعلَن التعادل.\nالوقت ٤٥ ثانية محليًا؛ ويختاره صاحب الغرفة للأونلاين.\n"
                             "أموال المباراة فقط؛ لا يوجد دفع حقيقي أو أفضلية مدفوعة."),
              {40, 890, 640, 160}, 20, main::MUTED, Qt::AlignRight), QStringLiteral("HelpRules"));
  game._button(QStringLiteral("ابدأ التدريب"), {40, 1070, 640, 76},
               [self] { self->request_new_match(QStringLiteral("training")); }, true, QStringLiteral("HelpTraining"));
}

}  // namespace brevanox::menu_pages
